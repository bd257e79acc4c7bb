// The client library, the link server and the simulated telephone as real
// processes: this test program is the client; the library starts Tavrixs from
// the program directory; telephone_sim serves COM ports on pseudo-terminals.
#include "EndToEnd.h"

using namespace tvx_e2e;

// These steps share one link and build on each other: the note count further down relies on the
// blocks echoed before it, and the settings are looked at after the server's exit.
TEST_F(EndToEnd, ConnectBlocksBothWaysCloseAndTheServerQuits) {
    Phone phone(2, LogFile(2));
    ASSERT_TRUE(phone.up());
    // No server may run yet, otherwise finding its window after the open would not prove that the
    // library started it.
    ASSERT_EQ(plat::findWindow("Tavrixs"), 0u);

    uint32_t link = 0;
    ASSERT_EQ(client->Open(&link, &client->msg, 2, 1, client->hwnd(), 0), 0);
    EXPECT_NE(link, 0u);
    // Registered window messages have ids from 0xC000 up. The open call fills in the id, and the
    // client's window ignores messages while it is still 0.
    EXPECT_GE(client->msg, 0xC000u);
    EXPECT_EQ(client->msg, plat::registerWindowMessage("Tavrix_Message"));
    const plat::Hwnd serverWnd = plat::findWindow("Tavrixs");
    ASSERT_NE(serverWnd, 0u) << "the library started the server";
    // The process id has to be taken while the window exists; ServerGone uses it to see whether
    // the process has ended too.
    serverPid = plat::hwndProcessId(serverWnd);

    ASSERT_TRUE(client->WaitFor(2, 1, TVXNOTIFY_CONNECT));
    // This refers into the vector of notes, which can move its elements when another note arrives,
    // so it is used up before Echo pumps messages again.
    const Note& c = client->notes.front();
    EXPECT_EQ(c.code, unsigned(TVXNOTIFY_CONNECT));
    EXPECT_EQ(static_cast<uint32_t>(c.lParam), link) << "lParam 0: notifications carry the handle";

    Echo(link, 1, 0x42);
    Echo(link, kMaxDataLen, 0xA5);
    EXPECT_TRUE(client->Has(2, 1, TVXNOTIFY_DATA));
    // One byte over the limit of 120 gets the whole block refused, not shortened. Were it queued
    // after all, its echo would arrive ahead of the three bytes read below.
    std::vector<uint8_t> tooLong(kMaxDataLen + 1, 0x11);
    EXPECT_EQ(client->Write(link, tooLong.data(), kMaxDataLen + 1), 0);

    // A read buffer smaller than the waiting block leaves the block queued.
    const uint8_t three[3] = {1, 2, 3};
    ASSERT_EQ(client->Write(link, three, 3), 3);
    uint8_t small[2];
    // Four notes are the CONNECT and one DATA for each of the blocks of 1, 120 and 3 bytes.
    // Without this wait the 0 from the short read could just mean that the echo had not arrived
    // yet.
    ASSERT_TRUE(pumpUntil([&] { return client->notes.size() >= 4; }, 5000));
    EXPECT_EQ(client->Read(link, small, sizeof small), 0);
    EXPECT_EQ(client->ReadBlock(link), std::vector<uint8_t>(three, three + 3));

    EXPECT_EQ(client->Close(link), 1);
    ASSERT_TRUE(ServerGone(10000)) << "the server ends once its last link is gone";
    EXPECT_TRUE(phone.LogHas("S01 DISCONNECT")) << phone.Log();

    // After its first exit the settings file holds all twenty values.
    plat::Settings s("Tavrix", "Tavrixs");
    // The three groups make 7 + 9 + 4 = 20 names. The check follows ServerGone because the server
    // writes its settings last. DsrCheck and CtsCheck are already there from SetUp.
    for (const char* name : {"Taskbar", "Visible", "Stay", "LinkList", "ThreadPriority", "TimerLinkList", "TimerScan"})
        EXPECT_TRUE(s.contains("Mode", name)) << name;
    for (const char* name : {"TimerConnect", "TimerWriteDelay", "MaxDataLen", "MaxDataCntLink", "MaxDataCntIO",
                             "BaudRate", "RtsCtsFlow", "DsrCheck", "CtsCheck"})
        EXPECT_TRUE(s.contains("Link", name)) << name;
    for (const char* name : {"Left", "Top", "Right", "Bottom"}) EXPECT_TRUE(s.contains("Screen", name)) << name;
}

TEST_F(EndToEnd, WithStayTheServerKeepsRunning) {
    // This has to precede the first open, which starts the server.
    Settings({{"Mode/Stay", 1}});
    Phone phone(2, LogFile(2));
    ASSERT_TRUE(phone.up());
    const uint32_t link = OpenLink(2, 1);
    ASSERT_TRUE(client->WaitFor(2, 1, TVXNOTIFY_CONNECT));
    EXPECT_EQ(client->Close(link), 1);
    EXPECT_FALSE(ServerGone(1500));
    // And it serves the next client as before.
    client->notes.clear();
    // Had the old notes been kept, the first link's CONNECT would satisfy the next wait at once.
    const uint32_t again = OpenLink(2, 1);
    ASSERT_TRUE(client->WaitFor(2, 1, TVXNOTIFY_CONNECT));
    EXPECT_EQ(client->Close(again), 1);
    // The system close command ends it.
    plat::postMessage(plat::findWindow("Tavrixs"), plat::WM_CLOSE, 0, 0);
    EXPECT_TRUE(ServerGone(5000));
}

TEST_F(EndToEnd, ListenLinkConnectsWhenTheTelephoneCalls) {
    Phone phone(2, LogFile(2));
    ASSERT_TRUE(phone.up());
    // The last argument, 0, asks for a listening link; OpenLink's default of 1 would call the
    // telephone.
    const uint32_t link = OpenLink(2, 3, 0);
    pumpFor(300);
    EXPECT_TRUE(client->notes.empty()) << "a listening link waits";
    phone.Cmd("connect 3");
    ASSERT_TRUE(client->WaitFor(2, 3, TVXNOTIFY_CONNECT));
    EXPECT_TRUE(pumpUntil([&] { return phone.LogHas("S03 CONNECT_ACK"); }, 3000)) << phone.Log();
    // Seed 0xF0 makes the values wrap early: 0xF0, 0xF7, 0xFE, then 0x05.
    Echo(link, 17, 0xF0);
    EXPECT_EQ(client->Close(link), 1);
}

TEST_F(EndToEnd, BothSidesConnectAtOnce) {
    Phone phone(2, LogFile(2));
    ASSERT_TRUE(phone.up());
    phone.Cmd("fault drop-rx 1");  // the server's connect request goes unheard
    pumpFor(100);
    const uint32_t link = OpenLink(2, 1);
    // The telephone may call only after the server's request has been dropped; an earlier call
    // would test a plain incoming connect.
    ASSERT_TRUE(pumpUntil([&] { return phone.LogHas("ignored by fault"); }, 5000)) << phone.Log();
    phone.Cmd("connect 1");
    ASSERT_TRUE(client->WaitFor(2, 1, TVXNOTIFY_CONNECT));
    EXPECT_TRUE(pumpUntil([&] { return phone.LogHas("S01 CONNECT_ACK"); }, 3000)) << phone.Log();
    Echo(link, 5, 1);
    EXPECT_EQ(client->Close(link), 1);
}

TEST_F(EndToEnd, TelephoneThatNeverAnswersEndsInDisconnect) {
    Phone phone(2, LogFile(2));
    ASSERT_TRUE(phone.up());
    // The figure lies above the 25000 ms allowed below, so that the telephone doesn't wake up and
    // answer while the test still waits for the link to be given up.
    phone.Cmd("fault silent 30000");
    pumpFor(100);
    const uint32_t link = OpenLink(2, 1);
    ASSERT_TRUE(client->WaitFor(2, 1, TVXNOTIFY_DISCONNECT, 25000));
    EXPECT_FALSE(client->Has(2, 1, TVXNOTIFY_CONNECT));
    EXPECT_EQ(client->Close(link), 1);
}

TEST_F(EndToEnd, TwoServicesOnOnePortAndTwoPortsAtOnce) {
    Phone com2(2, LogFile(2));
    Phone com3(3, LogFile(3));
    ASSERT_TRUE(com2.up());
    ASSERT_TRUE(com3.up());
    const uint32_t config = OpenLink(2, 1);
    const uint32_t book = OpenLink(2, 2);
    const uint32_t firmware = OpenLink(3, 3);
    ASSERT_TRUE(client->WaitFor(2, 1, TVXNOTIFY_CONNECT));
    ASSERT_TRUE(client->WaitFor(2, 2, TVXNOTIFY_CONNECT));
    ASSERT_TRUE(client->WaitFor(3, 3, TVXNOTIFY_CONNECT));
    // Lengths and seeds differ from link to link, so a block delivered to the wrong one would not
    // compare equal.
    Echo(config, 10, 10);
    Echo(book, 20, 20);
    Echo(firmware, kMaxDataLen, 30);
    EXPECT_EQ(client->Close(book), 1);
    Echo(config, 11, 11);  // the other service of the port goes on
    EXPECT_EQ(client->Close(config), 1);
    EXPECT_EQ(client->Close(firmware), 1);
    EXPECT_TRUE(ServerGone(10000));
}

TEST_F(EndToEnd, OpenCodes) {
    // Starting from 7 shows that a failing open sets the handle to 0 and doesn't just leave it
    // alone.
    uint32_t link = 7;
    unsigned msg = 0;
    EXPECT_EQ(client->Open(nullptr, &msg, 2, 1, client->hwnd(), 0), 5);
    EXPECT_EQ(client->Open(&link, nullptr, 2, 1, client->hwnd(), 0), 5);
    EXPECT_EQ(link, 0u);
    EXPECT_EQ(client->Open(&link, &msg, 2, 16, client->hwnd(), 0), 6);
    EXPECT_EQ(plat::findWindow("Tavrixs"), 0u) << "service 16 never reaches the server";

    // Port 30 reaches the server and is refused; so is a port without a device.
    EXPECT_EQ(client->Open(&link, &msg, 30, 1, client->hwnd(), 0), 9);
    EXPECT_EQ(link, 0u);
    EXPECT_EQ(msg, plat::registerWindowMessage("Tavrix_Message")) << "the id is there even when the open fails";
    EXPECT_EQ(client->Open(&link, &msg, 9, 1, client->hwnd(), 0), 9) << "COM9 has no device here";

    // Close answers 1 for a link it ended and 0 for a handle that was never given out.
    EXPECT_EQ(client->Close(0), 0);
    EXPECT_EQ(client->Close(12345), 0);
    uint8_t buf[8];
    EXPECT_EQ(client->Read(0, buf, sizeof buf), 0);
    EXPECT_EQ(client->Write(0, buf, sizeof buf), 0);
}

TEST_F(EndToEnd, NoServerProgramGivesCode8) {
    // A client program in a folder without Tavrixs beside it.
    const fs::path dir = session.root() / "alone";
    fs::create_directories(dir);
    const fs::path bin = plat::testing::binDir();
    // The client needs both libraries beside it to run, so Tavrixs is the one thing left out and
    // code 8 can't come from a failed load.
    for (const char* f : {"tavrix_client", "libTavrix.so", "libplatform.so"}) fs::copy_file(bin / f, dir / f);
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QString::fromStdString((dir / "tavrix_client").string()), {"2", "1"});
    ASSERT_TRUE(p.waitForStarted(5000));
    // The client closes and ends at the end of its input, so an open pipe could keep it waiting
    // for commands.
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(15000));
    EXPECT_EQ(p.readAllStandardOutput().toStdString(), "OPEN 8\n");
}

TEST_F(EndToEnd, PairHeldByAnotherProgram) {
    Phone phone(2, LogFile(2));
    ASSERT_TRUE(phone.up());
    QProcess other;
    other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    other.start(QString::fromStdString(plat::testing::binDir() + "/tavrix_client"), {"2", "1"});
    ASSERT_TRUE(other.waitForStarted(5000));
    // The line is printed after the open, so once it is here the pair is held and the open below
    // meets a taken pair.
    ASSERT_TRUE(pumpUntil([&] { return other.canReadLine(); }, 10000));
    EXPECT_EQ(other.readLine().toStdString(), "OPEN 0\n");

    uint32_t link = 0;
    EXPECT_EQ(client->Open(&link, &client->msg, 2, 1, client->hwnd(), 0), 9);
    const uint32_t second = OpenLink(2, 2);  // another service of the same port is free
    ASSERT_TRUE(client->WaitFor(2, 2, TVXNOTIFY_CONNECT));
    EXPECT_EQ(client->Close(second), 1);

    other.write("close\n");
    ASSERT_TRUE(other.waitForFinished(10000));
    EXPECT_EQ(other.readAll().toStdString(), "CLOSED 1\n");
}

TEST_F(EndToEnd, LinkWithoutWindowIsPolled) {
    Phone phone(2, LogFile(2));
    ASSERT_TRUE(phone.up());
    uint32_t link = 0;
    // Window 0 means no notifications, so the answers of Read are all there is to go by.
    ASSERT_EQ(client->Open(&link, &client->msg, 2, 1, 0, 0), 0);
    const uint8_t block[4] = {0xA5, 0xD4, 0xF1, 0x00};
    // Written before the line is up: the block waits in the queue.
    ASSERT_EQ(client->Write(link, block, sizeof block), 4);
    // The wait is twice the usual 5000 ms because it also covers connecting the line.
    EXPECT_EQ(client->ReadBlock(link, 10000), std::vector<uint8_t>(block, block + 4));
    EXPECT_TRUE(client->notes.empty());
    EXPECT_EQ(client->Close(link), 1);
}
