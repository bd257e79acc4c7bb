// A server that has gone, killed or ended in order: every link's window hears
// DISCONNECT once, and reads and writes of its links answer 0.
#include <signal.h>

#include "EndToEnd.h"
#include "Session.h"

using namespace tvx_e2e;

TEST_F(EndToEnd, ServerThatWentIsNoticedOnceAndItsLinksAnswerZero) {
    Phone phone(2, LogFile(2));
    ASSERT_TRUE(phone.up());
    struct Case {
        const char* name;
        int signal;
    };
    const Case cases[] = {
        {"killed", SIGKILL},
        {"ended from outside", SIGTERM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        client->notes.clear();
        const uint32_t link = OpenLink(2, 1);
        ASSERT_NE(link, 0u);
        uint32_t polled = 0;  // no window: only its answers tell
        ASSERT_EQ(client->Open(&polled, &client->msg, 2, 2, 0, 0), 0);
        ASSERT_TRUE(client->WaitFor(2, 1, TVXNOTIFY_CONNECT));
        const auto pid = static_cast<pid_t>(plat::hwndProcessId(plat::findWindow("Tavrixs")));
        ASSERT_GT(pid, 0);

        ASSERT_EQ(::kill(pid, c.signal), 0);
        EXPECT_TRUE(client->WaitFor(2, 1, TVXNOTIFY_DISCONNECT));
        // A server that ends in order tells its clients first and then ends;
        // the library marks its links once the process is gone.
        if (c.signal != SIGKILL) {
            ASSERT_TRUE(ServerGone(10000));
            pumpFor(500);
        }
        const uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        // The queues have room: only the mark refuses the blocks.
        EXPECT_EQ(client->Write(link, block, sizeof block), 0);
        EXPECT_EQ(client->Write(polled, block, sizeof block), 0);
        uint8_t buf[256];
        EXPECT_EQ(client->Read(link, buf, sizeof buf), 0);
        pumpFor(1500);  // time for a second notification, which must not come
        int disconnects = 0;
        for (const Note& n : client->notes)
            disconnects += n.port == 2 && n.service == 1 && n.code == TVXNOTIFY_DISCONNECT;
        EXPECT_EQ(disconnects, 1);
        EXPECT_EQ(client->Close(link), 1);
        EXPECT_EQ(client->Close(polled), 1);
        ASSERT_TRUE(ServerGone(10000));
    }
}

// A server whose session folder has gone can be found by no client: it ends by
// itself, also when it was told to stay.
TEST_F(EndToEnd, ServerWhoseSessionFolderWentEndsByItself) {
    Settings({{"Mode/Stay", 1}});
    Phone phone(2, LogFile(2));
    ASSERT_TRUE(phone.up());
    const uint32_t link = OpenLink(2, 1);
    ASSERT_NE(link, 0u);
    ASSERT_TRUE(client->WaitFor(2, 1, TVXNOTIFY_CONNECT));
    EXPECT_EQ(client->Close(link), 1);
    const auto pid = plat::hwndProcessId(plat::findWindow("Tavrixs"));
    ASSERT_GT(pid, 0u);
    EXPECT_FALSE(pumpUntil([&] { return !plat::detail::processAlive(pid); }, 1500)) << "Stay keeps it";

    const fs::path dir = plat::sessionDir();
    const fs::path away = dir.string() + ".away";
    fs::rename(dir, away);
    const bool ended = pumpUntil([&] { return !plat::detail::processAlive(pid); }, 10000);
    fs::rename(away, dir);
    EXPECT_TRUE(ended);
}
