// Line speed through the kernel's custom-rate interface, kept apart from
// <termios.h>, whose structures clash with the kernel's own.
#pragma once

#include <cstdint>

namespace plat::detail {

// Sets input and output speed of the open line fd to baud, whatever rate it
// is. 0 when the device took it (*actual: the rate it set), else the errno.
int setLineSpeed(int fd, uint32_t baud, uint32_t* actual);
// The output speed the line runs at, in baud; 0 when it cannot be read.
uint32_t lineSpeed(int fd);

}  // namespace plat::detail
