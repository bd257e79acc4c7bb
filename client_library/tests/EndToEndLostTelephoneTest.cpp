// A telephone that goes away under a quiet link: the server notices it on the
// line (serial hang-up) or at the device (failed USB receive), ends the link
// with DISCONNECT, and the next telephone on the port is served at once.
#include "EndToEnd.h"

using namespace tvx_e2e;

TEST_F(EndToEnd, LostTelephoneEndsItsQuietLinkAndThePortServesTheNextAtOnce) {
    Settings({{"Mode/Stay", 1}});
    struct Case {
        const char* name;
        unsigned port;
        QStringList args;
    };
    const Case cases[] = {
        {"serial", 2, {"--com", "2", "--baud", "57600"}},
        {"usb", 10, Phone::Usb(0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        client->notes.clear();
        uint32_t link = 0;
        {
            Phone phone(c.args, LogFile(static_cast<int>(c.port)));
            ASSERT_TRUE(phone.up());
            link = OpenLink(c.port, 1);
            ASSERT_TRUE(client->WaitFor(c.port, 1, TVXNOTIFY_CONNECT));
            Echo(link, 5, 0x11);
            phone.Kill();
            EXPECT_TRUE(client->WaitFor(c.port, 1, TVXNOTIFY_DISCONNECT)) << "told without sending anything";
            EXPECT_EQ(client->Close(link), 1);
        }
        Phone next(c.args, LogFile(static_cast<int>(c.port) + 100));
        ASSERT_TRUE(next.up());
        client->notes.clear();
        uint32_t again = 0;
        ASSERT_EQ(client->OpenEx(&again, &client->msg, c.port, 1, client->hwnd(), 0, 1), 0) << "the first open works";
        ASSERT_TRUE(client->WaitFor(c.port, 1, TVXNOTIFY_CONNECT));
        Echo(again, 7, 0x22);
        EXPECT_EQ(client->Close(again), 1);
    }
    plat::postMessage(plat::findWindow("Tavrixs"), plat::WM_CLOSE, 0, 0);
    EXPECT_TRUE(ServerGone(5000));
}
