// A client program that ends without closing its link: the server ends the
// link on the line and frees the pair for the next program, whether the link
// had a window or was polled.
#include <signal.h>

#include "EndToEnd.h"

using namespace tvx_e2e;

TEST_F(EndToEnd, LinkOfAClientThatDiedIsEndedAndThePairFreed) {
    Phone phone(2, LogFile(2));
    ASSERT_TRUE(phone.up());
    struct Case {
        const char* name;
        unsigned service;
        QStringList extra;  // tavrix_client's arguments after port and service
    };
    const Case cases[] = {
        {"with a window", 1, {"window"}},
        {"polled, without a window", 2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string service = "S0" + std::to_string(c.service);
        QProcess other;
        other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        other.start(QString::fromStdString(plat::testing::binDir() + "/tavrix_client"),
                    QStringList{"2", QString::number(c.service)} + c.extra);
        ASSERT_TRUE(other.waitForStarted(5000));
        ASSERT_TRUE(pumpUntil([&] { return other.canReadLine(); }, 10000));
        ASSERT_EQ(other.readLine().toStdString(), "OPEN 0\n");
        // Connected: no connect timer would ever end this link.
        ASSERT_TRUE(pumpUntil([&] { return phone.LogHas(service + " CONNECT_ACK"); }, 5000)) << phone.Log();
        pumpFor(200);
        uint32_t link = 0;
        ASSERT_EQ(client->Open(&link, &client->msg, 2, c.service, client->hwnd(), 0), 9) << "held by the other";

        ::kill(static_cast<pid_t>(other.processId()), SIGKILL);
        ASSERT_TRUE(other.waitForFinished(5000));

        EXPECT_TRUE(pumpUntil([&] { return phone.LogHas(service + " DISCONNECT"); }, 5000)) << "the telephone is told";
        int code = -1;
        EXPECT_TRUE(pumpUntil(
            [&] {
                code = client->Open(&link, &client->msg, 2, c.service, client->hwnd(), 0);
                return code == 0;
            },
            8000))
            << "last open code " << code;
        if (code == 0) {
            EXPECT_TRUE(client->WaitFor(2, c.service, TVXNOTIFY_CONNECT));
            EXPECT_EQ(client->Close(link), 1);
        }
    }
}
