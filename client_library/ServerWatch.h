// Watches the link servers of this module's open links, on a thread of its
// own that runs while links are open. Once a server's process has ended or its
// message socket has gone, each of its links is marked gone (its reads and
// writes answer 0) and its window gets DISCONNECT once; a server that ended
// in order (it told its clients itself and removed its socket) gets no second
// notification. LinkOpened and LinkClosed come from any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

class ServerWatch {
public:
    static ServerWatch& Instance();

    // The first open link starts the thread; closing the last stops it.
    void LinkOpened();
    void LinkClosed();
    // Stops the thread whatever is open (the module is unloaded).
    void Stop();

    // One look at every link's server; the thread calls it after each wake-up.
    void Check();

private:
    struct Runner;
    void StopLocked(std::unique_lock<std::mutex>& g);

    std::mutex m_lock;
    unsigned m_uiLinks = 0;
    std::shared_ptr<Runner> m_pRunner;
    std::thread m_thread;
    // Servers seen alive without their socket, since when (thread only).
    std::map<std::uint32_t, std::chrono::steady_clock::time_point> m_noSocketSince;
};
