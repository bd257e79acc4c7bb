// Fixture of the configuration program's user-interface tests: an offscreen
// application in a session of its own, the application data and the test
// bundle with the templates and strings the dialogs read.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QWidget>
#include <memory>
#include <string>

#include "CAppData.h"
#include "ResourceLibrary.h"
#include "TempSession.h"
#include "UiServices.h"

class AppUiTest : public ::testing::Test {
protected:
    void SetUp() override {
        app_ = std::make_unique<QApplication>(argc_, argv_);
        ASSERT_TRUE(res_.load("TvxAppTest.dll")) << res_.errorText();
        plat::setResourceSource(&res_);
        appData_ = std::make_unique<CAppData>();
    }
    void TearDown() override {
        appData_.reset();
        plat::setResourceSource(nullptr);
    }
    // Saves what the widget shows as <name>.png in the build folder's
    // screenshots, for a person to look at.
    static void screenshot(QWidget* w, const std::string& name) {
        QDir().mkpath(TVX_SCREENSHOT_DIR);
        EXPECT_TRUE(w->grab().save(QString::fromStdString(std::string(TVX_SCREENSHOT_DIR) + "/" + name + ".png")));
    }

    plat::testing::TempSession session_;
    plat::ResourceLibrary res_;
    plat::ui::ScriptedServices ui_;
    std::unique_ptr<CAppData> appData_;

private:
    int argc_ = 1;
    char arg0_[8] = "apptest";
    char* argv_[2] = {arg0_, nullptr};
    std::unique_ptr<QApplication> app_;
};
