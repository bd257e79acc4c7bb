// Fixture of the download program's window tests: an offscreen application in
// a session of its own, scripted message boxes and file dialogs, and panels
// whose connections are stand-ins that open (or not) as the test says.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <memory>
#include <string>
#include <vector>

#include "CDownloadDlg.h"
#include "CK600DWLApp.h"
#include "CMainFrame.h"
#include "ConnectionMessages.h"
#include "Cp1252.h"
#include "DwlStrings.h"
#include "PanelConnection.h"
#include "TempSession.h"
#include "UiServices.h"

namespace dwl_ui_test {

struct FakeLink {
    int type = 0;
    int port = -1;
    bool open = false;
};

class FakeConnection : public PanelConnection {
public:
    FakeConnection(std::vector<FakeLink*>& made, bool opens) : made_(made), opens_(opens) { made_.push_back(&link); }
    ~FakeConnection() override { std::erase(made_, &link); }
    int Create(plat::Hwnd, int type) override {
        link.type = type;
        return 1;
    }
    bool IsOpen() const override { return link.open; }
    int Type() const override { return link.type; }
    int OpenConnection(int port, int) override {
        link.port = port;
        // A real link closes again after the poll; the tests open it by hand.
        link.open = false;
        return opens_;
    }
    void CloseConnection() override { link.open = false; }
    int ReadData(int) override { return 0; }
    const uint8_t* Buffer() const override { return buf_; }
    int Send(const uint8_t*, unsigned len) override { return static_cast<int>(len); }
    void HangUp() override {}
    std::string GetCallInfo() override { return {}; }

    FakeLink link;

private:
    std::vector<FakeLink*>& made_;
    bool opens_;
    uint8_t buf_[1] = {};
};

class DwlUiTest : public ::testing::Test {
protected:
    void SetUp() override {
        app_ = std::make_unique<QApplication>(argc_, argv_);
        ASSERT_TRUE(RegisterConnectionMessages());
        CDownloadDlg::SetConnectionFactory([this] { return std::make_unique<FakeConnection>(links, opens); });
    }
    void TearDown() override {
        frame.reset();
        CDownloadDlg::SetConnectionFactory({});
    }
    // The frame as the program makes it, for these switches.
    CMainFrame& MakeFrame(const std::vector<std::string>& args = {}) {
        flags = ParseSwitches(args);
        flags.m_bEnableUSB = profile.getInt("Connection", "EnableUSB", 0) != 0;
        frame = std::make_unique<CMainFrame>(flags, profile);
        EXPECT_TRUE(frame->Create());
        return *frame;
    }
    static void Pump(int rounds = 5) {
        for (int i = 0; i < rounds; ++i) QApplication::processEvents();
    }
    bool Shown(int id) const {
        for (const auto& s : ui.shown)
            if (s.text == plat::Utf8ToCp1252(DwlString(id))) return true;
        return false;
    }
    static void Screenshot(QWidget* w, const std::string& name) {
        QDir().mkpath(TVX_SCREENSHOT_DIR);
        EXPECT_TRUE(w->grab().save(QString::fromStdString(std::string(TVX_SCREENSHOT_DIR) + "/" + name + ".png")));
    }

    plat::testing::TempSession session;
    plat::Settings profile = DwlProfile();
    plat::ui::ScriptedServices ui;
    std::vector<FakeLink*> links;
    bool opens = true;
    DwlAppFlags flags;
    std::unique_ptr<CMainFrame> frame;

private:
    int argc_ = 1;
    char arg0_[8] = "dwltest";
    char* argv_[2] = {arg0_, nullptr};
    std::unique_ptr<QApplication> app_;
};

}  // namespace dwl_ui_test
