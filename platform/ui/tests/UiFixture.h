// Fixture of the user-interface tests: an offscreen application in a session
// of its own, with the test bundle as the resource source.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>
#include <string>

#include "ResourceLibrary.h"
#include "TempSession.h"
#include "UiServices.h"

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        app_ = std::make_unique<QApplication>(argc_, argv_);
        ASSERT_TRUE(res_.load("TvxUiTest.dll")) << res_.errorText();
        plat::setResourceSource(&res_);
    }
    void TearDown() override { plat::setResourceSource(nullptr); }

    plat::testing::TempSession session_;
    plat::ResourceLibrary res_;
    plat::ui::ScriptedServices ui_;

private:
    int argc_ = 1;
    char arg0_[8] = "uitest";
    char* argv_[2] = {arg0_, nullptr};
    std::unique_ptr<QApplication> app_;
};
