/*
 * Tests finding programs, starting one hidden, and the named locks of a session. Real files and
 * processes are used: window_peer and libTvxProbe.so must lie in binDir(), and /proc shows the
 * streams of the child. Each test makes its TempSession first, since windows and locks belong to a
 * session.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Process.h"
#include "Session.h"
#include "TempSession.h"
#include "TestPrograms.h"
#include "Window.h"

using namespace plat;
using namespace plat::testing;

TEST(Process, FindProgramLooksInOwnDirectoryThenPathNeverAtAPath) {
    TempSession session;
    std::string own = binDir() + "/window_peer";
    ASSERT_TRUE(std::filesystem::exists(own));
    // Canonical paths are compared, because the same file may be reached through a symbolic link.
    std::string own_real = std::filesystem::canonical(own).string();

    // A program only in the current directory, which an entry "." of PATH
    // would name: never taken.
    std::filesystem::path cwdOnly = session.root() / "cwd_only_prog";
    { std::ofstream(cwdOnly) << "#!/bin/sh\n"; }
    // Executable, so that only its place can be the reason why it is not found.
    std::filesystem::permissions(cwdOnly, std::filesystem::perms::owner_all);
    char oldCwd[4096];
    ASSERT_TRUE(::getcwd(oldCwd, sizeof oldCwd));
    ASSERT_EQ(::chdir(session.root().c_str()), 0);
    // Copied into a string, as setenv may invalidate what getenv returned. PATH then starts with
    // ".::", where both "." and the empty entry mean the current directory. PATH and directory
    // belong to the whole process and are put back at the end.
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (".::" + oldPath).c_str(), 1);

    struct Case {
        const char* name;
        bool found;
    };
    // The ending .exe is dropped, so ".exe" alone leaves no name. "sh" is found through PATH, yet
    // "/bin/sh" is refused because the name holds a path.
    const Case cases[] = {
        {"window_peer", true},
        {"window_peer.exe", true},
        {"window_peer.EXE", true},
        {"sh", true},
        {"../bin/window_peer", false},
        {"/bin/sh", false},
        {"", false},
        {".exe", false},
        {"..", false},
        {"no_such_program", false},
        {"cwd_only_prog", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = findProgram(c.name);
        EXPECT_EQ(!path.empty(), c.found) << path;
        if (!path.empty()) {
            EXPECT_EQ(path[0], '/');
        }
    }
    EXPECT_EQ(std::filesystem::canonical(findProgram("window_peer.exe")).string(), own_real);

    ::setenv("PATH", oldPath.c_str(), 1);
    ASSERT_EQ(::chdir(oldCwd), 0);
}

TEST(Process, FindProgramLooksBesideTheCallingLibrary) {
    TempSession session;
    // A library and a program in a folder of their own: found through an
    // address inside the library, not without it.
    std::filesystem::path dir = session.root() / "libdir";
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(binDir() + "/libTvxProbe.so", dir / "libTvxProbe.so");
    std::filesystem::copy_file(binDir() + "/window_peer", dir / "beside_library");
    void* lib = ::dlopen((dir / "libTvxProbe.so").c_str(), RTLD_NOW);
    ASSERT_NE(lib, nullptr);
    // An address inside the library is enough to tell its folder, so the library must stay loaded
    // until findProgram has returned.
    void* inside = ::dlsym(lib, "TvxProbeAnswer");
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(findProgram("beside_library.exe", nullptr), "");
    EXPECT_EQ(findProgram("beside_library.exe", inside), (dir / "beside_library").string());
    ::dlclose(lib);
}

TEST(Process, StartProgramHiddenWaitsForItsWindow) {
    TempSession session;
    int pid = 0;
    // Ready means that the window is there, so findWindow is called below without a retry; 10000
    // is only the upper limit.
    EXPECT_EQ(startProgramHidden("window_peer.exe", 10000, nullptr, &pid), StartResult::Ready);
    ASSERT_GT(pid, 0);
    Hwnd w = findWindow("WindowPeer hidden");  // the program knows it was started hidden
    EXPECT_NE(w, 0u);
    EXPECT_EQ(hwndProcessId(w), static_cast<std::uint32_t>(pid));
    EXPECT_FALSE(startedHidden());  // the caller itself was not
    // Nothing of the caller's standard streams: its output may be a pipe that
    // a shell reads to the end.
    struct Stream {
        int fd;
        std::string target;
    };
    const Stream streams[] = {
        {0, "/dev/null"},
        {1, "/dev/null"},
        {2, sessionDir() + "/window_peer.log"},
    };
    for (const auto& s : streams) {
        SCOPED_TRACE(s.fd);
        std::error_code ec;
        // On an error the target stays empty and ec is set, so the comparison fails instead of an
        // exception ending the test.
        const auto target =
            std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(s.fd), ec);
        EXPECT_EQ(target.string(), s.target);
    }
    endProcess(pid);
    // Holds at once even if the program was killed, since findWindow drops the entries of dead
    // processes.
    EXPECT_EQ(findWindow("WindowPeer hidden"), 0u);

    // Starts at -1 to show that a failed start writes 0.
    int none = -1;
    EXPECT_EQ(startProgramHidden("no_such_program.exe", 1000, nullptr, &none), StartResult::NotFound);
    EXPECT_EQ(none, 0);
    // A program that ends without a window: not ready, and no long wait.
    EXPECT_EQ(startProgramHidden("true", 60000, nullptr, &pid), StartResult::NotReady);
}

TEST(Process, SessionLockAndSingleInstanceExcludeEachOther) {
    TempSession session;
    {
        SessionLock first("Tavrixs", 0);
        ASSERT_TRUE(first.locked());
        // The lock excludes a second holder within the same process too, which a POSIX record lock
        // would not do.
        SessionLock second("Tavrixs", 50);
        EXPECT_FALSE(second.locked());
        SessionLock other("Other", 0);
        EXPECT_TRUE(other.locked());
    }
    // The end of the block released the lock, so no waiting time is needed.
    SessionLock again("Tavrixs", 0);
    EXPECT_TRUE(again.locked());
    // A refused name gives an unlocked object, not an exception, so callers have to ask locked().
    EXPECT_FALSE(SessionLock("../escape", 0).locked());
    EXPECT_FALSE(SessionLock("", 0).locked());

    {
        // The SessionLock "again" still holds this name, so isFirst() shows that the two kinds of
        // lock do not block each other.
        SingleInstance one("Tavrixs");
        EXPECT_TRUE(one.isFirst());
        SingleInstance two("Tavrixs");
        EXPECT_FALSE(two.isFirst());
    }
    SingleInstance three("Tavrixs");
    EXPECT_TRUE(three.isFirst());
}
