// Settings of the current user, by company key and program name, as the
// programs keep them in the registry elsewhere: one file per program,
// "$XDG_CONFIG_HOME/<company>/<program>.conf" (else "$HOME/.config/..."), with
// sections and named values. Texts are byte strings of the 8-bit character set;
// integers are 32-bit. A value that is missing or cannot be read gives the
// caller's default. One object is used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QSettings;

namespace plat {

class Settings {
public:
    // Refused names (see isValidName) give an object that is not valid: every
    // read gives its default and every write fails.
    Settings(std::string_view company, std::string_view program);
    ~Settings();
    Settings(Settings&&) noexcept;
    Settings& operator=(Settings&&) noexcept;
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // A registry key of the form "company\program" ("zarnu\K600Cf"), the file
    // "company/program.conf"; sub-keys before the last name are folders
    // ("Partner\Cfg\K600Cf" is "Partner/Cfg/K600Cf.conf"); a key without a
    // backslash names company and program alike. The key is a name, never a
    // path: see isValidKey.
    static Settings fromKey(std::string_view key);
    // A company key or program name that stays one file name: not empty, at most
    // 100 bytes, not "." or "..", no '/', '\', NUL or other control characters.
    static bool isValidName(std::string_view name);
    // One to kMaxKeyNames valid names, each separated by one backslash.
    static bool isValidKey(std::string_view key);
    static constexpr int kMaxKeyNames = 4;

    // Not valid also when the file is there but no regular file (not read,
    // never written): notRegularFile tells that case.
    bool isValid() const { return settings_ != nullptr; }
    bool notRegularFile() const { return notRegular_; }
    // The file that holds the settings (empty when not valid).
    const std::string& filePath() const { return path_; }

    // Section names may hold sub-keys separated by backslashes ("Debug",
    // "Settings01", "Connection\EnableUSB" split as section "Connection"); an
    // empty section names the program's own level. Names are compared exactly.
    bool contains(std::string_view section, std::string_view name) const;
    int getInt(std::string_view section, std::string_view name, int defaultValue) const;
    std::string getString(std::string_view section, std::string_view name, std::string_view defaultValue) const;
    std::vector<uint8_t> getBytes(std::string_view section, std::string_view name) const;

    // Each write reaches the file before it returns (written to a temporary file
    // and renamed over the old one); false when it could not be written.
    bool setInt(std::string_view section, std::string_view name, int value);
    bool setString(std::string_view section, std::string_view name, std::string_view value);
    bool setBytes(std::string_view section, std::string_view name, const std::vector<uint8_t>& value);
    bool remove(std::string_view section, std::string_view name);

private:
    Settings() = default;
    // relativePath below the settings folder, made only of valid names.
    void open(const std::string& relativePath);
    bool commit();

    std::unique_ptr<QSettings> settings_;
    std::string path_;
    bool notRegular_ = false;
};

}  // namespace plat
