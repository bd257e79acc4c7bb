/*
 * Keeps a program's named values in an INI file below the user's configuration folder, through one
 * QSettings object. Names are checked before a path is built from them, and open() creates the
 * QSettings only if no FIFO, device or other non-regular file sits at that path. A null settings_
 * marks an unusable object: getters then give the default or nothing, and setters return false.
 * Reads and writes share settingsKey, so both address a value by the same key; a setter ends in
 * commit(), which writes the change out and reports the outcome.
 */
#include "Settings.h"

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <cstdlib>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TextCodec.h"

namespace plat {

namespace {

std::string configHome() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative value is ignored just as an empty one is, so the result does not depend on the
    // working directory.
    if (xdg && *xdg == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (home && *home == '/') return std::string(home) + "/.config";
    // No usable HOME: the account's home directory.
    struct passwd pw {};
    struct passwd* found = nullptr;
    char buf[4096];
    if (::getpwuid_r(::getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir)
        return std::string(found->pw_dir) + "/.config";
    return "/nonexistent/.config";
}

// "Debug\Level" -> "Debug/Level"; QSettings separates groups with '/'.
QString settingsKey(std::string_view section, std::string_view name) {
    // Section "Connection" with name "EnableUSB" gives "Connection/EnableUSB"; an empty section
    // gives the bare name without a leading slash.
    std::string key;
    for (char c : section) key += (c == '\\' ? '/' : c);
    if (!key.empty()) key += '/';
    for (char c : name) key += (c == '\\' ? '/' : c);
    return cp1252ToQString(key);
}

}  // namespace

Settings::Settings(std::string_view company, std::string_view program) {
    if (!isValidName(company) || !isValidName(program)) return;
    open(std::string(company) + "/" + std::string(program) + ".conf");
}

void Settings::open(const std::string& relativePath) {
    path_ = configHome() + "/" + relativePath;
    // A FIFO or device there would block every read and write for good.
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        notRegular_ = true;
        return;
    }
    settings_ = std::make_unique<QSettings>(QString::fromStdString(path_), QSettings::IniFormat);
}

// Defaulted here because the header only declares QSettings, and unique_ptr needs the complete
// type to delete it.
Settings::~Settings() = default;
Settings::Settings(Settings&&) noexcept = default;
Settings& Settings::operator=(Settings&&) noexcept = default;

Settings Settings::fromKey(std::string_view key) {
    // Checked before any path is built: a name such as ".." would otherwise lead out of the
    // settings folder.
    if (!isValidKey(key)) return Settings();
    size_t slash = key.rfind('\\');
    if (slash == std::string_view::npos) return Settings(key, key);
    // Every name before the last is a folder, the last one the file.
    std::string relative(key.substr(0, slash));
    for (char& c : relative)
        if (c == '\\') c = '/';
    Settings s;
    s.open(relative + "/" + std::string(key.substr(slash + 1)) + ".conf");
    return s;
}

bool Settings::isValidName(std::string_view name) {
    if (name.empty() || name.size() > 100 || name == "." || name == "..") return false;
    for (char ch : name) {
        // Where char is signed, bytes from 0x80 up would be negative and fail the test against
        // 0x20; as unsigned they pass.
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
    }
    return true;
}

bool Settings::isValidKey(std::string_view key) {
    int names = 0;
    for (;;) {
        const size_t slash = key.find('\\');
        // Without a further backslash substr takes the whole rest. A trailing or doubled backslash
        // yields an empty name and is refused, and so is a fifth name.
        if (!isValidName(key.substr(0, slash)) || ++names > kMaxKeyNames) return false;
        if (slash == std::string_view::npos) return true;
        key.remove_prefix(slash + 1);
    }
}

bool Settings::contains(std::string_view section, std::string_view name) const {
    return settings_ && settings_->contains(settingsKey(section, name));
}

int Settings::getInt(std::string_view section, std::string_view name, int defaultValue) const {
    if (!settings_) return defaultValue;
    QVariant v = settings_->value(settingsKey(section, name));
    if (!v.isValid()) return defaultValue;
    bool ok = false;
    // Decimal only: "0x10" or an empty text gives the default.
    qlonglong n = v.toString().trimmed().toLongLong(&ok);
    // 32-bit values: what the registry holds as an unsigned double word reads
    // back as the same bits.
    if (!ok || n < INT32_MIN || n > qlonglong(UINT32_MAX)) return defaultValue;
    // 4294967295 comes back as -1, and a stored -1 stays -1.
    return static_cast<int>(static_cast<uint32_t>(n));
}

std::string Settings::getString(std::string_view section, std::string_view name, std::string_view defaultValue) const {
    if (!settings_) return std::string(defaultValue);
    QVariant v = settings_->value(settingsKey(section, name));
    if (!v.isValid()) return std::string(defaultValue);
    // A hand-edited value with commas reads as a list; give it back as it stood.
    if (v.typeId() == QMetaType::QStringList) return qStringToCp1252(v.toStringList().join(','));
    if (!v.canConvert<QString>()) return std::string(defaultValue);
    return qStringToCp1252(v.toString());
}

std::vector<uint8_t> Settings::getBytes(std::string_view section, std::string_view name) const {
    if (!settings_) return {};
    // A missing value and an empty one both give an empty vector.
    QByteArray b = settings_->value(settingsKey(section, name)).toByteArray();
    return std::vector<uint8_t>(b.begin(), b.end());
}

// Needs a non-null settings_, which the callers check first. sync() also takes in changes that
// other processes made to the file.
bool Settings::commit() {
    settings_->sync();
    return settings_->status() == QSettings::NoError;
}

bool Settings::setInt(std::string_view section, std::string_view name, int value) {
    if (!settings_) return false;
    settings_->setValue(settingsKey(section, name), value);
    return commit();
}

bool Settings::setString(std::string_view section, std::string_view name, std::string_view value) {
    if (!settings_) return false;
    settings_->setValue(settingsKey(section, name), cp1252ToQString(value));
    return commit();
}

bool Settings::setBytes(std::string_view section, std::string_view name, const std::vector<uint8_t>& value) {
    if (!settings_) return false;
    settings_->setValue(settingsKey(section, name),
                        QByteArray(reinterpret_cast<const char*>(value.data()), qsizetype(value.size())));
    return commit();
}

bool Settings::remove(std::string_view section, std::string_view name) {
    if (!settings_) return false;
    // QSettings also removes the keys below this one: an empty section with name "Connection"
    // takes "Connection/EnableUSB" along.
    settings_->remove(settingsKey(section, name));
    return commit();
}

}  // namespace plat
