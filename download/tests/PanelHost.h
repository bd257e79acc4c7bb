// A download panel without widgets for the tests and benchmarks that run on a
// real event loop: a hidden window whose timers and panelMessageId messages
// drive the state machine, its CConnection chosen by port code as the panel's
// port choice does, and a view that records what a person would have seen.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "CConnection.h"
#include "CLogFile.h"
#include "ConnectionMessages.h"
#include "DownloadMachine.h"
#include "DwlStrings.h"
#include "Message.h"
#include "Window.h"

namespace dwl_test {

class PanelHost : public plat::MessageHandler, public DownloadPanelView {
public:
    // usbLinkPort: the link port of the USB choice (the first device unless a benchmark moves it).
    PanelHost(const DownloadSwitches& sw, uint8_t index, int port, const std::string& logFolder,
              int usbLinkPort = kUsbLinkPort)
        : wnd_(this), log_(logFolder), machine_(*this, sw, log_, index), usbLinkPort_(usbLinkPort) {
        wnd_.create({}, false);
        machine_.SetPort(port);
        port_ = port;
    }
    ~PanelHost() override {
        machine_.OnClose();
        machine_.SetConnection(nullptr);
        connection_.reset();
    }

    DownloadMachine& Machine() { return machine_; }
    CConnection* Connection() { return connection_.get(); }
    plat::Hwnd hwnd() const { return wnd_.hwnd(); }

    // The port choice: a new connection, opened at once.
    void SelectPort() override {
        machine_.SetConnection(nullptr);
        connection_.reset();
        auto c = std::make_unique<CConnection>();
        const int type = port_ == DWL_PORT_ISDN  ? CONNECTION_S0
                         : port_ == DWL_PORT_USB ? CONNECTION_USB
                                                 : CONNECTION_V24;
        openFailed = false;
        if (!c->Create(wnd_.hwnd(), type)) {
            openFailed = true;
            if (type == CONNECTION_S0) machine_.OnOpenFailed();
            return;
        }
        const int linkPort = port_ == DWL_PORT_USB ? usbLinkPort_ : port_;
        connection_ = std::move(c);
        machine_.SetConnection(connection_.get());
        if (!connection_->OpenConnection(linkPort, kFirmwareService)) {
            openFailed = true;
            machine_.OnOpenFailed();
        }
    }

    plat::LResult OnMessage(unsigned msg, plat::WParam w, plat::LParam l) override {
        if (msg == plat::WM_TIMER) machine_.OnTimer(static_cast<unsigned>(w));
        if (msg == panelMessageId && msg != 0) machine_.OnApplicationNotify(static_cast<unsigned>(w), l);
        return 0;
    }
    void SetTimer(unsigned id, unsigned ms) override { plat::setTimer(wnd_.hwnd(), id, ms); }
    void KillTimer(unsigned id) override { plat::killTimer(wnd_.hwnd(), id); }
    void EnableStart(bool e) override { startEnabled = e; }
    void SetStartText(const std::string& t) override { startText = t; }
    void SetProgress(int, int, int pos) override { position = pos; }
    void ShowFields(const std::string&, const std::string& t) override { telephone = t; }
    void SetChecksum(int, int, unsigned) override {}
    void AddNak() override { ++naks; }
    void AddTimeout() override { ++timeouts; }
    int MessageBox(const std::string& text, unsigned) override {
        boxes.push_back(text);
        return IDYES;
    }
    bool Shown(int id) const {
        for (const std::string& b : boxes)
            if (b == DwlString(id)) return true;
        return false;
    }

    bool startEnabled = false, openFailed = false;
    std::string startText, telephone;
    int position = 0, naks = 0, timeouts = 0;
    std::vector<std::string> boxes;

private:
    plat::Window wnd_;
    CLogFile log_;
    DownloadMachine machine_;
    std::unique_ptr<CConnection> connection_;
    int port_ = 1;
    int usbLinkPort_;
};

}  // namespace dwl_test
