/*
 * Drives the basic settings pages (general, dialling, signal) through their controls and compares
 * the result with the shared `data` record. A test first prepares the record and the property
 * flags in `appData_`, then shows a page, which loads from both, changes controls by id and calls
 * leave(), which stores them or returns false. Some effects come at once, such as a control going
 * grey after a choice, while the record fields checked here change at leave(). Message boxes land
 * in `ui_.shown`, so an empty list there means that nothing was refused.
 */
#include "CPpE_Basic.h"
#include "CPpE_BasicDial.h"
#include "CPpE_BasicSignal.h"
#include "CfPageFixture.h"
#include "DataExchange.h"

using BasicPageTest = CfPageTest;

TEST_F(BasicPageTest, ShowsTheRecordAndStoresTheEditableFields) {
    CPpE_Basic page(&data);
    show(&page);
    shot("CPpE_Basic");
    EXPECT_TRUE(visible(&page, CPpE_Basic::IDC_TYPE));
    EXPECT_EQ(item<QComboBox>(&page, CPpE_Basic::IDC_TYPE)->currentText(), "KV600");
    EXPECT_EQ(selected(&page, CPpE_Basic::IDC_COUNTRY), 5);
    // The umlaut is the single byte 0xFC, as in code page 1252. The hex escape ends before the r,
    // because r is not a hex digit.
    EXPECT_EQ(text(&page, CPpE_Basic::IDC_OEMSTRING), "Zarnu B\xFCrotelefon");
    EXPECT_TRUE(visible(&page, CPpE_Basic::IDC_SMSSERVICENO));  // KV600 of a 2.100 edition

    // Each row ties a control to its record field through a pointer to member, so one table serves
    // both for filling the page and for checking the record. A new row is covered on both sides
    // without further code.
    struct {
        int id;
        const char* value;
        std::string CData_Basic::*field;
    } edits[] = {
        {CPpE_Basic::IDC_PAYMULT, "1,5", &CData_Basic::PayMult},
        {CPpE_Basic::IDC_PAYSTR, "DM", &CData_Basic::PayStr},
        {CPpE_Basic::IDC_PARKCODE, "42", &CData_Basic::ParkCode},
        {CPpE_Basic::IDC_UNITNAME, "Lager", &CData_Basic::UnitName},
        {CPpE_Basic::IDC_SMSSERVICENO, "0900", &CData_Basic::SmsServiceNo},
    };
    // "1,5" goes in with a decimal comma and has to come back as the same text, since PayMult is a
    // string and not a number.
    for (const auto& e : edits) setText(&page, e.id, e.value);
    struct {
        int id;
        int CData_Basic::*field;
    } checks[] = {
        {CPpE_Basic::IDC_R900, &CData_Basic::R900},
        {CPpE_Basic::IDC_LETTERLARGE, &CData_Basic::LetterLarge},
        {CPpE_Basic::IDC_HEADSET, &CData_Basic::HeadSet},
    };
    for (const auto& c : checks) check(&page, c.id, true);
    // Identity fields are for display only.
    setText(&page, CPpE_Basic::IDC_SERIALNO, "999");
    // These controls are changed from the program although they are for display, so the comparison
    // after leave() proves that the page does not write them back, whatever they show.
    setText(&page, CPpE_Basic::IDC_RELEASE, "X");
    setText(&page, CPpE_Basic::IDC_OEMSTRING, "Fremd");
    select(&page, CPpE_Basic::IDC_COUNTRY, 2);
    // This has to be a copy. A reference would follow the record, and the comparison after leave()
    // would then hold even if the page had overwritten the identity fields.
    const CData_Version before = data.m_Version;

    ASSERT_TRUE(leave(&page));
    // A reference is right here, because the values are read after leave() has stored them.
    const CData_Basic& b = data.m_AllCfg.m_Basic;
    // The control id is added to the message, as a failure inside the loop would otherwise not
    // tell which row it belongs to.
    for (const auto& e : edits) EXPECT_EQ(b.*e.field, e.value) << "control " << e.id;
    for (const auto& c : checks) EXPECT_EQ(b.*c.field, 1) << "control " << c.id;
    EXPECT_EQ(data.m_Version.SerialNo, before.SerialNo);
    EXPECT_EQ(data.m_Version.Release, before.Release);
    EXPECT_EQ(data.m_Version.OemString, before.OemString);
    EXPECT_EQ(data.m_Version.Country, before.Country);
    EXPECT_TRUE(ui_.shown.empty());
}

// Both texts are just over their limits: "EURO123" has 7 characters where 6 are allowed, and the
// unit name has 22 where 20 are allowed. The page must stay, report the limit and put the focus on
// the offending edit.
TEST_F(BasicPageTest, TooLongTextIsRefusedAndKeepsThePage) {
    const struct {
        int id;
        const char* value;
        int max;
    } cases[] = {
        {CPpE_Basic::IDC_PAYSTR, "EURO123", 6},
        {CPpE_Basic::IDC_UNITNAME, "Empfang im Erdgeschoss", 20},
    };
    for (const auto& c : cases) {
        CPpE_Basic page(&data);
        show(&page);
        // The edit limits typing; a program-set text can still be too long.
        auto* edit = item<QLineEdit>(&page, c.id);
        // setText() cuts a text at the maximum length of the edit, so without the wider limit the
        // text would arrive short enough and leave() would have nothing to refuse.
        edit->setMaxLength(100);
        edit->setText(c.value);
        // Cleared for each case, so that the count of one below belongs to this leave() alone.
        ui_.shown.clear();
        EXPECT_FALSE(leave(&page)) << c.id;
        // ASSERT rather than EXPECT, because the next line reads element 0 and needs it to exist.
        ASSERT_EQ(ui_.shown.size(), 1u);
        EXPECT_EQ(ui_.shown[0].text, plat::ui::DataExchange::TooLongText(c.max));
        EXPECT_EQ(QApplication::focusWidget(), edit);
        EXPECT_NE(data.m_AllCfg.m_Basic.UnitName, "Empfang im Erdgeschoss");
        // The page is a local of the loop body, so it is taken out of the sheet before it is
        // destroyed at the end of the pass.
        sheet->RemovePage(&page);
    }
}

// A new type works in two stages. Choosing KV605 changes the properties and the dependent controls
// at once, while PhoneType stays 16 until leave() stores 19.
TEST_F(BasicPageTest, TypeChangeFollowsTheProperties) {
    CPpE_Basic page(&data);
    show(&page);
    auto* type = item<QComboBox>(&page, CPpE_Basic::IDC_TYPE);
    const int kv605 = type->findText("KV605");
    // findText() gives -1 if the item is missing, and going on with that would clear the choice
    // instead of changing the type.
    ASSERT_GE(kv605, 0);
    choose(&page, CPpE_Basic::IDC_TYPE, kv605);
    // Properties change before the page is left.
    EXPECT_EQ(appData_->m_bPropR900, 0);
    EXPECT_FALSE(enabled(&page, CPpE_Basic::IDC_R900));
    EXPECT_FALSE(checked(&page, CPpE_Basic::IDC_R900));
    EXPECT_FALSE(visible(&page, CPpE_Basic::IDC_SMSSERVICENO));
    EXPECT_EQ(data.m_Version.PhoneType, 16);
    ASSERT_TRUE(leave(&page));
    EXPECT_EQ(data.m_Version.PhoneType, 19);

    // The dialling page reads the stored type.
    data.m_AllCfg.m_Basic.PabxAtLowPower = 1;
    CPpE_BasicDial dial(&data);
    show(&dial);
    EXPECT_FALSE(checked(&dial, CPpE_BasicDial::IDC_PABXATLOWPOWER));
    EXPECT_FALSE(enabled(&dial, CPpE_BasicDial::IDC_PABXATLOWPOWER));
    ASSERT_TRUE(leave(&dial));
    EXPECT_EQ(data.m_AllCfg.m_Basic.PabxAtLowPower, 0);
}

// With no item for type 0 the combo has no selection, yet the load must still derive the
// properties from the stored type, and leave() must not replace that type with the missing
// selection.
TEST_F(BasicPageTest, TypeWithoutItemIsKeptAndHiddenComboStillSetsProperties) {
    appData_->m_strOem = "LUMBA";  // admits neither K600 nor the combo
    data.m_Version.PhoneType = 0;
    appData_->DerivatToProperties(0);
    // Put to the wrong value after DerivatToProperties() has run, so that the 1 expected after
    // show() can only come from a fresh computation.
    appData_->m_bPropR900 = 0;
    CPpE_Basic page(&data);
    show(&page);
    EXPECT_FALSE(visible(&page, CPpE_Basic::IDC_TYPE));
    EXPECT_FALSE(visible(&page, CPpE_Basic::IDC_TYPE_LABEL));
    EXPECT_EQ(appData_->m_bPropR900, 1);  // recomputed by the load
    // An index of -1 means no selection. PhoneType has to stay 0 after leave() and must not become
    // -1.
    EXPECT_EQ(selected(&page, CPpE_Basic::IDC_TYPE), -1);
    ASSERT_TRUE(leave(&page));
    EXPECT_EQ(data.m_Version.PhoneType, 0);
}

TEST_F(BasicPageTest, SignalPageStoresCombosChecksSlidersAndLanguage) {
    CData_Basic& b = data.m_AllCfg.m_Basic;
    b.DispCharge = 1;
    b.DispCall = 0;
    // Both tones start on. One click then turns the error tone off, and the stored 0 of the quit
    // tone is a real change and not its starting value.
    b.ToneError = 1;
    b.ToneQuit = 1;
    CPpE_BasicSignal page(&data);
    show(&page);
    shot("CPpE_BasicSignal");
    EXPECT_EQ(selected(&page, CPpE_BasicSignal::IDC_DISPCHARGE), 0);  // DispCharge 1
    EXPECT_TRUE(enabled(&page, CPpE_BasicSignal::IDC_DISPCHARGE));
    EXPECT_TRUE(enabled(&page, CPpE_BasicSignal::IDC_TONEQUIT));
    EXPECT_TRUE(visible(&page, CPpE_BasicSignal::IDC_LOUDALARMCALL));
    auto* lang = item<QComboBox>(&page, CPpE_BasicSignal::IDC_DISPLANGUAGE);
    ASSERT_GT(lang->count(), 1);
    // The language is kept as item data, so the code is compared and not the position in the list.
    EXPECT_EQ(plat::ui::GetItemData(lang, lang->currentIndex()), 1);

    // Index and stored value are separate columns because they can differ: item 2 of the charge
    // combo stores 3, just as DispCharge 1 is shown as item 0, while item 2 of the silence combo
    // stores 2.
    struct {
        int id;
        int index;
        int CData_Basic::*field;
        int value;
    } combos[] = {
        {CPpE_BasicSignal::IDC_SILENCE, 2, &CData_Basic::Silence, 2},
        {CPpE_BasicSignal::IDC_DISPCHARGE, 2, &CData_Basic::DispCharge, 3},
        {CPpE_BasicSignal::IDC_TONEKNOCK, 0, &CData_Basic::ToneKnock, 0},
        {CPpE_BasicSignal::IDC_DISPCALL, 3, &CData_Basic::DispCall, 3},
    };
    // The order of the rows counts. The charge combo is set while it is still enabled, as the last
    // row, item 3 of IDC_DISPCALL, disables it. Its 3 must be stored all the same.
    for (const auto& c : combos) choose(&page, c.id, c.index);
    EXPECT_FALSE(enabled(&page, CPpE_BasicSignal::IDC_DISPCHARGE));
    EXPECT_FALSE(enabled(&page, CPpE_BasicSignal::IDC_DISPCHARGE_LABEL));
    struct {
        int id;
        int CData_Basic::*field;
        int value;
    } sliders[] = {
        {CPpE_BasicSignal::IDC_LOUDBOX, &CData_Basic::LoudBox, 6},
        {CPpE_BasicSignal::IDC_LOUDHAND, &CData_Basic::LoudHand, 3},
        {CPpE_BasicSignal::IDC_LOUDSILENCE, &CData_Basic::LoudSilence, 0},
        {CPpE_BasicSignal::IDC_LOUDKNOCK, &CData_Basic::LoudKnock, 5},
        {CPpE_BasicSignal::IDC_LOUDALARMCALL, &CData_Basic::LoudAlarmCall, 1},
    };
    // The hand volume ends at 3, so the 3 in the table is its top position. A QSlider pulls larger
    // values back to its maximum, and a bigger number there would fail the check after leave().
    EXPECT_EQ(item<QSlider>(&page, CPpE_BasicSignal::IDC_LOUDHAND)->maximum(), 3);
    for (const auto& s : sliders) item<QSlider>(&page, s.id)->setValue(s.value);
    check(&page, CPpE_BasicSignal::IDC_TONEFLAG, true);
    check(&page, CPpE_BasicSignal::IDC_DISPNUMBERIN, false);
    lang->setCurrentIndex(lang->count() - 1);
    const int langCode = int(plat::ui::GetItemData(lang, lang->count() - 1));
    // Clearing the error tone clears and disables the quit tone.
    item<QCheckBox>(&page, CPpE_BasicSignal::IDC_TONEERROR)->click();
    EXPECT_FALSE(enabled(&page, CPpE_BasicSignal::IDC_TONEQUIT));

    ASSERT_TRUE(leave(&page));
    for (const auto& c : combos) EXPECT_EQ(b.*c.field, c.value) << "control " << c.id;
    for (const auto& s : sliders) EXPECT_EQ(b.*s.field, s.value) << "control " << s.id;
    EXPECT_EQ(b.ToneFlag, 1);
    EXPECT_EQ(b.DispNumberIn, 0);
    EXPECT_EQ(b.ToneError, 0);
    EXPECT_EQ(b.ToneQuit, 0);
    EXPECT_EQ(b.DisplayLanguage, langCode);
}

// Without its property the list LED is greyed and its stored 1 becomes 0 at leave(). The alarm
// volume is treated differently: without its property both slider and label are hidden.
TEST_F(BasicPageTest, SignalPageClearsTheListLedWithoutTheProperty) {
    data.m_AllCfg.m_Basic.DispNumberListLed = 1;
    appData_->m_bPropDispListLed = 0;
    appData_->m_bPropLoudAlarmCall = 0;
    CPpE_BasicSignal page(&data);
    show(&page);
    EXPECT_FALSE(enabled(&page, CPpE_BasicSignal::IDC_DISPLISTLED));
    EXPECT_FALSE(visible(&page, CPpE_BasicSignal::IDC_LOUDALARMCALL));
    EXPECT_FALSE(visible(&page, CPpE_BasicSignal::IDC_LOUDALARMCALL_LABEL));
    ASSERT_TRUE(leave(&page));
    EXPECT_EQ(data.m_AllCfg.m_Basic.DispNumberListLed, 0);
}

// The LCR mode is mapped in both directions. Mode 3 is shown as item 0 and comes back as 1, while
// item 2 is stored as 4, so index and mode must not be mixed up.
TEST_F(BasicPageTest, DialPageStoresAndMapsTheLcrMode) {
    CData_Basic& b = data.m_AllCfg.m_Basic;
    b.LcrMode = 3;  // no item of its own: shown as the first, stored as 1
    b.AutoExt = 1;
    CPpE_BasicDial page(&data);
    show(&page);
    shot("CPpE_BasicDial");
    EXPECT_EQ(selected(&page, CPpE_BasicDial::IDC_LCRMODE), 0);
    EXPECT_FALSE(enabled(&page, CPpE_BasicDial::IDC_LCRREPEAT));
    EXPECT_FALSE(checked(&page, CPpE_BasicDial::IDC_AUTOEXT));  // KV600
    EXPECT_FALSE(enabled(&page, CPpE_BasicDial::IDC_AUTOEXT));
    EXPECT_TRUE(visible(&page, CPpE_BasicDial::IDC_PABXTYPE));
    EXPECT_TRUE(enabled(&page, CPpE_BasicDial::IDC_LCR));
    ASSERT_TRUE(leave(&page));
    EXPECT_EQ(b.LcrMode, 1);
    EXPECT_EQ(b.AutoExt, 0);

    // The page has just been left, so it is loaded again from the record, now with mode 1, before
    // the second round of edits.
    reload(&page);
    struct {
        int id;
        int index;
        int CData_Basic::*field;
        int value;
    } combos[] = {
        {CPpE_BasicDial::IDC_DIALFILTERUSE, 2, &CData_Basic::DialFilterUse, 2},
        {CPpE_BasicDial::IDC_DIALLEN, 7, &CData_Basic::DialLen, 7},
        {CPpE_BasicDial::IDC_PABXTYPE, 3, &CData_Basic::PabxType, 3},
        {CPpE_BasicDial::IDC_LCRMODE, 2, &CData_Basic::LcrMode, 4},
        {CPpE_BasicDial::IDC_LCRREPEAT, 9, &CData_Basic::LcrRepeat, 9},
    };
    // The mode row stands before the repeat row, because the repeat combo is disabled for item 0
    // and becomes available with item 2.
    for (const auto& c : combos) choose(&page, c.id, c.index);
    EXPECT_TRUE(enabled(&page, CPpE_BasicDial::IDC_LCRREPEAT));
    setText(&page, CPpE_BasicDial::IDC_DIALPRE, "0");
    setText(&page, CPpE_BasicDial::IDC_DIRECTCALL, "*31#0815");
    check(&page, CPpE_BasicDial::IDC_LCR, true);
    check(&page, CPpE_BasicDial::IDC_FREESPEAKSILENCE, true);
    check(&page, CPpE_BasicDial::IDC_PABXATLOWPOWER, true);
    ASSERT_TRUE(leave(&page));
    for (const auto& c : combos) EXPECT_EQ(b.*c.field, c.value) << "control " << c.id;
    EXPECT_EQ(b.DialPre, "0");
    EXPECT_EQ(b.DirectCall, "*31#0815");
    EXPECT_EQ(b.Lcr, 1);
    EXPECT_EQ(b.FreeSpeakSilence, 1);
    EXPECT_EQ(b.PabxAtLowPower, 1);
}

TEST_F(BasicPageTest, DialPageWithoutLcrSupportAndHostraItem) {
    data.m_Version.LcrSupport = 0;
    CPpE_BasicDial page(&data);
    show(&page);
    EXPECT_FALSE(enabled(&page, CPpE_BasicDial::IDC_LCR));
    EXPECT_FALSE(enabled(&page, CPpE_BasicDial::IDC_LCRMODE));
    // The first page goes before a second page of the same class is shown with other properties.
    sheet->RemovePage(&page);

    appData_->m_strOem = "HOSTRA";
    // Run after the OEM name has been set, so that the properties are computed with the new name
    // in place before the page loads.
    appData_->DerivatToProperties(16);
    data.m_AllCfg.m_Basic.PabxType = 1;
    CPpE_BasicDial hostra(&data);
    show(&hostra);
    auto* pabx = item<QComboBox>(&hostra, CPpE_BasicDial::IDC_PABXTYPE);
    EXPECT_EQ(pabx->itemText(1), "1:  Pandoryx");
    EXPECT_EQ(pabx->count(), 10);
    EXPECT_EQ(pabx->currentIndex(), 1);
    EXPECT_FALSE(visible(&hostra, CPpE_BasicDial::IDC_LCR));
    EXPECT_TRUE(ui_.shown.empty());
}
