// A temporary folder of one test, removed with everything in it.
#pragma once

#include <stdlib.h>

#include <filesystem>

class DwlTestDir {
public:
    DwlTestDir() {
        char tmpl[] = "/tmp/dwl-test-XXXXXX";
        m_path = ::mkdtemp(tmpl);
    }
    ~DwlTestDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    DwlTestDir(const DwlTestDir&) = delete;
    DwlTestDir& operator=(const DwlTestDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};
