#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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
