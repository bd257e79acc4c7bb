// Starting programs by name, and the locks that keep one instance of a
// program per session.
#pragma once

#include <string>

#include "Message.h"

namespace plat {

// The full path of the program "name" (a trailing ".exe" of any case is
// dropped: "Tavrixs.exe" is the program Tavrixs). Looked for in the calling
// program's directory, then in the directory of the library that holds
// moduleAddress (any address inside it; none: skipped), then in the absolute
// entries of PATH. A name with a '/' or an empty one is refused: the caller
// names a program, never a path. Empty when not found.
std::string findProgram(const std::string& name, const void* moduleAddress = nullptr);

enum class StartResult {
    Ready,     // started, and one of its windows can be found
    NotFound,  // no such program
    Failed,    // could not be started
    NotReady,  // started, but no window of it appeared in time (or it ended)
};

// Starts the program (findProgram) without arguments, with its main window
// hidden (startedHidden() is true in it), inheriting no descriptors, not even
// the standard streams (input and output /dev/null, standard error appended
// to "<session>/<program>.log"), detached from the caller (nobody needs to
// wait for it), and waits at most waitMs
// until a window of the new process can be found. pidOut, when given,
// receives the process id once started.
StartResult startProgramHidden(const std::string& name, unsigned waitMs, const void* moduleAddress = nullptr,
                               int* pidOut = nullptr);

// True in a program that startProgramHidden started: its main window stays
// hidden unless a setting of its own shows it.
bool startedHidden();

// The full path of the calling program's executable file; empty when unknown.
std::string programPath();

// A lock of the session ("<session>/<name>.lock") held for the object's life,
// for example around finding, starting and waiting for a server, so that two
// clients starting at once start one server. Waits at most waitMs for it.
// name: letters, digits, '_', '-', '.'.
class SessionLock {
public:
    SessionLock(const std::string& name, unsigned waitMs);
    ~SessionLock();
    SessionLock(const SessionLock&) = delete;
    SessionLock& operator=(const SessionLock&) = delete;
    bool locked() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// A program's claim to be the only instance in the session
// ("<session>/<name>.instance"), held for the object's life (normally the
// program's). isFirst() false: another instance runs; the program should end.
class SingleInstance {
public:
    explicit SingleInstance(const std::string& name);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;
    bool isFirst() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace plat
