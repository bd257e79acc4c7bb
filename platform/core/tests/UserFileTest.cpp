#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "UserFile.h"

namespace fs = std::filesystem;

namespace {

struct Folder {
    Folder() {
        char tmpl[] = "/tmp/tvx-userfile-XXXXXX";
        root = ::mkdtemp(tmpl);
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    std::string write(const std::string& name, const std::string& text) const {
        const fs::path p = root / name;
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    fs::path root;
};

}  // namespace

// Each kind of path the user may name; none of them blocks or reads past the limit.
TEST(UserFile, RefusesWhatIsNoRegularFileBeforeReading) {
    Folder f;
    const std::string plain = f.write("plain.txt", "Hallo\r\n");
    const std::string big = f.write("big.txt", std::string(101, 'x'));
    const std::string fifo = (f.root / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::string path;
        plat::UserFileError want;
    };
    const Case cases[] = {
        {"regular file", plain, plat::UserFileError::None},
        {"missing", (f.root / "missing").string(), plat::UserFileError::NotFound},
        {"inside a file", plain + "/x", plat::UserFileError::NotFound},
        {"directory", f.root.string(), plat::UserFileError::NotRegular},
        {"FIFO without writer", fifo, plat::UserFileError::NotRegular},
        {"endless device", "/dev/zero", plat::UserFileError::NotRegular},
        {"random device", "/dev/urandom", plat::UserFileError::NotRegular},
        {"over the limit", big, plat::UserFileError::TooLarge},
    };
    plat::UserFileOptions opt;
    opt.maxBytes = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string data = "old";
        EXPECT_EQ(plat::readUserFile(c.path, &data, opt), c.want) << plat::userFileErrorName(c.want);
        EXPECT_EQ(plat::checkUserFile(c.path, opt.maxBytes), c.want);
        EXPECT_EQ(data, c.want == plat::UserFileError::None ? "Hallo\r\n" : "");
    }
}

TEST(UserFile, ASharedReadWaitsForNoWriterThatLocksTheFile) {
    Folder f;
    const std::string path = f.write("locked.Zrn", "x");
    const int holder = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    std::string data;
    plat::UserFileOptions opt;
    opt.lockShared = true;
    EXPECT_EQ(plat::readUserFile(path, &data, opt), plat::UserFileError::Locked);
    opt.lockShared = false;
    EXPECT_EQ(plat::readUserFile(path, &data, opt), plat::UserFileError::None);
    ::close(holder);
}

TEST(UserFile, AFileWithoutReadPermissionIsNoAccess) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    Folder f;
    const std::string path = f.write("secret", "x");
    ::chmod(path.c_str(), 0);
    std::string data;
    EXPECT_EQ(plat::readUserFile(path, &data), plat::UserFileError::NoAccess);
}

// The new contents replace the old file at once: its mode stays, a link keeps
// pointing at it, and nothing of the write is left beside it.
TEST(UserFile, AWriteReplacesTheFileItNames) {
    Folder f;
    const std::string path = f.write("book.txt", "old");
    ::chmod(path.c_str(), 0640);
    const fs::path link = f.root / "link.txt";
    fs::create_symlink(path, link);
    ASSERT_TRUE(plat::writeUserFile(link.string(), "new"));
    EXPECT_TRUE(fs::is_symlink(link));
    std::string data;
    ASSERT_EQ(plat::readUserFile(path, &data), plat::UserFileError::None);
    EXPECT_EQ(data, "new");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(std::distance(fs::directory_iterator(f.root), fs::directory_iterator()), 2);

    int error = 0;
    fs::create_directory(f.root / "dir");
    EXPECT_FALSE(plat::writeUserFile((f.root / "dir").string(), "x", &error));
    EXPECT_EQ(error, EISDIR);
    EXPECT_FALSE(plat::writeUserFile((f.root / "missing" / "x.txt").string(), "x", &error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(std::distance(fs::directory_iterator(f.root), fs::directory_iterator()), 3);
}
