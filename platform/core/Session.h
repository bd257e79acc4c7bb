// The per-user session directory that holds every rendezvous of the platform
// layer (window registry, message sockets, device sockets, locks).
#pragma once

#include <string>

namespace plat {

// "$XDG_RUNTIME_DIR/tavrix", else "/tmp/tavrix-<uid>"; created with mode 0700.
// Empty when the directory belongs to another user, is open to others or
// cannot be created (the reason is written to stderr once).
const std::string& sessionDir();

// A short text that names this session directory (its inode, in hex).
const std::string& sessionTag();

// Name of a shared-memory object in this user's session:
// "/tavrix-<uid>-<session tag>-<name>".
std::string sharedMemoryName(const std::string& name);

}  // namespace plat
