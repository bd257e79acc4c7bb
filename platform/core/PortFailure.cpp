#include "PortFailure.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>

#include "Session.h"

namespace plat {

namespace {

constexpr size_t kMaxLine = 512;

// Port names are short and plain ("COM2"); anything else gets no file.
std::string failureFile(const std::string& name) {
    if (name.empty() || name.size() > 16 || sessionDir().empty()) return {};
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) return {};
    return sessionDir() + "/portfail-" + name;
}

}  // namespace

void recordPortFailure(const std::string& name, const std::string& device, const std::string& reason) {
    const std::string file = failureFile(name);
    if (file.empty()) return;
    std::string line = (device.empty() ? std::string("no device") : device) + ": " + reason;
    if (line.size() > kMaxLine) line.resize(kMaxLine);
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    const std::string tmp = file + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::close(fd);
    if (!ok || ::rename(tmp.c_str(), file.c_str()) != 0) ::unlink(tmp.c_str());
}

void clearPortFailure(const std::string& name) {
    const std::string file = failureFile(name);
    if (!file.empty()) ::unlink(file.c_str());
}

std::string portFailure(const std::string& name) {
    const std::string file = failureFile(name);
    if (file.empty()) return {};
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat st {};
    std::string line;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        char buf[kMaxLine];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) line.assign(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return line;
}

PortFailureText describePortFailure(const std::string& name, const std::string& failure) {
    PortFailureText t;
    if (failure.empty()) return t;
    // "<device>: <reason>"; the reason words are the link server's.
    const size_t colon = failure.find(": ");
    std::string device = colon == std::string::npos ? std::string() : failure.substr(0, colon);
    const std::string reason = colon == std::string::npos ? failure : failure.substr(colon + 2);
    if (device == "no device") device.clear();
    const auto starts = [&reason](const char* prefix) { return reason.rfind(prefix, 0) == 0; };
    const std::string dev = device.empty() ? name : device;
    const std::string portsConf = " in ~/.config/Tavrix/Ports.conf";
    const std::string link = " im Abschnitt [Link] von ~/.config/Tavrix/Tavrixs.conf";
    const std::string modemLines =
        "Das Telefon ist aus, oder Kabel oder Adapter führen die Modemleitungen nicht. "
        "Bei einem solchen Kabel DsrCheck=0 und CtsCheck=0" +
        link + " setzen.";
    t.what = (device.empty() ? name : name + " (" + device + ")") + ": ";
    const size_t notSupported = reason.find(" not supported");
    if (starts("no such device")) {
        t.what += "Das Gerät gibt es nicht.";
        t.remedy = "Ist der Adapter eingesteckt? Der Eintrag " + name + portsConf +
                   " muss das Gerät nennen (ls /dev/ttyUSB* /dev/ttyACM* /dev/ttyS*).";
    } else if (starts("permission denied")) {
        t.what += "Zugriff verweigert.";
        t.remedy =
            "Serielle Geräte gehören der Gruppe dialout: ihr beitreten (sudo adduser $USER dialout) und neu "
            "anmelden.";
    } else if (starts("busy")) {
        t.what += "Das Gerät ist belegt.";
        t.remedy = "Ein anderes Programm hält es (fuser -v " + dev + " nennt es).";
    } else if (starts("DSR is off")) {
        t.what += "DSR ist aus.";
        t.remedy = modemLines;
    } else if (starts("CTS is off")) {
        t.what += "CTS ist aus.";
        t.remedy = modemLines;
    } else if (starts("device has no modem lines")) {
        t.what += "Das Gerät hat keine Modemleitungen.";
        t.remedy = modemLines;
    } else if (starts("not a serial device")) {
        t.what += "Das Gerät ist keine serielle Schnittstelle.";
        t.remedy = "Den Eintrag " + name + portsConf + " prüfen.";
    } else if (starts("baud rate ") && notSupported != std::string::npos) {
        t.what += "Die Leitung kann nicht auf " + reason.substr(10, notSupported - 10) + " Baud gestellt werden.";
        t.remedy = "BaudRate" + link + " ändern.";
    } else {
        t.what += reason;
    }
    return t;
}

}  // namespace plat
