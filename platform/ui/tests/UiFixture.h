// Fixture of the user-interface tests: an offscreen application in a session
// of its own, with a test bundle as the resource source.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QWidget>
#include <memory>
#include <string>

#include "ResourceLibrary.h"
#include "TempSession.h"
#include "UiServices.h"

class UiTestBase : public ::testing::Test {
protected:
    // The bundle by its Windows name ("TvxUiTest.dll").
    explicit UiTestBase(const char* bundle) : bundle_(bundle) {}
    void SetUp() override {
        app_ = std::make_unique<QApplication>(argc_, argv_);
        ASSERT_TRUE(res_.load(bundle_)) << res_.errorText();
        plat::setResourceSource(&res_);
    }
    void TearDown() override { plat::setResourceSource(nullptr); }

    // Saves what the widget shows as <name>.png in the build folder's
    // screenshots, for a person to look at.
    static void screenshot(QWidget* w, const std::string& name) {
        QDir().mkpath(TVX_SCREENSHOT_DIR);
        EXPECT_TRUE(w->grab().save(QString::fromStdString(std::string(TVX_SCREENSHOT_DIR) + "/" + name + ".png")));
    }

    plat::testing::TempSession session_;
    plat::ResourceLibrary res_;
    plat::ui::ScriptedServices ui_;

private:
    const char* bundle_;
    int argc_ = 1;
    char arg0_[8] = "uitest";
    char* argv_[2] = {arg0_, nullptr};
    std::unique_ptr<QApplication> app_;
};

class UiTest : public UiTestBase {
protected:
    UiTest() : UiTestBase("TvxUiTest.dll") {}
};
