// One transfer over real processes: the test program plays the transfer
// dialog (its window receives the link notifications and carries the layers'
// timers), the client library starts the link server, and the simulated
// telephone serves COM2 on a pseudo-terminal. Used by the end-to-end tests and
// the benchmark; every session has its own session and settings folders.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CAppData.h"
#include "CData_All.h"
#include "CLayerPP_Data.h"
#include "CLayerPP_Tavrix.h"
#include "Process.h"
#include "Settings.h"
#include "TempSession.h"
#include "Window.h"

namespace tvx_transfer {

namespace fs = std::filesystem;

inline QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "config_transfer";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

// Runs the events until cond() holds or ms have passed. It sleeps in the event
// loop rather than between passes, so a notification is handled as soon as it
// comes (the benchmark measures that latency too).
inline bool PumpUntil(const std::function<bool()>& cond, int ms) {
    QElapsedTimer t;
    t.start();
    QTimer wake;
    wake.start(2);
    while (!cond()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

inline std::string Slurp(const fs::path& p) {
    std::ifstream f(p);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The link layer, writing down every block that goes out or comes in.
class RecordingLink : public CLayerPP_Tavrix {
public:
    using CLayerPP_Tavrix::CLayerPP_Tavrix;
    int Read(uint8_t* buf, int len, int id) override {
        const int n = CLayerPP_Tavrix::Read(buf, len, id);
        if (n > 0) in.emplace_back(buf, buf + n);
        return n;
    }
    int Write(const uint8_t* buf, int len, int id) override {
        const int n = CLayerPP_Tavrix::Write(buf, len, id);
        if (n > 0) out.emplace_back(buf, buf + n);
        return n;
    }
    std::vector<std::vector<uint8_t>> in, out;
};

// The simulated telephone as a program.
class PhoneProcess {
public:
    PhoneProcess(const std::string& profile, int entries, const fs::path& log, int baud = 57600) : log_(log) {
        proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proc_.start(QString::fromStdString(plat::programDirectory() + "/telephone_sim"),
                    {"--com", "2", "--baud", QString::number(baud), "--profile", QString::fromStdString(profile),
                     "--entries", QString::number(entries), "--log", QString::fromStdString(log.string())});
        up_ = proc_.waitForStarted(10000) && WaitFor("PTY ");
    }
    ~PhoneProcess() {
        if (proc_.state() == QProcess::NotRunning) return;
        Cmd("quit");
        if (!proc_.waitForFinished(5000)) {
            proc_.kill();
            proc_.waitForFinished(5000);
        }
    }
    bool up() const { return up_; }
    void Cmd(const std::string& line) {
        proc_.write((line + "\n").c_str());
        proc_.waitForBytesWritten(1000);
    }
    // What the telephone holds, through its own file.
    bool Holds(CData_All& out, const fs::path& file) {
        Cmd("save " + file.string());
        if (!PumpUntil([&] { return Slurp(log_).find("config: save done " + file.string()) != std::string::npos; },
                       10000))
            return false;
        CData::SetFileName(file.c_str());
        return out.MoveFile(MOVEFILE_READ, 0) == 1;
    }

private:
    bool WaitFor(const std::string& prefix) {
        for (int i = 0; i < 100; ++i) {
            if (!proc_.canReadLine() && !proc_.waitForReadyRead(100)) continue;
            while (proc_.canReadLine())
                if (proc_.readLine().toStdString().rfind(prefix, 0) == 0) return true;
        }
        return false;
    }
    fs::path log_;
    QProcess proc_;
    bool up_ = false;
};

// Stands in for the transfer dialog: its window gets "Tavrix_Message" and owns
// the layers' timers.
class DialogStandIn : public plat::MessageHandler {
public:
    DialogStandIn() : wnd_(this) {
        wnd_.create({}, false);
        CLayerPP::SetMainWindow(wnd_.hwnd());
    }
    ~DialogStandIn() override { CLayerPP::SetMainWindow(0); }
    plat::LResult OnMessage(unsigned m, plat::WParam w, plat::LParam) override {
        if (link && m == msgId) link->OnRx(int(w & 0xFF), -1, 0, 0);
        return 0;
    }
    // Runs one transfer to its final state; the status, or -1 when it did not end in time.
    int Run(CData_All& doc, int type, int timerData = 2000, int repeatData = 5, int waitMs = 120000) {
        msgId = plat::registerWindowMessage("K600_NO_MESSAGE");
        const unsigned service = type >= TRANSFER_PB_RX && type <= TRANSFER_PB_TX_KAVLIN ? 2 : 1;
        auto tavrix = std::make_unique<RecordingLink>(2, service, wnd_.hwnd(), &msgId, 0, 1);
        CLayerPP_Data data(&doc, type, 5000, timerData, repeatData);
        tavrix->LinkUp(&data, 0);
        link = tavrix.get();
        data.Open(-1);
        const bool ended = PumpUntil(
            [&] {
                const int st = data.GetStatus(-1);
                return st != TRANS_BUSY && st != TRANS_IDLE;
            },
            waitMs);
        const int status = ended ? data.GetStatus(-1) : -1;
        progress = data.GetProgress();
        data.Close(-1);
        link = nullptr;
        in = std::move(tavrix->in);
        out = std::move(tavrix->out);
        return status;
    }

    unsigned msgId = 0;
    CLayerPP_Tavrix* link = nullptr;
    int progress = 0;
    std::vector<std::vector<uint8_t>> in, out;

private:
    plat::Window wnd_;
};

// The whole rig: session, server settings for a pseudo-terminal, telephone.
struct TransferSession {
    explicit TransferSession(const std::string& profile, int entries = 5) {
        App();
        plat::Settings s("Tavrix", "Tavrixs");
        s.setInt("Link", "DsrCheck", 0);
        s.setInt("Link", "CtsCheck", 0);
        app.m_strOem = "ZARNU";
        app.m_strCountry = "GER";
        phone = std::make_unique<PhoneProcess>(profile, entries, session.root() / "phone.log");
        dialog = std::make_unique<DialogStandIn>();
    }
    ~TransferSession() {
        dialog.reset();
        phone.reset();
        // The server ends by itself after its last link.
        PumpUntil([] { return plat::findWindow("Tavrixs") == 0; }, 5000);
        if (const plat::Hwnd w = plat::findWindow("Tavrixs")) plat::postMessage(w, plat::WM_CLOSE, 0, 0);
        PumpUntil([] { return plat::findWindow("Tavrixs") == 0; }, 5000);
    }
    fs::path File(const char* name) const { return session.root() / name; }

    plat::testing::TempSession session;
    CAppData app;
    std::unique_ptr<PhoneProcess> phone;
    std::unique_ptr<DialogStandIn> dialog;
};

}  // namespace tvx_transfer
