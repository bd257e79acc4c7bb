// The server that a client starts keeps none of that client's standard
// streams: a shell that reads the client's output to its end is not held
// up by the server, which stays.
#include "EndToEnd.h"
#include "Session.h"

using namespace tvx_e2e;

TEST_F(EndToEnd, StartedServerDoesNotHoldTheClientsOutput) {
    Settings({{"Mode/Stay", 1}});
    Phone phone(2, LogFile(2));
    ASSERT_TRUE(phone.up());
    QProcess shell;
    shell.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The client opens, closes at the end of its input and ends; its output
    // goes through a pipe that the shell reads to the end.
    const std::string client = plat::testing::binDir() + "/tavrix_client";
    shell.start("/bin/sh", {"-c", QString::fromStdString("'" + client + "' 2 1 </dev/null | cat")});
    ASSERT_TRUE(shell.waitForStarted(5000));
    EXPECT_TRUE(shell.waitForFinished(15000)) << "the pipe stays open while the server runs";
    EXPECT_EQ(shell.readAllStandardOutput().toStdString(), "OPEN 0\nCLOSED 1\n");
    EXPECT_NE(plat::findWindow("Tavrixs"), 0u) << "the server stays (Stay 1)";
    EXPECT_TRUE(fs::exists(fs::path(plat::sessionDir()) / "Tavrixs.log")) << "its standard error";
}
