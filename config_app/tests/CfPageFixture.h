// Fixture of the page tests: a received-looking configuration, the edition
// data of a full-featured edition and a sheet that shows one page at a time.
#pragma once

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSlider>
#include <QTest>
#include <memory>

#include "AppUiFixture.h"
#include "CData_All.h"
#include "Controls.h"
#include "PropertySheet.h"
#include "TextCodec.h"

// Tests add their page with show, work on controls by id through the static helpers, and call
// leave to move the values into data. A helper that finds no control of the wanted type records a
// failure with the id and carries on with a harmless result, so the remaining checks still run.
class CfPageTest : public AppUiTest {
protected:
    void SetUp() override {
        AppUiTest::SetUp();
        appData_->m_strOem = "ZARNU";
        appData_->m_strCountry = "ITA";
        appData_->m_nVersion = 2100;
        CData_Version& v = data.m_Version;
        v.PhoneType = 16;  // KV600
        v.Country = 5;
        v.SerialNo = "400123456";
        v.Release = "R21";
        v.OemString = "Zarnu B\xFCrotelefon";
        v.LcrSupport = 1;
        CData_Basic& b = data.m_AllCfg.m_Basic;
        b.PayMult = "0,12";
        b.PayStr = "EUR";
        b.ParkCode = "55";
        b.UnitName = "Empfang";
        b.SmsServiceNo = "0193010";
        b.DialPre = "0";
        b.DirectCall = "110";
        b.DisplayLanguage = 1;
        // Runs after the edition fields and the telephone type have their values. Tests that need
        // other properties overwrite them afterwards, before they build a page.
        appData_->DerivatToProperties(v.PhoneType);
        sheet = std::make_unique<plat::ui::PropertySheet>();
    }
    void TearDown() override {
        // The sheet is a widget and has to go before the base class takes down its surroundings.
        // Pages are locals of the tests and are gone by then.
        sheet.reset();
        AppUiTest::TearDown();
    }

    // Adds the page, shows the sheet and activates the page.
    void show(plat::ui::PropertyPage* page) {
        ASSERT_TRUE(sheet->AddPage(page));
        // Done after AddPage, so that the size hint takes the page into account.
        sheet->resize(sheet->sizeHint());
        sheet->show();
        ASSERT_TRUE(sheet->SetActivePage(page));
        // Handles the events that showing has left pending, so that layout and visibility are
        // settled before the test looks at them.
        QApplication::processEvents();
    }
    // Stores the page as leaving it does; false when a value was refused.
    static bool leave(plat::ui::PropertyPage* page) { return page->OnKillActive(); }
    // The counterpart of leave: calls what the sheet calls when the page becomes active, so the
    // controls are filled from data again.
    static void reload(plat::ui::PropertyPage* page) { page->OnSetActive(); }

    template <class T>
    static T* item(plat::ui::PropertyPage* page, int id) {
        T* w = page->Item<T>(id);
        EXPECT_NE(w, nullptr) << "control " << id;
        return w;
    }
    static void setText(plat::ui::PropertyPage* page, int id, const char* text) {
        // Takes UTF-8, whereas text below returns code page 1252 as the data holds it. An umlaut u
        // goes in as the bytes C3 BC and comes back as the single byte FC.
        if (auto* e = item<QLineEdit>(page, id)) e->setText(QString::fromUtf8(text));
    }
    static std::string text(plat::ui::PropertyPage* page, int id) {
        auto* e = item<QLineEdit>(page, id);
        return e ? plat::qStringToCp1252(e->text()) : std::string();
    }
    static void check(plat::ui::PropertyPage* page, int id, bool on) {
        if (auto* c = item<QCheckBox>(page, id)) c->setChecked(on);
    }
    static bool checked(plat::ui::PropertyPage* page, int id) {
        auto* c = item<QCheckBox>(page, id);
        return c && c->isChecked();
    }
    static void select(plat::ui::PropertyPage* page, int id, int index) {
        // Changes the index without the activated signal, which Qt keeps for choices by the user.
        // Use choose when the page has to react to that signal.
        if (auto* c = item<QComboBox>(page, id)) c->setCurrentIndex(index);
    }
    static int selected(plat::ui::PropertyPage* page, int id) {
        auto* c = item<QComboBox>(page, id);
        // -1 is a real answer and means nothing is selected, so a missing control gives -2.
        return c ? c->currentIndex() : -2;
    }
    // A user's choice: sends the selection-change notification.
    static void choose(plat::ui::PropertyPage* page, int id, int index) {
        if (auto* c = item<QComboBox>(page, id)) {
            c->setCurrentIndex(index);
            emit c->activated(index);
        }
    }
    static bool enabled(plat::ui::PropertyPage* page, int id) {
        auto* w = page->GetDlgItem(id);
        return w && w->isEnabled();
    }
    static bool visible(plat::ui::PropertyPage* page, int id) {
        auto* w = page->GetDlgItem(id);
        // isHidden looks at the control's own state. isVisible would also be false for a shown
        // control whose page or sheet is not on the screen.
        return w && !w->isHidden();
    }
    void shot(const std::string& name) { screenshot(sheet.get(), name); }

    CData_All data;
    // Declared after data and so destroyed before it, if TearDown has not released it already.
    std::unique_ptr<plat::ui::PropertySheet> sheet;
};
