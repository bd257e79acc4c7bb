// Fixture of the configuration program's user-interface tests: the
// configuration edition's resource library and the application data.
#pragma once

#include <memory>

#include "CAppData.h"
#include "UiFixture.h"

class AppUiTest : public UiTestBase {
protected:
    AppUiTest() : UiTestBase("Volmer_A.dll") {}
    void SetUp() override {
        UiTestBase::SetUp();
        appData_ = std::make_unique<CAppData>();
    }
    void TearDown() override {
        appData_.reset();
        UiTestBase::TearDown();
    }
    std::unique_ptr<CAppData> appData_;
};
