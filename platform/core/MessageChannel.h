// Inside the platform layer: messages between processes of the session and the
// session-wide directory of findable windows. Not for use outside Window.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Message.h"

namespace plat::detail {

// Notify: a posted message that the receiver does not answer, so that the
// sender need not wait for it; Post (answered once queued) is still taken.
enum class MessageKind : std::uint32_t { Post = 1, Send = 2, Probe = 3, Notify = 4 };

// The process's listening socket: started once, on the first window. False
// without session directory or when the socket cannot be made.
bool startListener();

// Delivers a message to a window of another process. Returns true when the
// owning process answered that the window exists (and, for Send, ran the
// handler); result then holds the handler's result. Notify returns once the
// message is on its way, true when it got out. cds, for WM_COPYDATA,
// gives the bytes to carry.
bool deliverRemote(Hwnd target, MessageKind kind, unsigned msg, WParam wParam, LParam lParam, const COPYDATASTRUCT* cds,
                   unsigned timeoutMs, LResult* result);

// Implemented by the window table (Window.cpp): a message from another
// process for a window of this one. data and dwData are the copy-data part of
// a WM_COPYDATA; for Send the call waits at most timeoutMs for the handler.
bool deliverFromRemote(MessageKind kind, Hwnd target, unsigned msg, WParam wParam, LParam lParam, std::uintptr_t dwData,
                       std::vector<std::uint8_t> data, unsigned timeoutMs, LResult* result,
                       std::uint32_t senderPid = 0);

// Directory of findable windows ("<session>/windows/<hwnd>").
bool publishWindow(Hwnd hwnd, const std::string& caption);
void unpublishWindow(Hwnd hwnd);

// Process liveness with a guard against a reused process id. A process that
// cannot be looked at (no descriptor left) counts as alive.
bool processAlive(std::uint32_t pid);
// The start time of a process (clock ticks after boot), 0 when it is gone,
// kStartTimeUnknown when /proc cannot be read just now.
constexpr unsigned long long kStartTimeUnknown = ~0ull;
unsigned long long processStartTime(std::uint32_t pid);

std::string socketPath(std::uint32_t pid);

}  // namespace plat::detail
