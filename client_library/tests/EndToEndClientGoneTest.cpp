// A client program that ends without closing its link: the server ends the
// link on the line and frees the pair for the next program.
#include <signal.h>

#include "EndToEnd.h"

using namespace tvx_e2e;

TEST_F(EndToEnd, LinkOfAClientThatDiedIsEndedAndThePairFreed) {
    Phone phone(2, LogFile(2));
    ASSERT_TRUE(phone.up());
    QProcess other;
    other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    other.start(QString::fromStdString(plat::testing::binDir() + "/tavrix_client"), {"2", "1", "window"});
    ASSERT_TRUE(other.waitForStarted(5000));
    ASSERT_TRUE(pumpUntil([&] { return other.canReadLine(); }, 10000));
    ASSERT_EQ(other.readLine().toStdString(), "OPEN 0\n");
    // Connected: no connect timer would ever end this link.
    ASSERT_TRUE(pumpUntil([&] { return phone.LogHas("S01 CONNECT_ACK"); }, 5000)) << phone.Log();
    pumpFor(200);
    uint32_t link = 0;
    ASSERT_EQ(client->Open(&link, &client->msg, 2, 1, client->hwnd(), 0), 9) << "held by the other program";

    ::kill(static_cast<pid_t>(other.processId()), SIGKILL);
    ASSERT_TRUE(other.waitForFinished(5000));

    EXPECT_TRUE(pumpUntil([&] { return phone.LogHas("S01 DISCONNECT"); }, 5000)) << "the telephone is told";
    int code = -1;
    EXPECT_TRUE(pumpUntil(
        [&] {
            code = client->Open(&link, &client->msg, 2, 1, client->hwnd(), 0);
            return code == 0;
        },
        8000))
        << "last open code " << code;
    if (code == 0) {
        EXPECT_TRUE(client->WaitFor(2, 1, TVXNOTIFY_CONNECT));
        EXPECT_EQ(client->Close(link), 1);
    }
}
