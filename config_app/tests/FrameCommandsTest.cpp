// The frame's own commands as the user meets them: the status bar's lock-key
// panes, the help commands and sending the configuration by mail.
#include <QTimer>
#include <set>

#include "AppFixture.h"
#include "IndicatorBar.h"

using plat::ui::ID_INDICATOR_CAPS;
using plat::ui::ID_INDICATOR_NUM;
using plat::ui::ID_INDICATOR_SCRL;

class FrameCommandsTest : public AppTest {
protected:
    void TearDown() override {
        plat::ui::setLockKeyReader(nullptr);
        AppTest::TearDown();
    }
};

// Each lock-key pane shows its text only while its key is on, in both editions.
TEST_F(FrameCommandsTest, LockKeyPanesShowOnlyWhileTheirKeyIsOn) {
    std::set<unsigned> on;
    plat::ui::setLockKeyReader([&on](unsigned id) { return on.count(id) > 0; });
    const struct {
        std::set<unsigned> keys;
        const char* caps;
        const char* num;
        const char* scroll;
    } cases[] = {
        {{}, "", "", ""},
        {{ID_INDICATOR_CAPS}, "UF", "", ""},
        {{ID_INDICATOR_NUM, ID_INDICATOR_SCRL}, "", "NUM", "RF"},
        {{ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL}, "UF", "NUM", "RF"},
    };
    for (bool pb : {false, true}) {
        ASSERT_TRUE(Start(pb));
        plat::ui::IndicatorBar& bar = *Frame().StatusBar();
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(pb ? "K600Pb " : "K600Cf ") + c.caps + c.num + c.scroll);
            on = c.keys;
            bar.UpdateLockKeys();
            EXPECT_EQ(bar.GetPaneText(bar.CommandToIndex(ID_INDICATOR_CAPS)), c.caps);
            EXPECT_EQ(bar.GetPaneText(bar.CommandToIndex(ID_INDICATOR_NUM)), c.num);
            EXPECT_EQ(bar.GetPaneText(bar.CommandToIndex(ID_INDICATOR_SCRL)), c.scroll);
        }
        Stop();
    }
}
