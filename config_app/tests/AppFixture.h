// Fixture of the application tests: an offscreen program of either edition in
// a session of its own, whose PIN and transfer dialogs a test answers.
#pragma once

#include <QTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CK600CfApp.h"
#include "CMainFrame.h"
#include "UiFixture.h"

// The application with its two modal steps answered by the test.
class ScriptedApp : public CK600CfApp {
public:
    using CK600CfApp::CK600CfApp;
    int RunPinDialog() override {
        ++pinDialogs;
        if (onPin) return onPin();
        return pinAnswer;
    }
    int RunTransferDialog(int type, int linkKind) override {
        transfers.push_back({type, linkKind});
        if (realTransfers) return CK600CfApp::RunTransferDialog(type, linkKind);
        if (onTransfer) return onTransfer(type);
        return transferAnswer;
    }
    struct Run {
        int type;
        int linkKind;
    };
    int pinAnswer = plat::ui::IDOK;
    int transferAnswer = plat::ui::IDCANCEL;
    std::function<int(int type)> onTransfer;
    std::function<int()> onPin;
    bool realTransfers = false;  // the real transfer dialog
    int pinDialogs = 0;
    std::vector<Run> transfers;
};

class AppTest : public UiTestBase {
protected:
    AppTest() : UiTestBase("Volmer_A.dll") {}
    void SetUp() override {
        UiTestBase::SetUp();
        previousDir_ = std::filesystem::current_path();
        workDir_ = session_.root() / "work";
        std::filesystem::create_directories(workDir_);
        std::filesystem::current_path(workDir_);
    }
    void TearDown() override {
        app_.reset();
        std::filesystem::current_path(previousDir_);
        UiTestBase::TearDown();
    }
    // Starts a program of the edition; false when InitInstance refused.
    bool Start(bool pb, const std::vector<std::string>& args = {}, const std::string& resDll = {}) {
        app_ = std::make_unique<ScriptedApp>(pb, resDll);
        if (!programDir_.empty()) app_->m_strAppDir = programDir_.string() + "/";
        return app_->InitInstance(args);
    }
    // Ends the program as its exit does (settings written).
    void Stop() { app_.reset(); }
    CMainFrame& Frame() { return *app_->m_pMainFrame; }
    std::filesystem::path File(const std::string& name) const { return workDir_ / name; }
    static std::string Slurp(const std::filesystem::path& p) {
        std::ifstream f(p, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }

    std::unique_ptr<ScriptedApp> app_;
    std::filesystem::path workDir_;  // the current folder of the run
    // Stands for the program's own folder when set (partner files beside the
    // program); empty: the test program's folder, where the shipped files lie.
    std::filesystem::path programDir_;

private:
    std::filesystem::path previousDir_;
};
