#include "SerialPort.h"

#include <fcntl.h>
#include <poll.h>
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

#include "SerialBaud.h"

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

// A FIFO or device in place of the file would block the reader for good.
bool isRegularOrMissing(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode);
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

std::string serialDevicePath(const std::string& name, std::string* note) {
    const int n = comNumber(name);
    if (n == 0) return {};
    const std::string fallback = "/dev/ttyS" + std::to_string(n - 1);
    const std::string file = serialPortsFile();
    if (!isRegularOrMissing(file)) {
        if (note) *note = file + " is not a regular file, default device used";
        return fallback;
    }
    // Section and key names are matched without regard to case, as in ini files.
    QSettings s(QString::fromStdString(file), QSettings::IniFormat);
    const QString want = QStringLiteral("COM%1").arg(n);
    for (const QString& group : s.childGroups()) {
        if (group.compare(QLatin1String("Ports"), Qt::CaseInsensitive) != 0) continue;
        s.beginGroup(group);
        for (const QString& key : s.childKeys()) {
            if (key.compare(want, Qt::CaseInsensitive) != 0) continue;
            const std::string path = s.value(key).toString().trimmed().toStdString();
            if (path.empty()) continue;
            // A relative path is one beside Ports.conf, not in the caller's folder.
            if (path[0] != '/') return file.substr(0, file.rfind('/') + 1) + path;
            return path;
        }
        s.endGroup();
    }
    return fallback;
}

bool setSerialDevicePath(int com, const std::string& path) {
    if (com < 1 || com > 9) return false;
    const std::string file = serialPortsFile();
    if (!isRegularOrMissing(file)) return false;
    QSettings s(QString::fromStdString(file), QSettings::IniFormat);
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
    if (line.baud == 0) return false;
    // A rate without a constant of its own is set by SerialPort::setLine.
    speed_t sp = speedOf(line.baud);
    if (sp == B0) sp = B38400;
    std::memset(t, 0, sizeof *t);
    cfmakeraw(t);
    // No translation of any byte, no XON/XOFF, no break or parity handling.
    t->c_iflag = IGNBRK;
    t->c_oflag = 0;
    t->c_lflag = 0;
    // HUPCL: DTR and RTS drop when the line is closed.
    t->c_cflag = CS8 | CREAD | CLOCAL | HUPCL;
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
    // flock keeps out other openers that lock and ends with the process;
    // TIOCEXCL every other opener. A pseudo-terminal keeps TIOCEXCL after a
    // killed holder as long as its other side is open, which would lock out
    // every later opener but root: there flock alone excludes.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        setWhy(why, reasonOf(err));
        return false;
    }
    if (!isPtySlave(fd) && ::ioctl(fd, TIOCEXCL) != 0) {
        const int err = errno;
        ::close(fd);
        setWhy(why, reasonOf(err));
        return false;
    }
    ::tcflush(fd, TCIFLUSH);  // what came in before this open is stale
    m_fd = fd;
    m_bGone = false;
    m_pseudo = isPtySlave(fd);
    return true;
}

bool SerialPort::setLine(const SerialLine& line, std::string* why) {
    termios t{};
    const std::string notRate = "baud rate " + std::to_string(line.baud) + " not supported";
    if (!makeTermios(line, &t)) {
        setWhy(why, notRate);
        return false;
    }
    if (m_fd < 0 || ::tcsetattr(m_fd, TCSANOW, &t) != 0) {
        setWhy(why, m_fd < 0 ? "not open" : reasonOf(errno));
        return false;
    }
    // A rate without a constant goes through the custom-rate interface; the
    // device's answer decides.
    if (speedOf(line.baud) == B0) {
        uint32_t actual = 0;
        const int err = detail::setLineSpeed(m_fd, line.baud, &actual);
        if (err != 0) {
            setWhy(why, notRate + " by the device: " + std::strerror(err));
            return false;
        }
        // A UART off by more than 3 % garbles bytes: the device cannot do that rate.
        const uint64_t diff = actual > line.baud ? actual - line.baud : line.baud - actual;
        if (diff * 100 > uint64_t(line.baud) * 3) {
            setWhy(why, notRate + " by the device, which sets " + std::to_string(actual));
            return false;
        }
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
    if (m_fd < 0 || m_bGone) return -1;
    for (;;) {
        const ssize_t n = ::read(m_fd, buf, size);
        if (n > 0) return n;
        if (n == 0) {
            // A raw line reads 0 both when nothing waits and at end of file:
            // only the hang-up tells them apart.
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) break;
            return 0;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        break;
    }
    m_bGone = true;
    return -1;
}

long SerialPort::write(const void* data, size_t size) {
    if (m_fd < 0 || m_bGone) return -1;
    for (;;) {
        const ssize_t n = ::write(m_fd, data, size);
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        m_bGone = true;
        return -1;
    }
}

bool SerialPort::outputPending() const {
    if (m_fd < 0 || m_bGone) return false;
    int queued = 0;
    if (::ioctl(m_fd, TIOCOUTQ, &queued) == 0 && queued > 0) return true;
    // A UART still shifting out its last bytes; a pseudo-terminal has no such state.
    unsigned lsr = 0;
    return !m_pseudo && ::ioctl(m_fd, TIOCSERGETLSR, &lsr) == 0 && !(lsr & TIOCSER_TEMT);
}

void SerialPort::purge() {
    if (m_fd >= 0) ::tcflush(m_fd, TCIOFLUSH);
}

void SerialPort::close() {
    if (m_fd < 0) return;
    // A telephone watching DTR sees the line end also where HUPCL does not
    // apply (another opener still holds it).
    if (!m_bGone && hasModemLines()) {
        const int bits = TIOCM_DTR | TIOCM_RTS;
        ::ioctl(m_fd, TIOCMBIC, &bits);
    }
    ::ioctl(m_fd, TIOCNXCL);
    ::close(m_fd);
    m_fd = -1;
    m_bGone = false;
    m_pseudo = false;
}

}  // namespace plat
