/*
 * Checks the transfer dialog on two levels: its static helpers are called directly with plain
 * values, and the dialog itself is run modally where its link cannot open. DoModal blocks until
 * the dialog closes, so those tests queue a single-shot timer first, and its lambda inspects and
 * drives the dialog from inside the modal loop. The lambda has to end with Escape or Cancel, or
 * DoModal would not return. Beeps recorded in the base fixture's ui_ show how often an open
 * failed.
 */
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "CAppData.h"
#include "CDlg_Trans.h"
#include "Cp1252.h"
#include "TextCodec.h"
#include "UiFixture.h"

using plat::ui::IDCANCEL;

class CDlg_TransTest : public UiTestBase {
protected:
    CDlg_TransTest() : UiTestBase("Volmer_A.dll") {}
    // Built before SetUp and destroyed after TearDown, so it outlives a dialog local to a test.
    CAppData app_;
};

TEST_F(CDlg_TransTest, PatternRunsForwardForReceivesAndBackForSends) {
    EXPECT_EQ(CDlg_Trans::Rotated("0123456789", 3), "3456789012");
    // Both ends wrap in a pattern of length 10: back from 0 gives 9, forward from 9 gives 0.
    EXPECT_EQ(CDlg_Trans::NextPatternPos(0, 10, false), 9);
    EXPECT_EQ(CDlg_Trans::NextPatternPos(9, 10, true), 0);
    EXPECT_EQ(CDlg_Trans::NextPatternPos(4, 10, true), 5);
    // Even types run forward and odd ones back only up to 7; 8 runs back and 9 forward, so parity
    // alone does not decide.
    const struct {
        int type;
        bool forward;
    } cases[] = {{0, true},  {1, false}, {2, true},  {3, false}, {4, true},
                 {5, false}, {6, true},  {7, false}, {8, false}, {9, true}};
    for (const auto& c : cases) EXPECT_EQ(CDlg_Trans::PatternForward(c.type), c.forward) << c.type;
}

TEST_F(CDlg_TransTest, ALinkKindOutsideTheThreeFailsAtOnceAndOnlyEscapeEndsIt) {
    CDlg_Trans dlg(0, 5);
    // Read before DoModal, so the constructor must already have loaded the pattern.
    EXPECT_EQ(dlg.m_szPattern, plat::loadResString(421));
    // Starts false so that the check after DoModal also fails if the lambda never got as far as
    // Return.
    bool returnKept = false;
    QTimer::singleShot(50, [&] {
        EXPECT_EQ(dlg.m_apLayer[CDlg_Trans::LAYER_LINK], nullptr);
        EXPECT_EQ(dlg.StatusTextId(), 420);
        EXPECT_EQ(plat::qStringToCp1252(dlg.Item<QLabel>(CDlg_Trans::IDC_TEXT)->text()), plat::loadResString(420));
        EXPECT_TRUE(dlg.GetDlgItem(CDlg_Trans::IDC_AGAIN)->isVisible());
        screenshot(&dlg, "CDlg_Trans-OpenFailed");
        QTest::keyClick(&dlg, Qt::Key_Return);
        returnKept = dlg.isVisible();
        QTest::keyClick(&dlg, Qt::Key_Escape);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(returnKept);
    // Stops the test here when nothing beeped, as beeps[0] would then be out of range.
    ASSERT_FALSE(ui_.beeps.empty());
    EXPECT_EQ(ui_.beeps[0], unsigned(plat::ui::MB_ICONHAND));
}

TEST_F(CDlg_TransTest, RetryAfterAFailedOpenTriesAgainAndCancelEnds) {
    CDlg_Trans dlg(4, 7);
    QTimer::singleShot(50, [&] {
        QTest::mouseClick(dlg.Item<QPushButton>(CDlg_Trans::IDC_AGAIN), Qt::LeftButton);
        // Counted right after the click, so the retry has to fail and beep before mouseClick
        // returns.
        EXPECT_EQ(ui_.beeps.size(), 2u);  // the first open and the retry
        EXPECT_TRUE(dlg.GetDlgItem(CDlg_Trans::IDC_AGAIN)->isVisible());
        QTest::mouseClick(dlg.Item<QPushButton>(CDlg_Trans::IDC_CANCEL), Qt::LeftButton);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

// Each reason the link server gives for a serial port, in German with its remedy.
TEST_F(CDlg_TransTest, APortFailureReadsInGermanWithItsRemedy) {
    // A device before the colon appears in brackets after the port name, while "no device" adds
    // none. A reason without a translation passes through unchanged, as "Input/output error" does.
    const struct {
        const char* failure;
        const char* text;
    } cases[] = {
        {"", ""},
        {"/dev/ttyUSB0: permission denied",
         "COM2 (/dev/ttyUSB0): Zugriff verweigert. Serielle Geräte gehören der Gruppe dialout: ihr beitreten (sudo "
         "adduser $USER dialout) und neu anmelden."},
        {"/dev/ttyUSB0: busy",
         "COM2 (/dev/ttyUSB0): Das Gerät ist belegt. Ein anderes Programm hält es (fuser -v /dev/ttyUSB0 nennt es)."},
        {"/dev/ttyS1: DSR is off (DSR check is on)",
         "COM2 (/dev/ttyS1): DSR ist aus. Das Telefon ist aus, oder Kabel oder Adapter führen die Modemleitungen "
         "nicht. Bei einem solchen Kabel DsrCheck=0 und CtsCheck=0 im Abschnitt [Link] von "
         "~/.config/Tavrix/Tavrixs.conf setzen."},
        {"/dev/ttyS1: CTS is off (CTS check is on)", "COM2 (/dev/ttyS1): CTS ist aus. Das Telefon ist aus"},
        {"/dev/ttyS1: device has no modem lines (DSR/CTS checks are on)",
         "COM2 (/dev/ttyS1): Das Gerät hat keine Modemleitungen. Das Telefon ist aus"},
        {"/dev/ttyS1: baud rate 12345 not supported",
         "COM2 (/dev/ttyS1): Die Leitung kann nicht auf 12345 Baud gestellt werden. BaudRate im Abschnitt [Link] von "
         "~/.config/Tavrix/Tavrixs.conf ändern."},
        {"no device: not a COM port name", "COM2: not a COM port name"},
        {"/dev/ttyS1: Input/output error", "COM2 (/dev/ttyS1): Input/output error"},
        {"/dev/tty\xC3\xBC: no such device", "COM2 (/dev/ttyü): Das Gerät gibt es nicht."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failure);
        const std::string text = CDlg_Trans::PortFailureText("COM2", c.failure);
        // The result is in code page 1252, where ü is one byte instead of two, so the prefix
        // length must be taken after conversion.
        const std::string want = plat::Utf8ToCp1252(c.text);
        // Only the start is compared, which lets rows such as the CTS one stop partway through the
        // remedy.
        EXPECT_EQ(text.substr(0, want.size()), want) << plat::Cp1252ToUtf8(text);
        // An empty prefix matches any text, so the row without a failure needs its own check.
        if (!*c.failure) {
            EXPECT_TRUE(text.empty());
        }
    }
}
