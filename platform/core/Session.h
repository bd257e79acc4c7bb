// The per-user session directory that holds every rendezvous of the platform
// layer (window registry, message sockets, device sockets, locks).
#pragma once

#include <string>

namespace plat {

// "$XDG_RUNTIME_DIR/tavrix", else "/tmp/tavrix-<uid>"; created with mode 0700.
// Empty when the directory belongs to another user, is open to others or
// cannot be created (sessionDirProblem() then says why; it is written to
// stderr once).
const std::string& sessionDir();

// Why the session directory was refused: which folder, the reason and what
// to do, in one line; empty while the directory is usable.
const std::string& sessionDirProblem();

// A random text kept in the session directory (file "shm.tag", readable only
// by its user), so that other users, who may see the directory but not look
// inside, cannot guess this session's shared-memory names. The same for every
// process of the session; empty without session directory.
const std::string& sessionTag();

// Name of a shared-memory object in this user's session:
// "/tavrix-<uid>-<session tag>-<name>".
std::string sharedMemoryName(const std::string& name);

}  // namespace plat
