// Unix-domain sockets by path (in the session directory): the one way to make,
// listen on, connect to and peer-check them. Failures return -1 or false with
// errno set, for the caller's own error text.
#pragma once

#include <sys/un.h>

#include <cstdint>
#include <string>

namespace plat {

// The address of the socket at path; false (ENAMETOOLONG) when the path is
// empty or longer than an address holds.
bool localAddress(const std::string& path, sockaddr_un* addr);

// Listens on path, owner-only (0600), replacing whatever file is there: the
// caller tells a live server from a stale file first. type is SOCK_STREAM or
// SOCK_SEQPACKET, optionally with SOCK_NONBLOCK; close-on-exec is added. The
// descriptor, or -1 with errno set and no file left at path.
int localListen(const std::string& path, int type, int backlog);

// Ends what localListen made: removes the file at path and closes fd; fd is -1
// afterwards. Nothing happens when fd is already -1.
void localUnlisten(int& fd, const std::string& path);

// Connects a new socket of the type (as for localListen) to path. The
// descriptor, or -1 with errno set; *noAnswer (when given) is then true when the
// socket was made but the connection was not taken.
int localConnect(const std::string& path, int type, bool* noAnswer = nullptr);

// True when the peer of a connected socket runs as this user; *pid (when given)
// gets the peer's process id.
bool peerIsSameUser(int fd, std::uint32_t* pid = nullptr);

}  // namespace plat
