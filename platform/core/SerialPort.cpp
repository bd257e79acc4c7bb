#include "SerialPort.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <strings.h>
#include <QSettings>
#include <QString>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace plat {

namespace {

std::string reasonOf(int err) {
    switch (err) {
        case ENOENT:
        case ENXIO:
        case ENODEV:
            return "no such device";
        case EACCES:
        case EPERM:
            return "permission denied";
        case EBUSY:
        case EWOULDBLOCK:
            return "busy";
        case ENOTTY:
            return "not a serial device";
        default:
            return std::strerror(err);
    }
}

void setWhy(std::string* why, const std::string& text) {
    if (why) *why = text;
}

speed_t speedOf(uint32_t baud) {
    switch (baud) {
        case 300:
            return B300;
        case 600:
            return B600;
        case 1200:
            return B1200;
        case 2400:
            return B2400;
        case 4800:
            return B4800;
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 115200:
            return B115200;
        case 230400:
            return B230400;
        case 460800:
            return B460800;
        case 921600:
            return B921600;
        default:
            return B0;
    }
}

// The slave side of a Unix98 pseudo-terminal (majors 136..143).
bool isPtySlave(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    const unsigned m = major(st.st_rdev);
    return m >= 136 && m <= 143;
}

// COM1..COM9 -> 1..9, else 0.
int comNumber(const std::string& name) {
    if (name.size() != 4 || strncasecmp(name.c_str(), "COM", 3) != 0) return 0;
    const char d = name[3];
    return d >= '1' && d <= '9' ? d - '0' : 0;
}

}  // namespace

std::string serialPortsFile() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (xdg && *xdg) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home ? home : "") + "/.config";
    }
    return base + "/Tavrix/Ports.conf";
}

std::string serialDevicePath(const std::string& name) {
    const int n = comNumber(name);
    if (n == 0) return {};
    // Section and key names are matched without regard to case, as in ini files.
    QSettings s(QString::fromStdString(serialPortsFile()), QSettings::IniFormat);
    const QString want = QStringLiteral("COM%1").arg(n);
    for (const QString& group : s.childGroups()) {
        if (group.compare(QLatin1String("Ports"), Qt::CaseInsensitive) != 0) continue;
        s.beginGroup(group);
        for (const QString& key : s.childKeys()) {
            if (key.compare(want, Qt::CaseInsensitive) != 0) continue;
            const QString path = s.value(key).toString().trimmed();
            if (!path.isEmpty()) return path.toStdString();
        }
        s.endGroup();
    }
    return "/dev/ttyS" + std::to_string(n - 1);
}

bool setSerialDevicePath(int com, const std::string& path) {
    if (com < 1 || com > 9) return false;
    QSettings s(QString::fromStdString(serialPortsFile()), QSettings::IniFormat);
    const QString want = QStringLiteral("COM%1").arg(com);
    s.beginGroup(QStringLiteral("Ports"));
    for (const QString& key : s.childKeys())
        if (key.compare(want, Qt::CaseInsensitive) == 0) s.remove(key);
    s.setValue(want, QString::fromStdString(path));
    s.endGroup();
    s.sync();
    return s.status() == QSettings::NoError;
}

bool makeTermios(const SerialLine& line, termios* t) {
    const speed_t sp = speedOf(line.baud);
    if (sp == B0) return false;
    std::memset(t, 0, sizeof *t);
    cfmakeraw(t);
    // No translation of any byte, no XON/XOFF, no break or parity handling.
    t->c_iflag = IGNBRK;
    t->c_oflag = 0;
    t->c_lflag = 0;
    t->c_cflag = CS8 | CREAD | CLOCAL;
    if (line.ctsOutFlow) t->c_cflag |= CRTSCTS;
    t->c_cc[VMIN] = 0;
    t->c_cc[VTIME] = 0;
    cfsetispeed(t, sp);
    cfsetospeed(t, sp);
    return true;
}

bool SerialPort::open(const std::string& path, std::string* why) {
    if (m_fd >= 0) {
        setWhy(why, "already open");
        return false;
    }
    if (path.empty()) {
        setWhy(why, "no such device");
        return false;
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        setWhy(why, reasonOf(errno));
        return false;
    }
    if (!::isatty(fd)) {
        ::close(fd);
        setWhy(why, reasonOf(ENOTTY));
        return false;
    }
    // flock keeps out other openers that lock; TIOCEXCL every other opener.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        setWhy(why, reasonOf(err));
        return false;
    }
    if (::ioctl(fd, TIOCEXCL) != 0) {
        const int err = errno;
        ::close(fd);
        setWhy(why, reasonOf(err));
        return false;
    }
    m_fd = fd;
    m_pseudo = isPtySlave(fd);
    return true;
}

bool SerialPort::setLine(const SerialLine& line, std::string* why) {
    termios t{};
    if (!makeTermios(line, &t)) {
        setWhy(why, "baud rate " + std::to_string(line.baud) + " not supported");
        return false;
    }
    if (m_fd < 0 || ::tcsetattr(m_fd, TCSANOW, &t) != 0) {
        setWhy(why, m_fd < 0 ? "not open" : reasonOf(errno));
        return false;
    }
    if (hasModemLines()) {
        int bits = TIOCM_DTR;
        if (!line.ctsOutFlow) bits |= TIOCM_RTS;
        if (::ioctl(m_fd, TIOCMBIS, &bits) != 0) {
            setWhy(why, reasonOf(errno));
            return false;
        }
    }
    return true;
}

bool SerialPort::modemLines(unsigned* lines, std::string* why) const {
    int st = 0;
    if (m_fd < 0) {
        setWhy(why, "not open");
        return false;
    }
    if (m_pseudo) {
        *lines = DSR | CTS;
        return true;
    }
    if (::ioctl(m_fd, TIOCMGET, &st) != 0) {
        const int err = errno;
        setWhy(why, err == ENOTTY || err == EINVAL ? "device has no modem lines" : reasonOf(err));
        return false;
    }
    unsigned out = 0;
    if (st & TIOCM_DSR) out |= DSR;
    if (st & TIOCM_CTS) out |= CTS;
    if (st & TIOCM_CAR) out |= DCD;
    if (st & TIOCM_RNG) out |= RI;
    *lines = out;
    return true;
}

bool SerialPort::hasModemLines() const {
    int st = 0;
    return m_fd >= 0 && !m_pseudo && ::ioctl(m_fd, TIOCMGET, &st) == 0;
}

long SerialPort::read(void* buf, size_t size) {
    if (m_fd < 0) return -1;
    for (;;) {
        const ssize_t n = ::read(m_fd, buf, size);
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        return -1;
    }
}

long SerialPort::write(const void* data, size_t size) {
    if (m_fd < 0) return -1;
    for (;;) {
        const ssize_t n = ::write(m_fd, data, size);
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        return -1;
    }
}

void SerialPort::purge() {
    if (m_fd >= 0) ::tcflush(m_fd, TCIOFLUSH);
}

void SerialPort::close() {
    if (m_fd < 0) return;
    ::ioctl(m_fd, TIOCNXCL);
    ::close(m_fd);
    m_fd = -1;
    m_pseudo = false;
}

}  // namespace plat
