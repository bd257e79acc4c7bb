/*
 * Mounts a Qt resource bundle from the program's directory and serves the strings and files in it.
 * Loading turns the library name into a bundle name, registers the bundle under a root of its own,
 * then reads and parses its string table into a map; if any step fails, the object ends up empty
 * with an error text. String lookups use only the map, while file reads go through the mounted
 * root and work only until free(). One library at a time can be the source that loadResString()
 * asks.
 */
#include "ResourceLibrary.h"

#include <QFile>
#include <QFileInfo>
#include <QResource>
#include <QString>
#include <atomic>

#include "Library.h"
#include "TextCodec.h"

namespace plat {

namespace {

// Not owned: setResourceSource() only stores the pointer, and free() clears it when the mounted
// library that goes away is the current source.
ResourceLibrary* g_source = nullptr;
// Numbers the mount roots, so that bundles loaded at the same time can hold files of the same name
// without hiding each other.
std::atomic<unsigned> g_mountCount{0};

// A string table larger than this is refused as damaged.
constexpr qint64 kMaxTableSize = 4 * 1024 * 1024;
constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;

// Decoding replaces malformed sequences with U+FFFD, so such text does not come back to the same
// bytes when encoded again.
bool validUtf8(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size())).toUtf8() == QByteArray(s.data(), qsizetype(s.size()));
}

}  // namespace

void setResourceSource(ResourceLibrary* library) {
    g_source = library;
}
ResourceLibrary* resourceSource() {
    return g_source;
}
std::string loadResString(unsigned id) {
    return g_source ? g_source->loadString(id) : std::string();
}

// A missing number and an empty text both give an empty string; hasString() tells them apart.
std::string ResourceLibrary::loadString(unsigned id) const {
    auto it = strings_.find(id);
    return it == strings_.end() ? std::string() : it->second;
}

bool ResourceLibrary::hasString(unsigned id) const {
    return strings_.count(id) != 0;
}

void ResourceLibrary::free() {
    if (!root_.empty()) {
        // root_ starts with ':' for file access, but the root must be given here as it was
        // registered, without the colon.
        QResource::unregisterResource(QString::fromStdString(fileName_), QString::fromStdString(root_.substr(1)));
        if (g_source == this) g_source = nullptr;
    }
    strings_.clear();
    root_.clear();
    fileName_.clear();
}

std::string ResourceLibrary::bundleFileName(std::string_view windowsName) {
    // Separators and NUL are refused, so the name cannot lead out of the program directory.
    if (windowsName.empty() || windowsName.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos)
        return {};
    std::string name(windowsName);
    if (name.size() >= 4) {
        std::string ext = name.substr(name.size() - 4);
        for (char& c : ext) c = char(c >= 'A' && c <= 'Z' ? c + 0x20 : c);
        if (ext == ".dll") name.resize(name.size() - 4);
    }
    // Checked after the extension is dropped, because ".dll" leaves nothing and "...dll" leaves
    // "..". A name such as "Texts.DLL" becomes "Texts.rcc".
    if (name.empty() || name == "." || name == "..") return {};
    return name + ".rcc";
}

bool ResourceLibrary::load(std::string_view windowsName) {
    free();
    error_.clear();
    std::string file = bundleFileName(windowsName);
    if (file.empty()) {
        error_ = "refused resource library name \"" + std::string(windowsName) + "\"";
        return false;
    }
    const std::string& dir = programDirectory();
    if (dir.empty()) {
        error_ = "the program directory is unknown";
        return false;
    }
    std::string path = (dir == "/" ? std::string() : dir) + "/" + file;
    if (!QFileInfo(QString::fromStdString(path)).isFile()) {
        error_ = "no resource library " + path;
        return false;
    }
    std::string root = "/tvxres/" + std::to_string(++g_mountCount);
    if (!QResource::registerResource(QString::fromStdString(path), QString::fromStdString(root))) {
        error_ = "damaged resource library " + path;
        return false;
    }
    // Both must be set before the table is read: readFile() needs root_, and free() needs the two
    // to unregister the bundle if the table turns out bad.
    fileName_ = path;
    root_ = ":" + root;
    std::vector<uint8_t> table;
    std::string why;
    if (!readFile("strings.tsv", table)) {
        why = "it holds no string table";
    } else if (!parseStringTable(std::string_view(reinterpret_cast<const char*>(table.data()), table.size()), strings_,
                                 why)) {
        // why says which line
    } else {
        return true;
    }
    error_ = "resource library " + path + ": " + why;
    free();
    return false;
}

bool ResourceLibrary::hasFile(std::string_view path) const {
    // An empty root_ means that nothing is loaded. Two dots in a row are refused anywhere in the
    // path, even inside a file name.
    if (root_.empty() || path.empty() || path.find("..") != std::string_view::npos) return false;
    return QFileInfo(QString::fromStdString(root_ + "/" + std::string(path))).isFile();
}

bool ResourceLibrary::readFile(std::string_view path, std::vector<uint8_t>& bytes) const {
    if (!hasFile(path)) return false;
    QFile f(QString::fromStdString(root_ + "/" + std::string(path)));
    // The size is checked before reading, and bytes stays unchanged on every failure.
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxFileSize) return false;
    QByteArray data = f.readAll();
    bytes.assign(data.begin(), data.end());
    return true;
}

bool ResourceLibrary::parseStringTable(std::string_view utf8, std::map<unsigned, std::string>& table,
                                       std::string& error) {
    table.clear();
    if (qint64(utf8.size()) > kMaxTableSize) {
        error = "string table too large";
        return false;
    }
    if (utf8.size() >= 3 && utf8.substr(0, 3) == "\xEF\xBB\xBF") utf8.remove_prefix(3);
    size_t pos = 0;
    int lineNo = 0;
    while (pos < utf8.size()) {
        size_t end = utf8.find('\n', pos);
        if (end == std::string_view::npos) end = utf8.size();
        std::string_view line = utf8.substr(pos, end - pos);
        pos = end + 1;
        // Comment and blank lines count too, so the number in an error text matches the line in
        // the file.
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        // Clears the table on each error, so the caller never gets a partly filled one.
        auto fail = [&](const char* what) {
            error = "line " + std::to_string(lineNo) + ": " + what;
            table.clear();
            return false;
        };
        size_t tab = line.find('\t');
        // At most five digits may stand before the TAB, so id cannot exceed 99999 in the loop
        // below and cannot overflow.
        if (tab == std::string_view::npos || tab == 0 || tab > 5) return fail("no number and TAB");
        unsigned id = 0;
        for (size_t i = 0; i < tab; ++i) {
            if (line[i] < '0' || line[i] > '9') return fail("the number has a non-digit");
            id = id * 10 + unsigned(line[i] - '0');
        }
        if (id > 65535) return fail("number above 65535");
        // Only the first TAB divides the line; later ones are part of the text.
        std::string_view raw = line.substr(tab + 1);
        if (!validUtf8(raw)) return fail("text is not UTF-8");
        std::string text;
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != '\\') {
                text += raw[i];
                continue;
            }
            // Steps onto the character behind the backslash; the loop's own ++i then passes it, so
            // "a\\nb" in the file gives a backslash and "nb" after the "a", not a line break.
            if (++i >= raw.size()) return fail("backslash at the end of the text");
            switch (raw[i]) {
                case 'n':
                    text += '\n';
                    break;
                case 't':
                    text += '\t';
                    break;
                case '\\':
                    text += '\\';
                    break;
                default:
                    return fail("unknown escape");
            }
        }
        // emplace() does not overwrite, so its false result reveals a number that is already in
        // the table.
        if (!table.emplace(id, qStringToCp1252(QString::fromStdString(text))).second) return fail("number given twice");
    }
    return true;
}

}  // namespace plat
