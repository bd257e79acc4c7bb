// Links nobody uses must not hold a pair: a program that has not yet closed a
// link the telephone ended still holds the pair's queues, so nobody else gets
// the pair until it closes, and its close ends nobody else's link; a link
// request that timed out is not run when the server goes on.
#include <signal.h>

#include <chrono>
#include <thread>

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

TEST_F(EndToEnd, RequestThatTimedOutIsNotRunWhenTheServerGoesOn) {
    Settings({{"Mode/Stay", 1}});
    Phone phone(2, LogFile(2));
    ASSERT_TRUE(phone.up());
    const uint32_t first = OpenLink(2, 2);  // starts the server
    ASSERT_NE(first, 0u);
    EXPECT_EQ(client->Close(first), 1);
    const auto pid = static_cast<pid_t>(plat::hwndProcessId(plat::findWindow("Tavrixs")));
    ASSERT_GT(pid, 0);

    // The server stops for longer than a request waits.
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    std::thread resume([pid] {
        std::this_thread::sleep_for(std::chrono::seconds(6));
        ::kill(pid, SIGCONT);
    });
    uint32_t link = 0;
    EXPECT_EQ(client->Open(&link, &client->msg, 2, 1, client->hwnd(), 0), 9);
    resume.join();
    pumpFor(500);

    // Nothing of that request is left: the pair opens at once.
    link = OpenLink(2, 1);
    ASSERT_NE(link, 0u);
    EXPECT_TRUE(client->WaitFor(2, 1, TVXNOTIFY_CONNECT));
    EXPECT_EQ(client->Close(link), 1);
}
