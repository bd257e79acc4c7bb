// A program that has not yet closed a link the telephone ended still holds
// the pair's queues: nobody else gets the pair until it closes, and its close
// ends nobody else's link.
#include "EndToEnd.h"

using namespace tvx_e2e;

TEST_F(EndToEnd, StaleHolderKeepsThePairUntilItClosesAndEndsNoOtherLink) {
    Phone phone(2, LogFile(2));
    ASSERT_TRUE(phone.up());
    QProcess stale;
    stale.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    stale.start(QString::fromStdString(plat::testing::binDir() + "/tavrix_client"), {"2", "1", "window"});
    ASSERT_TRUE(stale.waitForStarted(5000));
    ASSERT_TRUE(pumpUntil([&] { return stale.canReadLine(); }, 10000));
    ASSERT_EQ(stale.readLine().toStdString(), "OPEN 0\n");
    ASSERT_TRUE(pumpUntil([&] { return phone.LogHas("S01 CONNECT_ACK"); }, 5000)) << phone.Log();

    // The telephone ends the link; the server drops it, the program keeps its handle.
    phone.Cmd("disconnect 1");
    ASSERT_TRUE(pumpUntil([&] { return phone.LogHas("S01 DISCONNECT"); }, 5000)) << phone.Log();
    pumpFor(300);
    uint32_t link = 0;
    EXPECT_EQ(client->Open(&link, &client->msg, 2, 1, client->hwnd(), 0), 9) << "the queue names still exist";

    stale.write("close\n");
    ASSERT_TRUE(stale.waitForFinished(10000));
    EXPECT_EQ(stale.readAll().toStdString(), "CLOSED 1\n");

    // Now the pair is free, and nothing ends the new link behind its back.
    link = OpenLink(2, 1);
    ASSERT_NE(link, 0u);
    ASSERT_TRUE(client->WaitFor(2, 1, TVXNOTIFY_CONNECT));
    pumpFor(200);
    Echo(link, 16, 3);
    EXPECT_FALSE(client->Has(2, 1, TVXNOTIFY_DISCONNECT));
    EXPECT_EQ(client->Close(link), 1);
}
