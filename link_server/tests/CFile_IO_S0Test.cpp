// The S0 port against the service-manager stand-in, with a far end of our own
// (IsdnLine) answering the number that the port dials.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "CFile_IO_S0.h"
#include "CServiceManagerDll.h"
#include "Drelmo.h"
#include "IsdnLine.h"
#include "LinkL2Frame.h"
#include "PortDevice.h"
#include "TempSession.h"
#include "TraceMarks.h"

using tvx_isdn::IsdnLine;

namespace {

int g_argc = 1;
char g_arg0[] = "s0_test";
char* g_argv[] = {g_arg0, nullptr};

constexpr const char* kNumber = "4711";
constexpr const char* kDevice = "\\\\.\\TVXS010";

// Values count up from first and wrap at 256: Bytes(200, 7) holds 7 to 206, Bytes(256) holds each
// byte value once, and Bytes(5000) repeats the cycle.
std::vector<uint8_t> Bytes(size_t n, uint8_t first = 0) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(first + i);
    return v;
}

// Members are built in the order written and destroyed in reverse, so the session is there before
// the application, the trace and the phone, and goes after them. A port is a local of the test
// body and is gone before all of these.
class S0Test : public ::testing::Test {
protected:
    plat::testing::TempSession session;
    QCoreApplication app{g_argc, g_argv};
    tvx::testing::TraceMarks trace;
    IsdnLine phone{kNumber};

    // A failed ASSERT here makes gtest skip the test body, so no test dials a phone that is not
    // listening.
    void SetUp() override { ASSERT_TRUE(phone.listen()) << phone.errorText(); }

    // Runs the event loop until cond holds or 3 s have passed.
    bool PumpUntil(const std::function<bool()>& cond) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!cond()) {
            if (std::chrono::steady_clock::now() > end) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }
    // Unlike PumpUntil() this uses up the whole time. It serves where nothing more should arrive
    // and there is no condition to wait for.
    void Pump(int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    // Opens the port to kNumber while the phone answers.
    int OpenAnswered(CFile_IO_S0& port, int32_t iParam = 0) {
        // Open() dials and reports the outcome in one call, so the answer has to come from a
        // second thread. The result of takeCall() is not looked at; a missed call shows in what
        // Open() returns. The join comes before the return, so afterwards the phone is used by the
        // test's thread alone.
        std::thread answer([this] { phone.takeCall(3000); });
        const int r = port.Open(kDevice, kNumber, iParam);
        answer.join();
        return r;
    }

    // One block from the phone, read by the port once its notification has come.
    std::vector<uint8_t> ReadOne(CFile_IO_S0& port, unsigned size = 4096 + 6) {
        std::vector<uint8_t> buf(size);
        unsigned n = 0;
        // On a timeout n is still 0 and the result is an empty vector, which then fails the
        // caller's comparison.
        PumpUntil([&] { return (n = port.Read(buf.data(), size)) != 0; });
        buf.resize(n);
        return buf;
    }
};

TEST_F(S0Test, OpensTheCallAndClosesIt) {
    CFile_IO_S0 port;
    EXPECT_EQ(port.LoadResult(), 0);
    EXPECT_TRUE(plat::isWindow(port.Hwnd()));
    EXPECT_EQ(plat::findWindow("FileIO_S0FrameWindow"), port.Hwnd());
    // The id is asked of the class, not of one port: 0 here, and after Open() the number
    // registered for DRELMO_MESSAGE_NAME.
    EXPECT_EQ(CFile_IO_S0::MessageId(), 0u);

    ASSERT_EQ(OpenAnswered(port, 0x1234), 1);
    EXPECT_TRUE(phone.inCall());
    EXPECT_EQ(phone.peerNumber(), DRELMO_DEFAULT_OWN_NUMBER);
    EXPECT_EQ(std::string(port.DialParam()), kNumber);
    EXPECT_EQ(port.IParam(), 0x1234);
    EXPECT_EQ(CFile_IO_S0::MessageId(), plat::registerWindowMessage(DRELMO_MESSAGE_NAME));
    ASSERT_TRUE(PumpUntil([&] { return trace.has("Message SVC_CONNECTED"); }));
    EXPECT_TRUE(trace.has("CFile_IO_S0: Constructor()."));
    EXPECT_TRUE(trace.has("CFile_IO_S0: Open()."));
    EXPECT_TRUE(trace.has("OnSManagerNotify(): Message received!"));
    EXPECT_TRUE(trace.has("OnSManagerNotify(): Message SVC_REGISTER"));
    EXPECT_TRUE(trace.has("Registered at Servicemanager"));

    EXPECT_EQ(port.Open(kDevice, kNumber, 0), 0);
    EXPECT_TRUE(trace.has("Open() - device already open!"));

    EXPECT_EQ(port.Close(), 1);
    EXPECT_EQ(port.IsOpen(), 0);
    EXPECT_TRUE(trace.has("CFile_IO_S0: Close()"));
    std::vector<uint8_t> block;
    // The far end is the witness that Close() ended the call: waiting for a block gives
    // Disconnected.
    EXPECT_EQ(phone.receiveBlock(block, 2000), IsdnLine::Result::Disconnected);

    // The registration went with the close: the port opens again.
    ASSERT_EQ(OpenAnswered(port), 1);
    EXPECT_EQ(port.Close(), 1);
}

TEST_F(S0Test, DestructorClosesAnOpenCall) {
    {
        CFile_IO_S0 port;
        ASSERT_EQ(OpenAnswered(port), 1);
    }
    EXPECT_TRUE(trace.has("CFile_IO_S0: Destructor()."));
    std::vector<uint8_t> block;
    EXPECT_EQ(phone.receiveBlock(block, 2000), IsdnLine::Result::Disconnected);
}

TEST_F(S0Test, CarriesWholeFramesWithEveryByteValueBothWays) {
    CFile_IO_S0 port;
    ASSERT_EQ(OpenAnswered(port), 1);
    // A data frame whose payload holds every byte value, also the serial line's BEG/END/ESC.
    const std::vector<uint8_t> data = Bytes(256);
    std::vector<uint8_t> frame(L2_OVERHEAD + data.size());
    // A length of exactly L2_OVERHEAD + 256 means that nothing was added to escape the special
    // values.
    ASSERT_EQ(L2FrameBuild(frame.data(), frame.size(), 3, CTRL_DATA, data.data(), data.size()), frame.size());

    EXPECT_EQ(port.Write(frame.data(), static_cast<unsigned>(frame.size())), frame.size());
    EXPECT_TRUE(trace.has("CFile_IO_S0: Write().{"));
    std::vector<uint8_t> got;
    ASSERT_EQ(phone.receiveBlock(got, 2000), IsdnLine::Result::Ok);
    EXPECT_EQ(got, frame);

    ASSERT_EQ(phone.sendBlock(frame.data(), frame.size(), 1000), IsdnLine::Result::Ok);
    EXPECT_EQ(ReadOne(port), frame);
    EXPECT_TRUE(trace.has("OnSManagerNotify(): Message SVC_DATARECEIVED"));
    EXPECT_TRUE(trace.has("CFile_IO_S0: Read().{"));
}

TEST_F(S0Test, DataNotificationOf200BytesGivesOne200ByteFrame) {
    CFile_IO_S0 port;
    ASSERT_EQ(OpenAnswered(port), 1);
    const std::vector<uint8_t> block = Bytes(200, 7);
    ASSERT_EQ(phone.sendBlock(block.data(), block.size(), 1000), IsdnLine::Result::Ok);
    EXPECT_EQ(ReadOne(port), block);
    uint8_t buf[300];
    EXPECT_EQ(port.Read(buf, sizeof buf), 0u);
}

// A notification whose block cannot be fetched (late, or repeated) must not
// hand the last block over a second time.
TEST_F(S0Test, NotificationWithNothingToFetchGivesNoFrame) {
    CFile_IO_S0 port;
    ASSERT_EQ(OpenAnswered(port), 1);
    const std::vector<uint8_t> block = Bytes(200, 7);
    ASSERT_EQ(phone.sendBlock(block.data(), block.size(), 1000), IsdnLine::Result::Ok);
    EXPECT_EQ(ReadOne(port), block);

    trace.clear();
    // The parameter carries the code in its low half and the block length above it: 200u << 16 is
    // 0x00C80000. The handler is called directly, with no block sent, and still answers 1, so its
    // return value does not tell whether data came.
    EXPECT_EQ(port.OnSManagerNotify(SVC_DATARECEIVED | 200u << 16, 0), 1);
    uint8_t buf[300];
    EXPECT_EQ(port.Read(buf, sizeof buf), 0u);
    EXPECT_TRUE(trace.has("OnSManagerNotify(): ReceiveData fails, nothing fetched"));

    const std::vector<uint8_t> next = Bytes(3, 0xA0);
    ASSERT_EQ(phone.sendBlock(next.data(), next.size(), 1000), IsdnLine::Result::Ok);
    EXPECT_EQ(ReadOne(port), next);
}

TEST_F(S0Test, BlocksThatArriveBeforeTheScanPassAreAllKeptInOrder) {
    CFile_IO_S0 port;
    ASSERT_EQ(OpenAnswered(port), 1);
    // The three differ in length and in values (1 to 10, 100 to 119, and a single FF), so a
    // swapped, merged or lost block shows.
    const std::vector<uint8_t> first = Bytes(10, 1), second = Bytes(20, 100), third = Bytes(1, 0xFF);
    for (const auto* b : {&first, &second, &third})
        ASSERT_EQ(phone.sendBlock(b->data(), b->size(), 1000), IsdnLine::Result::Ok);
    int notified = 0;
    ASSERT_TRUE(PumpUntil([&] {
        // The whole trace is counted afresh in each round, hence the reset to 0. The ++at steps
        // past the start of a match; without it find() would return the same place for ever. No
        // Read() happens until all three blocks are announced, which forces the port to hold them.
        const std::string t = trace.text();
        notified = 0;
        for (size_t at = 0; (at = t.find("Message SVC_DATARECEIVED", at)) != std::string::npos; ++at) ++notified;
        return notified == 3;
    }));
    uint8_t buf[64];
    for (const auto* b : {&first, &second, &third}) {
        const unsigned n = port.Read(buf, sizeof buf);
        EXPECT_EQ(std::vector<uint8_t>(buf, buf + n), *b);
    }
    EXPECT_EQ(port.Read(buf, sizeof buf), 0u);
}

TEST_F(S0Test, BlocksTooLargeAreDroppedAndDoNotBlockThoseBehind) {
    CFile_IO_S0 port;
    ASSERT_EQ(OpenAnswered(port), 1);
    // Each size meets another limit: 5000 exceeds the 4096 bytes of the receive buffer, 300 fits
    // there but exceeds the 100 bytes that the reader offers below, and 50 passes both.
    const std::vector<uint8_t> huge = Bytes(5000), big = Bytes(300), small = Bytes(50, 9);
    // Larger than the receive buffer: fetched (at most 4096 bytes) and dropped.
    ASSERT_EQ(phone.sendBlock(huge.data(), huge.size(), 1000), IsdnLine::Result::Ok);
    // Larger than the reader's buffer: dropped when read, the next one follows.
    ASSERT_EQ(phone.sendBlock(big.data(), big.size(), 1000), IsdnLine::Result::Ok);
    ASSERT_EQ(phone.sendBlock(small.data(), small.size(), 1000), IsdnLine::Result::Ok);
    // Read() gives 0 for the 300-byte block that it drops, just as for an empty queue. ReadOne()
    // keeps asking, so the 50-byte block is the first to come back.
    EXPECT_EQ(ReadOne(port, 100), small);
    EXPECT_TRUE(trace.has("OnSManagerNotify(): block larger than the receive buffer, dropped"));
    EXPECT_TRUE(trace.has("Read() - nBufferSize too small"));
}

TEST_F(S0Test, ReceiveQueueIsBounded) {
    CFile_IO_S0 port;
    ASSERT_EQ(OpenAnswered(port), 1);
    // Three blocks more than the queue takes. Each is one byte holding its own number, which tells
    // them apart as long as kRxQueueBlocks is not above 256.
    const size_t sent = CFile_IO_S0::kRxQueueBlocks + 3;
    for (size_t i = 0; i < sent; ++i) {
        const uint8_t b = static_cast<uint8_t>(i);
        ASSERT_EQ(phone.sendBlock(&b, 1, 1000), IsdnLine::Result::Ok);
    }
    ASSERT_TRUE(PumpUntil([&] { return trace.has("receive queue full, block dropped"); }));
    // The wait above ends with the first drop. The other two surplus blocks must also arrive while
    // the queue is still full; otherwise the first Read() would free a place, one of them could
    // slip in, and the last Read() would not give 0.
    Pump(100);
    uint8_t buf[8];
    for (size_t i = 0; i < CFile_IO_S0::kRxQueueBlocks; ++i) {
        ASSERT_EQ(port.Read(buf, sizeof buf), 1u);
        EXPECT_EQ(buf[0], i) << "the oldest blocks stay, in order";
    }
    EXPECT_EQ(port.Read(buf, sizeof buf), 0u);
}

TEST_F(S0Test, EveryNotificationCodeIsTracedAndAnsweredWithOne) {
    CFile_IO_S0 port;
    struct Case {
        plat::WParam code;
        const char* line;
    };
    // The undefined ones include 0, the largest 16-bit value, and a word with something in its
    // upper half: 0x00500002 has 80 there, like the data announcement after the loop.
    const Case cases[] = {
        {SVC_REGISTER, "OnSManagerNotify(): Message SVC_REGISTER"},
        {SVC_DISCONNECT, "OnSManagerNotify(): Message SVC_DISCONNECT"},
        {SVC_CONNECTED, "OnSManagerNotify(): Message SVC_CONNECTED"},
        {SVC_CONNECT_IND, "OnSManagerNotify(): Message SVC_CONNECT_IND"},
        {SVC_ERROR, "OnSManagerNotify(): Message SVC_ERROR"},
        {0, "OnSManagerNotify(): Undefined Message received!!"},
        {SVC_DISCONNECT_MULTI, "OnSManagerNotify(): Undefined Message received!!"},
        {0xFFFF, "OnSManagerNotify(): Undefined Message received!!"},
        {0x00500002, "OnSManagerNotify(): Undefined Message received!!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Four cases expect the same undefined line, so one left over from the case before would
        // hide a missing one.
        trace.clear();
        EXPECT_EQ(port.OnSManagerNotify(c.code, 0), 1);
        EXPECT_TRUE(trace.has("OnSManagerNotify(): Message received!"));
        EXPECT_TRUE(trace.has(c.line));
    }
    // Data announced without a call: fetched and dropped, nothing to read.
    EXPECT_EQ(port.OnSManagerNotify(SVC_DATARECEIVED | 80u << 16, 0), 1);
    uint8_t buf[100];
    EXPECT_EQ(port.Read(buf, sizeof buf), 0u);
}

TEST_F(S0Test, RefusesWhatItCannotDo) {
    CFile_IO_S0 port;
    uint8_t buf[16] = {1};
    EXPECT_EQ(port.Write(buf, 6), 0u);
    EXPECT_TRUE(trace.has("Write() - device is not open!"));
    // The null pointer gets its own trace line although the port is closed as well, so the two
    // mistakes can be told apart. The same holds for Read() below.
    EXPECT_EQ(port.Write(nullptr, 6), 0u);
    EXPECT_TRUE(trace.has("Write() - pData==NULL"));
    EXPECT_EQ(port.Read(buf, sizeof buf), 0u);
    EXPECT_TRUE(trace.has("Read() - Device not open!"));
    EXPECT_EQ(port.Read(nullptr, 16), 0u);
    EXPECT_TRUE(trace.has("Read() - pBuffer==NULL"));
    EXPECT_EQ(port.Open(nullptr, kNumber, 0), 0);
    EXPECT_TRUE(trace.has("Open() - pszDeviceName==NULL"));
    EXPECT_EQ(port.Close(), 1) << "closing a closed port";
}

TEST_F(S0Test, NumbersThatNobodyAnswersFailTheOpen) {
    CFile_IO_S0 port;
    // "999" is well formed but has no listener. The others are empty, hold a letter, put a path in
    // front of the answered number, or run to 33 digits.
    const char* numbers[] = {"999", "", "12a4", "../4711", "123456789012345678901234567890123"};
    for (const char* n : numbers) {
        SCOPED_TRACE(n);
        trace.clear();
        EXPECT_EQ(port.Open(kDevice, n, 0), 0);
        EXPECT_TRUE(trace.has("Open() - CreateFile failed"));
    }
    EXPECT_EQ(port.Open(kDevice, nullptr, 0), 0);
    // A dial parameter longer than its field is cut and then not a valid number.
    EXPECT_EQ(port.Open(kDevice, std::string(400, '1').c_str(), 0), 0);
    EXPECT_EQ(std::string(port.DialParam()).size(), CFile_IO_S0::kDialParamSize - 1);
    // Each failed call gave its registration back.
    ASSERT_EQ(OpenAnswered(port), 1);
}

TEST_F(S0Test, FarEndHangUpClosesThePortAfterItsLastBlocks) {
    auto device = DefaultPortDevices().Create(PortKind::S0, 20);
    ASSERT_TRUE(device);
    PortOpen p;
    p.name = kDevice;
    p.param = kNumber;
    // The answer is written out here because OpenAnswered() takes a CFile_IO_S0 and this test
    // works through the device interface.
    std::thread answer([this] { phone.takeCall(3000); });
    ASSERT_EQ(device->Open(p), 1);
    answer.join();
    EXPECT_EQ(device->Present(), 1);
    EXPECT_NE(device->TxSpace(), 0);

    const std::vector<uint8_t> last = Bytes(6, 0x40);
    ASSERT_EQ(phone.sendBlock(last.data(), last.size(), 1000), IsdnLine::Result::Ok);
    // Block and hang-up are both sent before the event loop runs, so the port finds them waiting
    // together.
    phone.hangUp();
    ASSERT_TRUE(PumpUntil([&] { return device->Present() == 0; }));
    EXPECT_TRUE(trace.has("OnSManagerNotify(): Message SVC_DISCONNECT"));
    uint8_t buf[64];
    EXPECT_EQ(device->Read(buf, sizeof buf), last.size()) << "what came before the hang-up is kept";
    EXPECT_EQ(device->Read(buf, sizeof buf), 0u);
    EXPECT_EQ(device->Write(buf, 6), 0u);

    // The port can be dialled again: the hang-up ended the registration too.
    ASSERT_TRUE(phone.listen());
    CFile_IO_S0 again;
    ASSERT_EQ(OpenAnswered(again), 1);
}

TEST(S0Binding, MissingEntryPointsAnswer0x20009) {
    plat::testing::TempSession session;
    QCoreApplication app(g_argc, g_argv);
    tvx::testing::TraceMarks trace;
    // The probe loads the same library as the bindings under test, so calls() reports the entry
    // points that they reached and reset() empties that list.
    plat::Library probe;
    ASSERT_TRUE(probe.load("DrelmoLacking.DLL")) << probe.errorText();
    auto calls = probe.resolveAs<const char* (*)()>("DrelmoLacking_Calls");
    auto reset = probe.resolveAs<void (*)()>("DrelmoLacking_Reset");
    ASSERT_TRUE(calls && reset);

    CServiceManagerDll server(CServiceManagerDll::EntrySet::LinkServer, "DrelmoLacking.DLL");
    EXPECT_EQ(server.ReceiveData(0, nullptr, 0, 0), CServiceManagerDll::kMissingEntry) << "before Load";
    // Load() gives 0 the first time, 1 when the library is already loaded and, in the test after
    // this one, 2 when it cannot be loaded.
    EXPECT_EQ(server.Load(), 0);
    EXPECT_EQ(server.Load(), 1);
    EXPECT_FALSE(server.HasEntry("_ConnectKavlin"));
    EXPECT_TRUE(server.HasEntry("_GetConnectionInfo"));
    reset();
    EXPECT_EQ(server.ConnectKavlin(0, 0, 0, 0, 0, "1", 0), CServiceManagerDll::kMissingEntry);
    // Entry points of the other program's list are not resolved for this one.
    uint32_t h = 0, id = 0;
    EXPECT_EQ(server.OpenMulti(&h, 0, &id, 2, 1), CServiceManagerDll::kMissingEntry);
    EXPECT_EQ(server.GetCallInfo(h, nullptr, nullptr, nullptr, nullptr), CServiceManagerDll::kMissingEntry);
    EXPECT_EQ(server.Open(0, &id, 0, 9), 0u);
    EXPECT_EQ(id, 0xC0DEu);
    EXPECT_EQ(server.SendData(0, nullptr, 0, 0), 0u);
    EXPECT_STREQ(calls(), "_Open;_SendData;");

    CServiceManagerDll download(CServiceManagerDll::EntrySet::Download, "DrelmoLacking.DLL");
    EXPECT_EQ(download.Load(), 0);
    // The call that gave kMissingEntry above gets 7 here. The library does have the entry; the
    // EntrySet given at construction decides whether it can be reached.
    EXPECT_EQ(download.OpenMulti(&h, 0, &id, 2, 1), 7u);
    EXPECT_EQ(h, 7u);
    EXPECT_EQ(download.GetCallInfo(h, nullptr, nullptr, nullptr, nullptr), CServiceManagerDll::kMissingEntry);
    EXPECT_EQ(download.ConnectKavlin(0, 0, 0, 0, 0, "1", 0), CServiceManagerDll::kMissingEntry);
    EXPECT_EQ(download.OpenTest(), CServiceManagerDll::kMissingEntry);

    // The port: the call cannot be made, and the registration is undone.
    reset();
    {
        // The list is read after the port is gone, so its single _Close covers the failed Open()
        // and the destructor together: the registration is undone once, not twice.
        CFile_IO_S0 port("DrelmoLacking.DLL");
        EXPECT_EQ(port.Open(kDevice, kNumber, 0), 0);
    }
    EXPECT_TRUE(trace.has("Open() - CreateFile failed"));
    EXPECT_STREQ(calls(), "_Open;_Close;");
}

TEST(S0Binding, MissingLibraryRefusesThePort) {
    plat::testing::TempSession session;
    QCoreApplication app(g_argc, g_argv);
    tvx::testing::TraceMarks trace;
    CServiceManagerDll dll(CServiceManagerDll::EntrySet::LinkServer, "DrelmoAbsent.DLL");
    EXPECT_EQ(dll.Load(), 2);
    EXPECT_FALSE(dll.IsLoaded());
    uint32_t id = 0;
    EXPECT_EQ(dll.Open(0, &id, 0, 9), CServiceManagerDll::kMissingEntry);
    EXPECT_EQ(dll.Close(), CServiceManagerDll::kMissingEntry);
    EXPECT_TRUE(trace.has("CServiceManagerDll: Load() - DrelmoAbsent.DLL not loaded"));

    CFile_IO_S0 port("DrelmoAbsent.DLL");
    // Building the port does not fail. LoadResult() keeps the code, and Open() is what refuses.
    EXPECT_EQ(port.LoadResult(), 2);
    EXPECT_EQ(port.Open(kDevice, kNumber, 0), 0);
    EXPECT_TRUE(trace.has("Open() - CreateFile failed"));
}

}  // namespace
