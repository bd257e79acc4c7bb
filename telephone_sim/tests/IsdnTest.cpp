// The simulated telephone on the ISDN stand-in: the link server's S0 port
// dials it, and it calls a multi instance as the download program's waiting
// connection does.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "CFile_IO_S0.h"
#include "CServiceManagerDll.h"
#include "Drelmo.h"
#include "IsdnTransport.h"
#include "LinkL2Frame.h"
#include "Telephone.h"
#include "TempSession.h"
#include "TestPrograms.h"
#include "Window.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Each test builds its own QCoreApplication on these, one after another. They must outlive it,
// since Qt holds argc by reference.
int g_argc = 1;
char g_arg0[] = "isdn_test";
char* g_argv[] = {g_arg0, nullptr};

// The builder returns the real length, and the buffer is cut to it so that frames compare byte for
// byte.
Bytes Frame(uint8_t service, uint8_t ctrl, const Bytes& data = {}) {
    Bytes f(L2_OVERHEAD + data.size());
    f.resize(L2FrameBuild(f.data(), f.size(), service, ctrl, data.data(), data.size()));
    return f;
}

// All 256 values in one block show whether the carrier changes or swallows a particular byte.
Bytes EveryByte() {
    Bytes b(256);
    for (int i = 0; i < 256; ++i) b[i] = static_cast<uint8_t>(i);
    return b;
}

// The next frame the port reads while the event loop runs; empty after 5 s.
Bytes NextFrame(CFile_IO_S0& port) {
    Bytes buf(4096 + L2_OVERHEAD);
    unsigned n = 0;
    // The condition itself does the read and keeps the length in n. It must stop at the first
    // non-zero read, or the next call would overwrite the frame. After a timeout n is 0, which
    // gives the empty result.
    plat::testing::pumpUntil([&] { return (n = port.Read(buf.data(), static_cast<unsigned>(buf.size()))) != 0; }, 5000);
    buf.resize(n);
    return buf;
}

// The telephone on its own thread, answering calls to its number.
class PhoneThread {
public:
    explicit PhoneThread(const std::string& number) : transport(number, &log) {
        log.SetQuiet(true);
        // Listening and echoing are set up before the thread starts, so a test can dial as soon as
        // the constructor returns, and ok is final by then.
        ok = transport.Listen();
        phone.EchoAll();
        thread = std::thread([this] {
            while (!stop) {
                phone.RunOnce(5);
                // exchange reads and clears the request in one step, so one request hangs up once.
                // The call is made on this thread, which keeps the running transport in one
                // thread.
                if (hangUp.exchange(false)) transport.HangUp();
            }
        });
    }
    // The thread uses the members, so it must have ended before they are destroyed. Destroying a
    // thread that is still joinable would also end the program.
    ~PhoneThread() {
        stop = true;
        thread.join();
    }

    // The transport is given the log, and the telephone is given both, so these three must keep
    // their order.
    tsim::SimLog log;
    tsim::IsdnTransport transport;
    tsim::Telephone phone{transport, log};
    bool ok = false;
    // The test speaks to the running thread through these two flags, hence atomics.
    std::atomic<bool> stop{false}, hangUp{false};
    std::thread thread;
};

TEST(Isdn, PortDialsTheTelephoneAndExchangesFrames) {
    plat::testing::TempSession session;
    QCoreApplication app(g_argc, g_argv);
    PhoneThread t("4711");
    ASSERT_TRUE(t.ok) << t.transport.Error();

    CFile_IO_S0 port;
    ASSERT_EQ(port.Open("\\\\.\\TVXS010", "4711", 0), 1);
    const Bytes connect = Frame(2, CTRL_CONNECT);
    ASSERT_EQ(port.Write(connect.data(), static_cast<unsigned>(connect.size())), connect.size());
    EXPECT_EQ(NextFrame(port), Frame(2, CTRL_CONNECT_ACK));

    // Every byte value, in a frame that fills the port's receive buffer.
    const Bytes all = EveryByte();
    Bytes data;
    // Sixteen runs of 256 make 4096 bytes. The resize then sets the length to what the receive
    // buffer leaves after the frame overhead, so the finished frame is exactly as large as the
    // buffer.
    for (int i = 0; i < 16; ++i) data.insert(data.end(), all.begin(), all.end());
    data.resize(CFile_IO_S0::kRxBufferSize - L2_OVERHEAD);
    const Bytes frame = Frame(2, CTRL_DATA, data);
    ASSERT_EQ(port.Write(frame.data(), static_cast<unsigned>(frame.size())), frame.size());
    EXPECT_EQ(NextFrame(port), frame) << "echoed whole";

    // The telephone hangs up: the port closes once its last frames are read.
    t.hangUp = true;
    // The port notices the hang-up while the event loop runs, so the state is pumped for and not
    // just read. Closing it afterwards still reports success.
    ASSERT_TRUE(plat::testing::pumpUntil([&] { return port.IsOpen() == 0; }, 5000));
    EXPECT_EQ(port.Close(), 1);
    // ... and is dialled again.
    ASSERT_EQ(port.Open("\\\\.\\TVXS010", "4711", 0), 1);
    ASSERT_EQ(port.Write(connect.data(), static_cast<unsigned>(connect.size())), connect.size());
    // The second call needs a fresh connect request, and its confirmation shows that the telephone
    // went on listening after it hung up.
    EXPECT_EQ(NextFrame(port), Frame(2, CTRL_CONNECT_ACK));
}

TEST(Isdn, TheProgramAnswersItsNumber) {
    plat::testing::TempSession session;
    QCoreApplication app(g_argc, g_argv);
    plat::testing::ChildProgram sim("telephone_sim", {"--isdn", "4712", "--quiet"});
    // The program prints its number first, and the test waits for that line before it dials.
    // Dialling right after the start would race with the program.
    ASSERT_TRUE(sim.process().waitForReadyRead(10000));
    EXPECT_EQ(sim.process().readLine().trimmed().toStdString(), "ISDN 4712");

    CFile_IO_S0 port;
    ASSERT_EQ(port.Open("\\\\.\\TVXS010", "4712", 0), 1);
    for (const Bytes& f : {Frame(5, CTRL_CONNECT), Frame(5, CTRL_DATA, EveryByte())}) {
        ASSERT_EQ(port.Write(f.data(), static_cast<unsigned>(f.size())), f.size());
        // Byte 3 of a frame is its CTRL value. The connect request is answered by a confirmation,
        // and the data frame comes back unchanged.
        EXPECT_EQ(NextFrame(port), f[3] == CTRL_CONNECT ? Frame(5, CTRL_CONNECT_ACK) : f);
    }
    // A number the program does not answer.
    CFile_IO_S0 other;
    // Open returns 0 when nobody answers the number, against 1 for an answered call.
    EXPECT_EQ(other.Open("\\\\.\\TVXS010", "4713", 0), 0);
}

// Records the service manager's notifications to a multi instance.
class Notes : public plat::MessageHandler {
public:
    // Each entry is the raw parameter: the notification in the low 16 bits and, for received data,
    // the block's length in the high 16 bits.
    std::vector<uint32_t> codes;
    plat::LResult OnMessage(unsigned, plat::WParam w, plat::LParam) override {
        codes.push_back(static_cast<uint32_t>(w));
        return 0;
    }
    // Compares the low half alone, as the high half can hold a length. It searches everything
    // recorded so far, so an old notification satisfies it too; clear codes before waiting for a
    // second one of the same kind.
    bool Has(uint32_t code) const {
        for (uint32_t c : codes)
            if ((c & 0xFFFF) == code) return true;
        return false;
    }
};

TEST(Isdn, TelephoneCallsAWaitingMultiInstance) {
    plat::testing::TempSession session;
    QCoreApplication app(g_argc, g_argv);
    Notes notes;
    plat::Window window(&notes);
    ASSERT_TRUE(window.create("connection", false));
    CServiceManagerDll dll(CServiceManagerDll::EntrySet::Download);
    ASSERT_EQ(dll.Load(), 0);
    uint32_t handle = 0, id = plat::registerWindowMessage(DRELMO_MESSAGE_NAME);
    // OpenMulti reports success with a non-zero value, unlike Load and the later calls, where 0 is
    // success.
    ASSERT_NE(dll.OpenMulti(&handle, window.hwnd(), &id, 2, 1), 0u);

    tsim::SimLog log;
    log.SetQuiet(true);
    tsim::IsdnTransport transport("4711", &log);
    tsim::Telephone phone(transport, log);
    phone.EchoAll();
    std::atomic<bool> answered{false};
    // Call waits for an answer that ConnectResp on this thread has to give, so it needs a thread
    // of its own. Calling it here would block the event loop that delivers the notification.
    std::thread caller([&] { answered = transport.Call(DRELMO_DEFAULT_OWN_NUMBER, 3000); });
    ASSERT_TRUE(plat::testing::pumpUntil([&] { return notes.Has(SVC_CONNECT_IND); }, 5000));
    const char* number = nullptr;
    ASSERT_EQ(dll.GetCallInfo(handle, &number, nullptr, nullptr, nullptr), 0u);
    EXPECT_STREQ(number, "4711");
    EXPECT_EQ(dll.ConnectResp(handle, 0, 1, 0, 0, 0), 0u);
    // After the join this thread alone uses the transport, which the telephone is about to drive.
    caller.join();
    ASSERT_TRUE(answered);
    ASSERT_TRUE(plat::testing::pumpUntil([&] { return notes.Has(SVC_CONNECTED); }, 5000));

    // The telephone connects its service; the block arrives whole.
    phone.Connect(3);
    // Runs the telephone until its request has gone out, for at most 20 rounds so that a stuck
    // line cannot hang the test.
    for (int i = 0; i < 20 && phone.Busy(); ++i) phone.RunOnce(5);
    ASSERT_TRUE(plat::testing::pumpUntil([&] { return notes.Has(SVC_DATARECEIVED); }, 5000));
    // The last notification is the one just waited for. Its high half is the block size, which for
    // a bare connect frame of six bytes is 6.
    const uint32_t n = notes.codes.back() >> 16;
    Bytes got(n);
    ASSERT_EQ(dll.ReceiveData(handle, got.data(), n, 0), 0u);
    EXPECT_EQ(got, Frame(3, CTRL_CONNECT));
    const Bytes ack = Frame(3, CTRL_CONNECT_ACK);
    EXPECT_EQ(dll.SendData(handle, ack.data(), static_cast<uint32_t>(ack.size()), 0), 0u);
    // The telephone counts as connected once it has read the confirmation, so it is run again
    // until then or for 200 rounds.
    for (int i = 0; i < 200 && phone.State(3) != tsim::Telephone::LinkState::Connected; ++i) phone.RunOnce(5);
    EXPECT_EQ(phone.State(3), tsim::Telephone::LinkState::Connected);
    EXPECT_EQ(dll.CloseMulti(handle), 0u);
}

TEST(Isdn, TheProgramCallsAWaitingConnectionAndHangsUp) {
    plat::testing::TempSession session;
    QCoreApplication app(g_argc, g_argv);
    Notes notes;
    plat::Window window(&notes);
    ASSERT_TRUE(window.create("connection", false));
    CServiceManagerDll dll(CServiceManagerDll::EntrySet::Download);
    ASSERT_EQ(dll.Load(), 0);
    uint32_t handle = 0, id = 0;
    ASSERT_NE(dll.OpenMulti(&handle, window.hwnd(), &id, 2, 1), 0u);

    // The child process both places the call and asks for service 3 by itself, so this side just
    // answers and listens.
    plat::testing::ChildProgram sim(
        "telephone_sim", {"--isdn", "4714", "--isdn-call", DRELMO_DEFAULT_OWN_NUMBER, "--call", "3", "--quiet"});
    ASSERT_TRUE(plat::testing::pumpUntil([&] { return notes.Has(SVC_CONNECT_IND); }, 5000));
    EXPECT_EQ(dll.ConnectResp(handle, 0, 1, 0, 0, 0), 0u);
    ASSERT_TRUE(plat::testing::pumpUntil([&] { return notes.Has(SVC_CONNECTED); }, 5000));
    // Its connect request for service 3 comes as the call's first block.
    ASSERT_TRUE(plat::testing::pumpUntil([&] { return notes.Has(SVC_DATARECEIVED); }, 5000));
    Bytes got(notes.codes.back() >> 16);
    ASSERT_EQ(dll.ReceiveData(handle, got.data(), static_cast<uint32_t>(got.size()), 0), 0u);
    EXPECT_EQ(got, Frame(3, CTRL_CONNECT));

    // The program takes commands as lines on its standard input; the newline completes the
    // command.
    sim.process().write("hangup\n");
    ASSERT_TRUE(plat::testing::pumpUntil([&] { return notes.Has(SVC_DISCONNECT_MULTI); }, 5000));
    EXPECT_EQ(dll.CloseMulti(handle), 0u);
}

}  // namespace

namespace {

// The download side of the program on the bare blocks of a call: the program's
// waiting connection asks the version and gets the identity it was started with.
TEST(Isdn, DownloadSideAnswersOnTheBareBlocksOfTheCall) {
    plat::testing::TempSession session;
    QCoreApplication app(g_argc, g_argv);
    Notes notes;
    plat::Window window(&notes);
    ASSERT_TRUE(window.create("connection", false));
    CServiceManagerDll dll(CServiceManagerDll::EntrySet::Download);
    ASSERT_EQ(dll.Load(), 0);
    uint32_t handle = 0, id = plat::registerWindowMessage(DRELMO_MESSAGE_NAME);
    ASSERT_NE(dll.OpenMulti(&handle, window.hwnd(), &id, 2, 1), 0u);

    const std::string flash = (session.root() / "flash.bin").string();
    plat::testing::ChildProgram sim("telephone_sim", {"--isdn", "4716", "--isdn-call", DRELMO_DEFAULT_OWN_NUMBER,
                                                      "--download", "--type", "16", "--edition", "2", "--quiet"});
    ASSERT_TRUE(plat::testing::pumpUntil([&] { return notes.Has(SVC_CONNECT_IND); }, 5000));
    EXPECT_EQ(dll.ConnectResp(handle, 0, 1, 0, 0, 0), 0u);
    ASSERT_TRUE(plat::testing::pumpUntil([&] { return notes.Has(SVC_CONNECTED); }, 5000));

    const Bytes request{0x10, 0x00};
    // Emptied so that the wait below and codes.back() can match nothing but the answer to this
    // request.
    notes.codes.clear();
    // The two bytes go out as they are, with no layer-2 frame around them, and the answer is read
    // the same way.
    EXPECT_EQ(dll.SendData(handle, request.data(), 2, 0), 0u);
    ASSERT_TRUE(plat::testing::pumpUntil([&] { return notes.Has(SVC_DATARECEIVED); }, 5000));
    Bytes got(notes.codes.back() >> 16);
    ASSERT_EQ(dll.ReceiveData(handle, got.data(), static_cast<uint32_t>(got.size()), 0), 0u);
    ASSERT_GE(got.size(), 16u);
    // The type and edition from the command line come back as bytes 2 and 3 of the version block.
    EXPECT_EQ((Bytes{got[0], got[1], got[2], got[3]}), (Bytes{0x10, 0x01, 16, 2}));

    sim.process().write(("save-flash " + flash + "\n").c_str());
    ASSERT_TRUE(plat::testing::pumpUntil(
        [&] { return std::filesystem::exists(flash) && std::filesystem::file_size(flash) == 32u * 32768u; }, 5000));
    // The hang-up is sent after the file is complete, so the two commands cannot overlap.
    sim.process().write("hangup\n");
    ASSERT_TRUE(plat::testing::pumpUntil([&] { return notes.Has(SVC_DISCONNECT_MULTI); }, 5000));
    EXPECT_EQ(dll.CloseMulti(handle), 0u);
}

}  // namespace
