/*
 * Checks that Qt widgets work as windows of the platform layer: they have handles, are found by
 * title, and receive posted messages, sent messages and timers. SampleDialog counts or copies what
 * reaches OnMessage, and the tests compare those members. A session and a QApplication must exist
 * before the first widget.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <string>

#include "TempSession.h"
#include "TestPrograms.h"
#include "WidgetWindow.h"

using namespace plat;
using namespace plat::testing;

namespace {

// QApplication keeps references to argc and argv, so these must live as long as the application
// does.
int g_argc = 1;
char g_arg0[] = "widget_window_test";
char* g_argv[] = {g_arg0, nullptr};

class SampleDialog : public ui::Dialog {
public:
    // The number is handed out at run time, so OnMessage has to compare it with an if; it cannot
    // be a case label.
    unsigned notifyId = registerWindowMessage("Sample_Notify");
    int timers = 0;
    int notifications = 0;
    LParam lastLParam = 0;
    std::string copied;

    LResult OnMessage(unsigned msg, WParam wParam, LParam lParam) override {
        if (msg == notifyId) {
            ++notifications;
            lastLParam = lParam;
            if (wParam == 99) accept();  // ends a modal run
            return 1;
        }
        if (msg == WM_TIMER && wParam == 2872) {
            ++timers;
            return 0;
        }
        if (msg == WM_COPYDATA) {
            auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            // The length comes from cbData, as the data need not end in a zero. The bytes are
            // copied because the sender's buffer is only valid during the call.
            copied.assign(static_cast<const char*>(cds->lpData), cds->cbData);
            return 17;
        }
        return 0;
    }
};

}  // namespace

TEST(WidgetWindow, DialogIsFoundByTitleAndGetsItsMessages) {
    TempSession session;
    QApplication app(g_argc, g_argv);
    SampleDialog dlg;
    ASSERT_NE(dlg.hwnd(), 0u);
    EXPECT_EQ(findWindow("Sample"), 0u);
    dlg.setWindowTitle("Sample");
    EXPECT_EQ(findWindow("Sample"), dlg.hwnd());  // also while hidden
    dlg.setWindowTitle("Renamed");
    EXPECT_EQ(findWindow("Sample"), 0u);
    EXPECT_EQ(findWindow("Renamed"), dlg.hwnd());

    ASSERT_TRUE(postMessage(dlg.hwnd(), dlg.notifyId, 1, 0x1234));
    // A posted message waits in the queue until events are pumped.
    ASSERT_TRUE(pumpUntil([&] { return dlg.notifications == 1; }));
    EXPECT_EQ(dlg.lastLParam, 0x1234);

    std::string text = "bytes";
    COPYDATASTRUCT cds;
    cds.cbData = static_cast<std::uint32_t>(text.size());
    cds.lpData = text.data();
    // A sent message is handled before the call returns, so local data may be passed, and the
    // handler's 17 comes back as the result.
    EXPECT_EQ(sendMessage(dlg.hwnd(), WM_COPYDATA, 0, reinterpret_cast<LParam>(&cds)), 17);
    EXPECT_EQ(dlg.copied, "bytes");

    // Inside the modal loop: timers and posted messages arrive; a message ends it.
    ASSERT_TRUE(setTimer(dlg.hwnd(), 2872, 5));
    // 100 ms leaves the 5 ms timer time for many ticks before the message with 99 ends the loop.
    QTimer::singleShot(100, [&] { postMessage(dlg.hwnd(), dlg.notifyId, 99, 0); });
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_GT(dlg.timers, 0);
    // One came before the modal loop and one ended it.
    EXPECT_EQ(dlg.notifications, 2);

    Hwnd h = dlg.hwnd();
    {
        SampleDialog gone;
        gone.setWindowTitle("Gone");
        // The handle is kept beyond the dialog's life to show that it then no longer names a
        // window.
        h = gone.hwnd();
    }
    EXPECT_FALSE(isWindow(h));
    EXPECT_EQ(findWindow("Gone"), 0u);
}

TEST(WidgetWindow, ChildWidgetIsNotFound) {
    TempSession session;
    QApplication app(g_argc, g_argv);
    SampleDialog handler;  // outlives the label's window
    SampleDialog dlg;
    dlg.setWindowTitle("Parent");
    QLabel* label = new QLabel(&dlg);
    label->setWindowTitle("Child");
    auto* child = new ui::WidgetWindow(label, &handler);  // owned by the label
    EXPECT_NE(child->hwnd(), 0u);
    // The label has a handle of its own, but the title search finds top-level windows only.
    EXPECT_EQ(findWindow("Child"), 0u);
    EXPECT_EQ(findWindow("Parent"), dlg.hwnd());
    ASSERT_TRUE(postMessage(child->hwnd(), handler.notifyId, 0, 5));
    // The message went to the label's handle yet arrives at the handler given to WidgetWindow.
    ASSERT_TRUE(pumpUntil([&] { return handler.notifications == 1; }));
}
