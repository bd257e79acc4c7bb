/*
 * Tests how a Windows library name becomes a shared object name, where that object is looked for,
 * and what a loaded library hands out. The loading tests rely on libTvxProbe.so lying in the
 * program directory.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "Library.h"
#include "TempSession.h"

namespace fs = std::filesystem;

TEST(Library, WindowsNamesMapToSharedObjectNames) {
    struct Case {
        const char* windows;
        const char* file;
    };
    // One final .dll is cut in any letter case shown, so "a.b.dll" gives "liba.b.so", while
    // ".dllx" stays part of the name. An empty result means the name is refused: nothing is left
    // before the ending, or it holds a separator.
    const Case cases[] = {
        {"Tavrix.Dll", "libTavrix.so"},
        {"Drelmo.DLL", "libDrelmo.so"},
        {"Volmer_A.dll", "libVolmer_A.so"},
        {"Kestrum.dll", "libKestrum.so"},
        {"Tavrix", "libTavrix.so"},
        {"Tavrix.dllx", "libTavrix.dllx.so"},
        {"a.b.dll", "liba.b.so"},
        {"", ""},
        {".dll", ""},
        {"../Tavrix.dll", ""},
        {"/usr/lib/Tavrix.dll", ""},
        {"sub\\Tavrix.dll", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.windows);
        EXPECT_EQ(plat::libraryFileName(c.windows), c.file);
    }
}

TEST(Library, LoadsFromProgramDirectoryAndResolvesExports) {
    plat::Library lib;
    ASSERT_TRUE(lib.load("TvxProbe.DLL")) << lib.errorText();
    EXPECT_EQ(lib.fileName(), plat::programDirectory() + "/libTvxProbe.so");
    auto answer = lib.resolveAs<int (*)()>("TvxProbeAnswer");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(lib.resolve("NoSuchExport"), nullptr);
    lib.free();
    EXPECT_FALSE(lib.isLoaded());
    // Even a name that resolved before gives null after free(). The pointer in answer must not be
    // called from here on.
    EXPECT_EQ(lib.resolve("TvxProbeAnswer"), nullptr);
}

TEST(Library, NameKeepsItsCase) {
    plat::Library lib;
    EXPECT_FALSE(lib.load("tvxprobe.dll"));
    EXPECT_FALSE(lib.errorText().empty());
}

TEST(Library, FallsBackToSystemLibraryPath) {
    // QtCore is not in the program's directory; the system's path has it.
    plat::Library lib;
    ASSERT_TRUE(lib.load("Qt6Core.dll")) << lib.errorText();
    // Found through the system's search, the library reports its bare name, not a full path as the
    // probe does.
    EXPECT_EQ(lib.fileName(), "libQt6Core.so");
    EXPECT_NE(lib.resolve("qVersion"), nullptr);
}

TEST(Library, NeverLoadsFromCurrentDirectoryOrAPath) {
    plat::testing::TempSession session;
    const fs::path probe = fs::path(plat::programDirectory()) / "libTvxProbe.so";
    fs::copy_file(probe, session.root() / "libTvxCwdOnly.so");
    const fs::path old = fs::current_path();
    fs::current_path(session.root());
    plat::Library lib;
    EXPECT_FALSE(lib.load("TvxCwdOnly.dll"));
    // The program directory does hold the probe, so the path in the name is what makes this fail.
    EXPECT_FALSE(lib.load("./TvxProbe.dll"));
    EXPECT_FALSE(lib.load((session.root() / "TvxCwdOnly.dll").string()));
    EXPECT_FALSE(lib.isLoaded());
    fs::current_path(old);
}
