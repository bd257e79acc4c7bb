/*
 * Changes a line's speed by reading the kernel's settings, replacing just the rate fields, and
 * reading them back for the rate achieved.
 */
#include "SerialBaud.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>

namespace plat::detail {

int setLineSpeed(int fd, uint32_t baud, uint32_t* actual) {
    struct termios2 t {};
    if (::ioctl(fd, TCGETS2, &t) != 0) return errno;
    // Input has its own rate field IBSHIFT bits higher; BOTHER in both makes c_ispeed and c_ospeed
    // count.
    t.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    t.c_ispeed = baud;
    t.c_ospeed = baud;
    if (::ioctl(fd, TCSETS2, &t) != 0) return errno;
    // The driver writes back the rate it could set.
    if (::ioctl(fd, TCGETS2, &t) != 0) return errno;
    *actual = t.c_ospeed;
    return 0;
}

uint32_t lineSpeed(int fd) {
    struct termios2 t {};
    return ::ioctl(fd, TCGETS2, &t) == 0 ? t.c_ospeed : 0;
}

}  // namespace plat::detail
