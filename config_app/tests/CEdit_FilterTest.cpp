/*
 * Checks the edit filters by attaching them to plain line edits and comparing the text that
 * survives and the number of beeps. One test runs a table of inputs, each with a new control and a
 * new line edit, entered by key, clipboard or insert. The other follows a single control through
 * shortcuts, editing keys and text set by the program.
 */
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <functional>

#include "AppUiFixture.h"
#include "CEdit_Filter.h"

namespace {

class CEdit_FilterTest : public AppUiTest {
protected:
    void SetUp() override {
        AppUiTest::SetUp();
        edit = std::make_unique<QLineEdit>();
        edit->show();
        edit->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(edit.get()));
    }
    void TearDown() override {
        edit.reset();
        AppUiTest::TearDown();
    }
    std::unique_ptr<QLineEdit> edit;
};

enum class How { Type, Paste, Insert };

// Holds a factory instead of a control because a control can be attached only once, so each case
// needs its own.
struct Case {
    const char* name;
    std::function<plat::ui::EditControl*()> make;
    How how;
    const char* input;  // UTF-8
    const char* shown;  // UTF-8
    size_t beeps;
};

// Types each character as a key press; QTest knows keys for ASCII only.
void typeText(QWidget* w, const QString& text) {
    for (QChar ch : text) {
        if (ch.unicode() < 0x80) {
            QTest::keyClick(w, char(ch.unicode()));
            continue;
        }
        // The character travels in the event's text, which is what QLineEdit inserts. sendEvent
        // delivers at once and takes no ownership, so events on the stack will do.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }
}

// The returned function hands over a new control that the caller must own.
template <class T>
std::function<plat::ui::EditControl*()> make() {
    return [] { return new T; };
}

}  // namespace

TEST_F(CEdit_FilterTest, TypedPastedAndInsertedTextGoesThroughTheFilter) {
    // Typing beeps once for each refused character, so "4a2*" gives two beeps; a paste beeps once
    // however many characters it loses, as where both the omega and the section sign are dropped.
    // The literals are split before "b" because a hex escape would otherwise take that letter as a
    // further digit.
    const Case cases[] = {
        {"msn typed", make<CEdit_Msn>(), How::Type, "12a*#", "12*#", 1},
        {"msn pasted", make<CEdit_Msn>(), How::Paste, "12a*#", "12*#", 1},
        {"msn dropped", make<CEdit_Msn>(), How::Insert, "0 7", "07", 1},
        {"num typed", make<CEdit_Num>(), How::Type, "4a2*", "42", 2},
        {"num pasted", make<CEdit_Num>(), How::Paste, "0815", "0815", 0},
        {"name typed", make<CEdit_Name>(), How::Type, "M\xC3\xBCller \xE2\x82\xAC", "M\xC3\xBCller \xE2\x82\xAC", 0},
        {"name outside code page", make<CEdit_Name>(), How::Type,
         "a\xCE\xA9"
         "b",
         "ab", 1},
        {"name pasted", make<CEdit_Name>(), How::Paste,
         "a\xCE\xA9\xC2\xA7"
         "b",
         "ab", 1},
        {"pay fifth digit", make<CEdit_PayMult>(), How::Type, "12345", "1234", 1},
        {"pay second comma", make<CEdit_PayMult>(), How::Type, "1,2,3", "1,23", 1},
        {"pay leading comma", make<CEdit_PayMult>(), How::Paste, ",25", "25", 1},
        {"pay letter", make<CEdit_PayMult>(), How::Type, "1x", "1", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<plat::ui::EditControl> control(c.make());
        // Declared after the control, so the line edit is destroyed first. Deleting it also takes
        // it off its parent's child list, so the parent does not delete it again.
        auto fresh = std::make_unique<QLineEdit>(edit.get());
        ASSERT_TRUE(control->Attach(fresh.get()));
        fresh->show();
        fresh->setFocus();
        ui_.beeps.clear();
        const QString input = QString::fromUtf8(c.input);
        switch (c.how) {
            case How::Type:
                typeText(fresh.get(), input);
                break;
            case How::Paste:
                QApplication::clipboard()->setText(input);
                fresh->paste();
                break;
            case How::Insert:
                fresh->insert(input);
                break;
        }
        EXPECT_EQ(fresh->text().toStdString(), c.shown);
        EXPECT_EQ(ui_.beeps.size(), c.beeps);
        for (unsigned b : ui_.beeps) EXPECT_EQ(b, unsigned(plat::ui::MB_OK));
    }
}

TEST_F(CEdit_FilterTest, ControlKeysAreDroppedEditingKeysPass) {
    CEdit_Msn msn;
    ASSERT_TRUE(msn.Attach(edit.get()));
    QApplication::clipboard()->setText("99");
    edit->setFocus();
    QTest::keyClicks(edit.get(), "123");
    // The clipboard holds "99", so a paste that got through would show as "12399". Both shortcuts
    // are refused with a beep each.
    QTest::keyClick(edit.get(), Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(edit.get(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), "123");
    EXPECT_EQ(ui_.beeps.size(), 2u);
    // Backspace leaves "12", and Delete from the start then removes the 1.
    QTest::keyClick(edit.get(), Qt::Key_Backspace);
    QTest::keyClick(edit.get(), Qt::Key_Home);
    QTest::keyClick(edit.get(), Qt::Key_Delete);
    EXPECT_EQ(edit->text(), "2");
    EXPECT_EQ(ui_.beeps.size(), 2u);
    EXPECT_EQ(msn.GetWindowText(), "2");
    // Text the program sets is filtered too.
    msn.SetWindowText("1-2");
    EXPECT_EQ(edit->text(), "12");
    EXPECT_EQ(ui_.beeps.size(), 3u);
    EXPECT_FALSE(msn.Attach(edit.get()));  // bound once
}
