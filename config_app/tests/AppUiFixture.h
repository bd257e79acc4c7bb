// Fixture of the configuration program's user-interface tests: the
// configuration edition's resource library and the application data.
#pragma once

#include <QApplication>
#include <QTimer>
#include <functional>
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

// Runs fn on the modal dialog that the next call opens.
inline void OnNextModal(std::function<void(QWidget*)> fn) {
    QTimer::singleShot(0, [fn] {
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        fn(w);
    });
}
