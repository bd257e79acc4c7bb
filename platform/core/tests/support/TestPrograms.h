// Test support: running the event loop until a condition holds, and helper
// programs of the tests (tests/progs) started as child processes and ended
// when the test ends.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Message.h"
#include "MessageChannel.h"
#include "Process.h"

namespace plat::testing {

// Runs the calling thread's events until cond() holds or ms have passed.
inline bool pumpUntil(const std::function<bool()>& cond, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// The same, sleeping in the event loop as a program does, so that an event is
// handled as soon as it comes (what a benchmark measures); tickMs bounds how
// late a condition that no event changes is seen.
inline bool pumpUntilWoken(const std::function<bool()>& cond, int ms, int tickMs = 50) {
    QElapsedTimer t;
    t.start();
    QTimer tick;
    tick.start(tickMs);
    while (!cond()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

inline void pumpFor(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}

// Where the helper programs are: TVX_BIN_DIR, else the test program's own folder.
inline std::string binDir() {
    const char* d = std::getenv("TVX_BIN_DIR");
    if (d && *d) return d;
    std::string self = programPath();
    return self.substr(0, self.rfind('/'));
}

// A helper program; killed (if still running) when the object goes.
class ChildProgram {
public:
    ChildProgram(const std::string& name, const std::vector<std::string>& args) {
        QStringList list;
        for (const auto& a : args) list << QString::fromStdString(a);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TVX_END_WITH_PARENT", "1");
        proc_.setProcessEnvironment(env);
        proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proc_.start(QString::fromStdString(binDir() + "/" + name), list);
        proc_.waitForStarted(10000);
    }
    ~ChildProgram() {
        if (proc_.state() != QProcess::NotRunning) {
            proc_.kill();
            proc_.waitForFinished(10000);
        }
    }
    qint64 pid() const { return proc_.processId(); }
    QProcess& process() { return proc_; }
    void kill() {
        proc_.kill();
        proc_.waitForFinished(10000);
    }

private:
    QProcess proc_;
};

// For helper programs, first thing in main: a helper never outlives a test
// that failed hard. It ends with the test program that started it as a
// ChildProgram, and in any case after two minutes.
inline void helperProgramGuard() {
    if (const char* v = std::getenv("TVX_END_WITH_PARENT"); v && *v == '1') {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() == 1) ::_exit(3);
    }
    ::alarm(120);
}

// Ends a process that is not a child of ours (started detached).
inline void endProcess(int pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    for (int i = 0; i < 500 && detail::processAlive(static_cast<std::uint32_t>(pid)); ++i) ::usleep(10000);
}

}  // namespace plat::testing
