/*
 * Drives CServer_Tavrix through LinkAdd, LinkClo and Update and checks what reaches the two ends:
 * frames at a port device and notifications at a client window. FakeDevices hands the server
 * FakeDevice objects whose input, output and failures live in one DeviceLog per port, so a test
 * steers a device and reads its record even after the server has destroyed it. A typical test adds
 * a link, runs one Update to send the connect frame, queues the telephone's answer in toRead, runs
 * Update again, and calls Pump before it looks at the client's notes. ServerFixture holds this
 * setup; two tests leave out the fake devices and let the server make its own.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

#include "../common/tests/support/TraceCapture.h"
#include "CLinkL2_Tavrix.h"
#include "CServer_Tavrix.h"
#include "FrameScanner.h"
#include "LinkL2Frame.h"
#include "SerialPort.h"
#include "TempSession.h"
#include "TestPty.h"
#include "Window.h"

namespace {

using Bytes = std::vector<uint8_t>;

// QCoreApplication keeps references to argc and argv, so both are static and outlive the call. The
// application is built on the first call and not deleted, which lets all tests of one process
// share it.
QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "link_server_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

// Notifications reach ClientWindow only through the event loop, so a test has to call this between
// Update and a check of the notes. Each of the 20 rounds spends at most 5 ms.
void Pump() {
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Allocates six bytes more than the data and then shrinks to the length L2FrameBuild returns.
// Without data the result is six bytes: Frame(1, CTRL_CONNECT) is 01 01 FE 01 01 01, the bytes the
// handshake test spells out.
Bytes Frame(uint8_t service, uint8_t ctrl, const Bytes& data = {}) {
    Bytes f(data.size() + 6);
    f.resize(L2FrameBuild(f.data(), f.size(), service, ctrl, data.data(), data.size()));
    return f;
}

// What a port device saw, kept beyond the device's life.
struct DeviceLog {
    // Also numbers the devices: the first one made for the port is 1, the next 2. goneDevice
    // refers to these numbers, and its default 0 matches no device.
    int created = 0;
    int destroyed = 0;
    std::vector<unsigned>* destroyOrder = nullptr;  // ports in the order their devices went
    // Only read when destroyOrder is set; a test that wants the order must fill in both before it
    // adds the link.
    unsigned port = 0;
    std::vector<PortOpen> opens;
    std::vector<Bytes> written;
    std::deque<Bytes> toRead;  // frames the telephone sent
    bool openFails = false;
    bool writeFails = false;
    bool txFull = false;
    int goneDevice = 0;   // the device (by its creation count) that has gone by itself
    bool drained = true;  // every frame written has left the device
};

// Keeps nothing but a reference to its port's log and its own number, so the log must outlive the
// device. Counters and written frames run on when a second device is made for the same port.
class FakeDevice : public PortDevice {
public:
    explicit FakeDevice(DeviceLog& log) : log_(log), index_(++log_.created) {}
    ~FakeDevice() override {
        ++log_.destroyed;
        if (log_.destroyOrder) log_.destroyOrder->push_back(log_.port);
    }
    // The attempt is recorded before the result is chosen, so opens also counts the ones that
    // fail.
    int Open(const PortOpen& p) override {
        log_.opens.push_back(p);
        return log_.openFails ? 0 : 1;
    }
    int TxSpace() override { return log_.txFull ? 0 : 1; }
    // A return of 0 is the failed write, and such a frame is not logged; written therefore holds
    // only frames that went out.
    unsigned Write(const uint8_t* frame, unsigned len) override {
        if (log_.writeFails) return 0;
        log_.written.emplace_back(frame, frame + len);
        return len;
    }
    // Gives one whole frame per call. A frame larger than the buffer stays at the front and reads
    // as 0, the same as an empty queue.
    unsigned Read(uint8_t* buffer, unsigned size) override {
        if (log_.toRead.empty() || log_.toRead.front().size() > size) return 0;
        Bytes f = std::move(log_.toRead.front());
        log_.toRead.pop_front();
        std::copy(f.begin(), f.end(), buffer);
        return static_cast<unsigned>(f.size());
    }

    // Only the device with the matching number is gone. With goneDevice 1 the first device reports
    // 0, while a replacement, number 2, is present without the test resetting anything.
    int Present() override { return log_.goneDevice == index_ ? 0 : 1; }
    int Drained() override { return log_.drained ? 1 : 0; }

private:
    // Must stay declared before index_: members are initialised in declaration order, and index_
    // is computed through log_.
    DeviceLog& log_;
    int index_;
};

class FakeDevices : public PortDeviceFactory {
public:
    // Indexed directly by port number. Ports run from 1 to 20, so 21 slots are needed and slot 0
    // stays unused.
    DeviceLog port[21];
    std::unique_ptr<PortDevice> Create(PortKind, unsigned p) override { return std::make_unique<FakeDevice>(port[p]); }
};

// The client's window: records every notification.
struct Note {
    unsigned port, service, code;
    intptr_t lParam;
};
// notes is declared before wnd_, so the window is destroyed first and the vector is still there
// while it goes.
class ClientWindow : public plat::MessageHandler {
public:
    ClientWindow() : wnd_(this) { wnd_.create({}, false); }
    plat::LResult OnMessage(unsigned msg, plat::WParam w, plat::LParam l) override {
        // The word packs port, service and code: 0x02010001 is port 2, service 1, code 1. Bits 8
        // to 15 are not looked at, and messages with another number are ignored.
        if (msg == plat::registerWindowMessage("Tavrix_Message"))
            notes.push_back({unsigned(w >> 24) & 0xFF, unsigned(w >> 16) & 0xFF, unsigned(w & 0xFF), l});
        return 0;
    }
    plat::Hwnd hwnd() const { return wnd_.hwnd(); }
    std::vector<Note> notes;

private:
    plat::Window wnd_;
};

struct ServerFixture : ::testing::Test {
    plat::testing::TempSession session;
    tvx::testing::TraceCapture trace;
    FakeDevices devices;
    plat::Window serverWnd;
    std::unique_ptr<ClientWindow> client;
    // Declared after devices, serverWnd and client, hence destroyed before them. Its end still
    // posts to the client's window and destroys devices that write to their logs.
    std::unique_ptr<CServer_Tavrix> server;

    struct NullHandler : plat::MessageHandler {
        plat::LResult OnMessage(unsigned, plat::WParam, plat::LParam) override { return 0; }
    } serverHandler;

    void SetUp() override {
        App();
        serverWnd.setHandler(&serverHandler);
        ASSERT_TRUE(serverWnd.create("Tavrixs-test"));
        client = std::make_unique<ClientWindow>();
        Make(0);
    }
    // Replaces the server SetUp made. The new one is constructed before the old one is destroyed,
    // so for a moment both exist; call this before adding links.
    void Make(unsigned writeDelay) {
        server =
            std::make_unique<CServer_Tavrix>(serverWnd.hwnd(), 120, 32, 4, 1000, writeDelay, 57600, 1, 1, 1, &devices);
    }
    // The 0x1234 comes back as lParam of the notifications. With connect 1 the link sends a
    // connect frame in the next pass; with 0 it only listens.
    int Add(unsigned com, unsigned service, int connect = 1) {
        return server->LinkAdd(com, service, client->hwnd(), "/usr/bin/k600cf", 0x1234, connect, "", 0);
    }
    // Returns -1 for a pair without a link, so a test can check that a link is gone without
    // touching a null pointer.
    int State(unsigned com, unsigned service) {
        CLinkL2_Tavrix* l = server->GetLink(com, service);
        return l ? l->GetState() : -1;
    }
};

}  // namespace

TEST_F(ServerFixture, CheckComServiceRanges) {
    struct Case {
        unsigned com, service;
        int ok;
        const char* trace;
    };
    const Case cases[] = {
        {1, 1, 1, nullptr},
        {20, 15, 1, nullptr},
        {0, 1, 0, "CheckComService() uiCom out of range!"},
        {21, 1, 0, "CheckComService() uiCom out of range!"},
        {2, 0, 0, "CheckComService() uiService out of range!"},
        {2, 16, 0, "CheckComService() uiService out of range!"},
    };
    for (const auto& c : cases) {
        // Labels a failure with port and service in one number: port 20, service 15 shows as 2015.
        SCOPED_TRACE(c.com * 100 + c.service);
        EXPECT_EQ(CServer_Tavrix::CheckComService(c.com, c.service), c.ok);
        if (c.trace && trace.Active()) {
            EXPECT_TRUE(trace.Has(std::string("CServer_Tavrix: ") + c.trace));
        }
    }
    // LinkAdd applies the same ranges and refuses before it makes a link or a device. Port 21 has
    // no slot in devices.port, so only port 2 is checked for a device.
    EXPECT_EQ(Add(21, 1), 0);
    EXPECT_EQ(Add(2, 16), 0);
    EXPECT_EQ(server->GetLinkCount(), 0u);
    EXPECT_EQ(devices.port[2].created, 0);
}

// The results are the borders between the port kinds: serial ends at 9, USB runs from 10 to 19,
// and S0 is port 20 alone, first and last at once. The table has 21 entries so that a port number
// can index it directly.
TEST_F(ServerFixture, PortRanges) {
    EXPECT_EQ(CServer_Tavrix::PortRange(1), 9u);
    EXPECT_EQ(CServer_Tavrix::PortRange(2), 10u);
    EXPECT_EQ(CServer_Tavrix::PortRange(3), 19u);
    EXPECT_EQ(CServer_Tavrix::PortRange(4), 20u);
    EXPECT_EQ(CServer_Tavrix::PortRange(5), 20u);
    EXPECT_EQ(CServer_Tavrix::GetTableSize(), 21u);
}

TEST_F(ServerFixture, DeviceNamesAndSettingsPerPortKind) {
    ASSERT_EQ(Add(2, 1), 1);
    ASSERT_EQ(Add(13, 1), 1);
    ASSERT_EQ(server->LinkAdd(20, 1, client->hwnd(), "", 0, 1, "0301234", 7), 1);
    ASSERT_EQ(devices.port[2].opens.size(), 1u);
    const PortOpen& com = devices.port[2].opens[0];
    EXPECT_EQ(com.name, "COM2");
    // Six more than the 120 given to the server in Make, the same six bytes Frame adds around its
    // data.
    EXPECT_EQ(com.maxFrame, 126u);
    EXPECT_EQ(com.txCount, 4u);
    EXPECT_EQ(com.baud, 57600u);
    // A USB name carries the port number less 10, so port 13 becomes 3.
    EXPECT_EQ(devices.port[13].opens.at(0).name, "\\\\.\\TVXUSB3");
    EXPECT_EQ(devices.port[20].opens.at(0).name, "\\\\.\\TVXS010");
    EXPECT_EQ(devices.port[20].opens.at(0).param, "0301234");
    EXPECT_EQ(devices.port[20].opens.at(0).iParam, 7);

    // A second S0 link shares the call dialled for the first.
    ASSERT_EQ(server->LinkAdd(20, 2, client->hwnd(), "", 0, 1, "0309999", 8), 1);
    // The open device is used although the second link brings another number and iParam; its dial
    // parameters have no effect while the first link lives.
    EXPECT_EQ(devices.port[20].opens.size(), 1u);
    if (trace.Active()) {
        const std::string t = trace.Text();
        // Searching again from first + 1 proves a second line, since a plain Has would be content
        // with the first.
        const size_t first = t.find("CServer_Tavrix: LinkAdd() - S0 ");
        ASSERT_NE(first, std::string::npos);
        EXPECT_NE(t.find("CServer_Tavrix: LinkAdd() - S0 ", first + 1), std::string::npos)
            << "traced for every S0 link";
    }
}

TEST_F(ServerFixture, PairUsedIsRefusedAndServicesShareTheirPort) {
    ASSERT_EQ(Add(2, 1), 1);
    EXPECT_EQ(Add(2, 1), 0);
    if (trace.Active()) {
        EXPECT_TRUE(trace.Has("CServer_Tavrix: LinkAdd() uiCom/uiService pair used!"));
    }
    ASSERT_EQ(Add(2, 2), 1);
    EXPECT_EQ(server->GetLinkCount(), 2u);
    EXPECT_EQ(devices.port[2].created, 1) << "one device serves both services";

    // Both only Opened: closing makes them Idle, and the pass deletes them
    // without a disconnect frame; the device goes with the last one.
    EXPECT_EQ(server->LinkClo(2, 1), 1);
    EXPECT_EQ(server->LinkClo(2, 2), 1);
    EXPECT_EQ(server->LinkClo(2, 3), 0);
    // Update returns 0 when no device is left that needs a further pass; compare the 1 it returns
    // while a port is open or closing.
    EXPECT_EQ(server->Update(), 0);
    EXPECT_EQ(server->GetLinkCount(), 0u);
    EXPECT_EQ(devices.port[2].destroyed, 1);
    EXPECT_TRUE(devices.port[2].written.empty());
}

TEST_F(ServerFixture, ConnectHandshakeDataAndDisconnect) {
    ASSERT_EQ(Add(2, 1), 1);
    EXPECT_EQ(State(2, 1), LINKL2STATE_OPENED);
    EXPECT_EQ(server->Update(), 1);
    ASSERT_EQ(devices.port[2].written.size(), 1u);
    EXPECT_EQ(devices.port[2].written[0], (Bytes{0x01, 0x01, 0xFE, 0x01, 0x01, 0x01}));
    // The state follows the frame: the link stays OPENED until the port has taken its connect
    // frame, and only then waits for the answer.
    EXPECT_EQ(State(2, 1), LINKL2STATE_CONNECTING);

    devices.port[2].toRead.push_back(Frame(1, CTRL_CONNECT_ACK));
    devices.port[2].toRead.push_back(Frame(5, CTRL_DATA, {9, 9}));  // no link for service 5: dropped
    server->Update();
    EXPECT_EQ(State(2, 1), LINKL2STATE_CONNECTED);
    Pump();
    ASSERT_EQ(client->notes.size(), 1u);
    EXPECT_EQ(client->notes[0].port, 2u);
    EXPECT_EQ(client->notes[0].service, 1u);
    EXPECT_EQ(client->notes[0].code, 1u);
    EXPECT_EQ(client->notes[0].lParam, 0x1234);

    devices.port[2].toRead.push_back(Frame(1, CTRL_DATA, {0xA5, 0x00, 0xD4}));
    server->Update();
    Pump();
    ASSERT_EQ(client->notes.size(), 2u);
    EXPECT_EQ(client->notes[1].code, 3u);

    EXPECT_EQ(server->LinkClo(2, 1), 1);
    // LinkClo sends nothing itself. The link stays in DISCONNECTING until the next pass writes its
    // disconnect frame, and that same pass deletes the link and then the device.
    EXPECT_EQ(State(2, 1), LINKL2STATE_DISCONNECTING);
    server->Update();
    EXPECT_EQ(devices.port[2].written.back(), Frame(1, CTRL_DISCONNECT));
    EXPECT_EQ(server->GetLinkCount(), 0u);
    EXPECT_EQ(devices.port[2].destroyed, 1);
    Pump();
    EXPECT_EQ(client->notes.size(), 2u) << "the client's own DISCONNECT is not answered with a notification";
}

// A client that closes its link and at once opens the pair again: the ended
// link makes room before the next pass, its disconnect frame ahead of the new
// link's connect frame; a link still in use keeps the pair.
TEST_F(ServerFixture, ReopenRightAfterTheCloseTakesThePairAtOnce) {
    // The expected lists are in the order of writing. For a connected link they are connect from
    // the first pass, disconnect from within the second LinkAdd, and connect from the pass after
    // it. A link whose own connect never went out needs no disconnect, which leaves only the new
    // link's connect.
    const Bytes connect = Frame(1, CTRL_CONNECT), disconnect = Frame(1, CTRL_DISCONNECT);
    struct Case {
        const char* name;
        bool sent;       // the connect frame went out
        bool connected;  // the telephone had answered
        bool closed;     // the client's DISCONNECT came
        bool txFull;     // the port takes no frame just now
        int accepted;
        std::vector<Bytes> written;  // after the reopen and one pass
    };
    const Case cases[] = {
        {"connected link closed", true, true, true, false, 1, {connect, disconnect, connect}},
        {"closed before the answer", true, false, true, false, 1, {connect, disconnect, connect}},
        {"closed before its connect went out", false, false, true, false, 1, {connect}},
        {"closed, the port busy", true, true, true, true, 0, {connect}},
        {"link still in use", true, true, false, false, 0, {connect}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the record of the case before. This relies on the previous round having ended
        // with no device on port 2, as created and destroyed would otherwise no longer match.
        devices.port[2] = DeviceLog{};
        ASSERT_EQ(Add(2, 1), 1);
        if (c.sent) server->Update();
        if (c.connected) {
            devices.port[2].toRead.push_back(Frame(1, CTRL_CONNECT_ACK));
            server->Update();
            ASSERT_EQ(State(2, 1), LINKL2STATE_CONNECTED);
        }
        if (c.closed) {
            EXPECT_EQ(server->LinkClo(2, 1), 1);
        }
        // Set only around the second Add: with a full port the disconnect frame cannot leave, so
        // the ended link keeps the pair and the request is refused.
        devices.port[2].txFull = c.txFull;
        EXPECT_EQ(Add(2, 1), c.accepted);
        // One link in either outcome: the new one after a successful reopen, the old one after a
        // refusal.
        EXPECT_EQ(server->GetLinkCount(), 1u);
        devices.port[2].txFull = false;
        if (c.accepted) {
            EXPECT_EQ(State(2, 1), LINKL2STATE_OPENED) << "the new link";
            server->Update();
        }
        EXPECT_EQ(devices.port[2].written, c.written);
        EXPECT_EQ(devices.port[2].created, 1) << "the port stays open for the new link";
        EXPECT_EQ(devices.port[2].destroyed, 0);
        server->LinkClo(2, 1);
        // A link that still has a frame to send needs a pass to go; the limit of three keeps a
        // link that never goes from hanging the test, and the assertion after it reports that.
        for (int i = 0; i < 3 && server->GetLinkCount(); ++i) server->Update();
        ASSERT_EQ(server->GetLinkCount(), 0u);
    }
}

// The ended link made room but the new one cannot open: the port does not stay
// open without a link.
TEST_F(ServerFixture, ReopenThatFailsAfterTheOldLinkWentClosesThePort) {
    ASSERT_EQ(Add(2, 1), 1);
    server->Update();
    EXPECT_EQ(server->LinkClo(2, 1), 1);
    CLinkL2_Tavrix holder(serverWnd.hwnd());  // holds the pair's queue names
    ASSERT_EQ(holder.Open("Tavrix_Link", 1, 1, 2, 1, client->hwnd(), "", 0, nullptr, 120, 32, 1000, "", 0), 0);
    // Two things happen in this call: the ended link is removed to free the pair, then the new
    // link fails on the queue names that holder has taken. With no link left, the device has to go
    // as well.
    EXPECT_EQ(Add(2, 1), 0);
    EXPECT_EQ(server->GetLinkCount(), 0u);
    EXPECT_EQ(devices.port[2].destroyed, 1);
    EXPECT_EQ(server->DevicePresent(2), 0);
}

TEST_F(ServerFixture, FailedPortWriteClosesTheLinkAndTellsTheClient) {
    ASSERT_EQ(Add(3, 1), 1);
    devices.port[3].writeFails = true;
    server->Update();  // the connect frame cannot go out
    Pump();
    ASSERT_EQ(client->notes.size(), 1u);
    EXPECT_EQ(client->notes[0].code, 2u);
    // The client is told in the pass where the write failed, but removal of the link may take
    // further passes, so up to three are allowed.
    for (int i = 0; i < 3 && server->GetLinkCount(); ++i) server->Update();
    EXPECT_EQ(server->GetLinkCount(), 0u);
    EXPECT_EQ(devices.port[3].destroyed, 1);
    Pump();
    EXPECT_EQ(client->notes.size(), 1u) << "told once";
}

TEST_F(ServerFixture, NoTxSpaceKeepsTheFrameForTheNextPass) {
    ASSERT_EQ(Add(2, 1), 1);
    devices.port[2].txFull = true;
    EXPECT_EQ(server->Update(), 1);
    EXPECT_TRUE(devices.port[2].written.empty());
    // No space is not an error: the link keeps its state and its frame, and the client hears
    // nothing. A failed write, by contrast, ends the link.
    EXPECT_EQ(State(2, 1), LINKL2STATE_OPENED);
    if (trace.Active()) {
        EXPECT_TRUE(trace.Has("CServer_Tavrix: Scan() no TxSpace"));
    }
    devices.port[2].txFull = false;
    server->Update();
    EXPECT_EQ(devices.port[2].written.size(), 1u);
}

TEST_F(ServerFixture, WriteDelayBetweenTwoFramesOfOnePort) {
    Make(50);
    ASSERT_EQ(Add(2, 1), 1);
    ASSERT_EQ(Add(2, 2), 1);
    ASSERT_EQ(Add(4, 1), 1);
    server->Update();
    EXPECT_EQ(devices.port[2].written.size(), 2u);
    EXPECT_EQ(devices.port[4].written.size(), 1u);
    if (trace.Active()) {
        const std::string t = trace.Text();
        size_t n = 0;
        // Counts the occurrences by searching on from one past each hit. Three frames go out in
        // the pass, but the first frame to port 2 and the one to port 4 have no earlier frame on
        // their port to keep a distance from.
        for (size_t at = t.find("Update() WAIT FOR LAZY DEVICE"); at != std::string::npos;
             at = t.find("Update() WAIT FOR LAZY DEVICE", at + 1))
            ++n;
        EXPECT_EQ(n, 1u) << "only the second frame to port 2 waits";
    }
}

TEST_F(ServerFixture, DeviceThatCannotOpenLeavesNothingBehind) {
    devices.port[5].openFails = true;
    EXPECT_EQ(Add(5, 1), 0);
    EXPECT_EQ(server->GetLinkCount(), 0u);
    EXPECT_EQ(server->DevicePresent(5), 0);
    if (trace.Active()) {
        EXPECT_TRUE(trace.Has("CServer_Tavrix: LinkAdd() build CFile_IOFrame object open fails!"));
    }
    devices.port[5].openFails = false;
    // Uses the same port and service as the refused call, so it would fail if that call had left a
    // link, a device or a queue.
    EXPECT_EQ(Add(5, 1), 1) << "the refused link's queues are gone";
}

TEST_F(ServerFixture, ShutdownTellsEveryClient) {
    ASSERT_EQ(Add(2, 1), 1);
    ASSERT_EQ(Add(2, 2, 0), 1);  // listening
    ASSERT_EQ(Add(7, 3), 1);
    server->Update();
    devices.port[2].toRead.push_back(Frame(1, CTRL_CONNECT_ACK));
    server->Update();
    Pump();
    // Drops the connect notification of service 1, so that the notes checked below come from the
    // shutdown alone.
    client->notes.clear();

    server.reset();
    Pump();
    std::vector<unsigned> told;
    for (const Note& n : client->notes) {
        EXPECT_EQ(n.code, 2u);
        // Folds port and service into one sortable number, 2 and 1 to 201, because the order in
        // which the clients are told is not part of the check.
        told.push_back(n.port * 100 + n.service);
    }
    std::sort(told.begin(), told.end());
    EXPECT_EQ(told, (std::vector<unsigned>{201, 202, 703}));
    const auto& w = devices.port[2].written;
    EXPECT_NE(std::find(w.begin(), w.end(), Frame(1, CTRL_DISCONNECT)), w.end()) << "the connected link says goodbye";
    EXPECT_EQ(devices.port[2].destroyed, 1);
    EXPECT_EQ(devices.port[7].destroyed, 1);
}

// The links are added in ascending port order, so the expected 12, 2, 5, 20 can only come from the
// server's own order of port kinds. Full ports keep the disconnect frames back; otherwise a device
// could go together with its link and the order would be that of the links.
TEST_F(ServerFixture, ShutdownClosesLeftDevicesUsbThenSerialThenS0) {
    std::vector<unsigned> order;
    for (unsigned port : {2u, 5u, 12u, 20u}) {
        devices.port[port].destroyOrder = &order;
        devices.port[port].port = port;
        ASSERT_EQ(Add(port, 1), 1);
    }
    server->Update();  // the connect frames go out: closing now leaves a disconnect frame to send
    for (unsigned port : {2u, 5u, 12u, 20u}) devices.port[port].txFull = true;  // it never goes, the devices stay
    server.reset();
    EXPECT_EQ(order, (std::vector<unsigned>{12, 2, 5, 20}));
}

TEST_F(ServerFixture, LinksOfAClientThatEndedWithoutClosingAreClosed) {
    // A process that has ended, and a window handle of it.
    const pid_t child = ::fork();
    // _exit ends the child without running the exit handlers or flushing the output buffers it
    // inherited from the test process.
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    // Until it is waited for, an ended child keeps its process id as a zombie. Reaping it makes
    // the id one of a process that no longer exists.
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const uint32_t dead = static_cast<uint32_t>(child);
    const plat::Hwnd goneWnd = plat::makeHwnd(dead, 1);
    const uint32_t self = static_cast<uint32_t>(::getpid());

    enum Wnd { None, Running, Ended };
    struct Case {
        const char* name;
        unsigned service;
        Wnd wnd;         // the link's notification window
        uint32_t owner;  // 0: none known
        bool closed;
    };
    // A known owner decides before the window does: service 5 stays although its window's program
    // has ended, and service 4 is closed without having a window. A link with neither an owner nor
    // a window gives nothing to judge by and stays.
    const Case cases[] = {
        {"window of an ended program", 1, Ended, 0, true},
        {"window of a running program", 2, Running, 0, false},
        {"no window, no owner known", 3, None, 0, false},
        {"no window, owner ended", 4, None, dead, true},
        {"owner runs, its window's program ended", 5, Ended, self, false},
    };
    for (const auto& c : cases) {
        const plat::Hwnd w = c.wnd == Running ? client->hwnd() : c.wnd == Ended ? goneWnd : 0;
        ASSERT_EQ(server->LinkAdd(2, c.service, w, "/usr/bin/k600cf", 1, 1, "", 0), 1);
        if (c.owner) {
            ASSERT_EQ(server->SetLinkOwner(2, c.service, c.owner), 1);
        }
    }
    EXPECT_EQ(server->SetLinkOwner(2, 9, self), 0) << "no such link";
    server->Update();
    // The connect frames went out in the pass before; now every link gets its answer, so that all
    // five are CONNECTED and a close has to go through DISCONNECTING.
    for (const auto& c : cases) devices.port[2].toRead.push_back(Frame(uint8_t(c.service), CTRL_CONNECT_ACK));
    server->Update();

    // Services 1 and 4. The call only marks them as closed; the next Update sends their disconnect
    // frames and leaves three of the five links.
    EXPECT_EQ(server->LinkCloseGone(), 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(State(2, c.service), c.closed ? LINKL2STATE_DISCONNECTING : LINKL2STATE_CONNECTED);
    }
    if (trace.Active()) {
        EXPECT_TRUE(trace.Has("CServer_Tavrix: LinkCloseGone() uiCom:2 uiService:1 client gone, link closed!"));
    }
    server->Update();
    const auto& w = devices.port[2].written;
    EXPECT_NE(std::find(w.begin(), w.end(), Frame(1, CTRL_DISCONNECT)), w.end()) << "the telephone is told";
    EXPECT_NE(std::find(w.begin(), w.end(), Frame(4, CTRL_DISCONNECT)), w.end());
    EXPECT_EQ(server->GetLinkCount(), 3u);
    EXPECT_EQ(server->LinkCloseGone(), 0) << "closed once";
    ASSERT_EQ(Add(2, 4), 1) << "the pair is free again";
    // Service 4 had the ended process as its owner. If that entry outlived the link, the new link
    // on the same pair would be closed here.
    EXPECT_EQ(server->LinkCloseGone(), 0) << "a new link of the pair does not inherit the old owner";
}

TEST_F(ServerFixture, DisconnectEndsOnlyTheLinkOfItsOwner) {
    const uint32_t owner = 4242, other = 4343;
    struct Case {
        const char* name;
        unsigned service;
        uint32_t owner;  // 0: none known
        uint32_t asker;  // 0: not known
        int result;
    };
    // A request is refused only when owner and asker are both known and differ. If either is 0
    // there is nothing to compare and the close goes through.
    const Case cases[] = {
        {"the owner", 1, owner, owner, 1},
        {"another program", 2, owner, other, 0},
        {"asker not known", 3, owner, 0, 1},
        {"owner not known", 4, 0, other, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Add(2, c.service), 1);
        if (c.owner) {
            ASSERT_EQ(server->SetLinkOwner(2, c.service, c.owner), 1);
        }
        EXPECT_EQ(server->LinkClo(2, c.service, c.asker), c.result);
        // No Update has run, so the links are merely OPENED and a close takes them straight to
        // IDLE, with no disconnect frame to wait for.
        EXPECT_EQ(State(2, c.service), c.result ? LINKL2STATE_IDLE : LINKL2STATE_OPENED);
    }
    if (trace.Active()) {
        EXPECT_TRUE(trace.Has("LinkClo() uiCom/uiService pair held by another client (4242, not 4343)!"));
    }
}

TEST(ServerDevices, PortsWithoutADeviceAreRefused) {
    plat::testing::TempSession session;
    App();
    // No factory is passed, so the server makes its own devices. The ports tried below are the
    // first and last USB port and the S0 port.
    CServer_Tavrix server(0, 120, 32, 4, 1000, 0, 57600, 1, 1, 1);
    // No USB device is served in this session, and the S0 port has no class here.
    for (unsigned port : {10u, 19u, 20u}) {
        SCOPED_TRACE(port);
        EXPECT_EQ(server.LinkAdd(port, 1, 0, "", 0, 1, "", 0), 0);
    }
    EXPECT_EQ(server.GetLinkCount(), 0u);
}

namespace {
int Count(const std::vector<Note>& notes, unsigned port, unsigned service, unsigned code) {
    return static_cast<int>(std::count_if(notes.begin(), notes.end(), [&](const Note& n) {
        return n.port == port && n.service == service && n.code == code;
    }));
}
}  // namespace

TEST_F(ServerFixture, DeviceThatWentEndsItsLinksInTheNextPass) {
    ASSERT_EQ(Add(2, 1), 1);
    ASSERT_EQ(Add(2, 2), 1);
    server->Update();
    devices.port[2].toRead = {Frame(1, CTRL_CONNECT_ACK), Frame(2, CTRL_CONNECT_ACK)};
    server->Update();
    ASSERT_EQ(State(2, 1), LINKL2STATE_CONNECTED);
    ASSERT_EQ(State(2, 2), LINKL2STATE_CONNECTED);

    // Names the first device made for the port. A single pass then has to notify both clients,
    // delete both links and destroy the device.
    devices.port[2].goneDevice = 1;
    devices.port[2].writeFails = true;  // nothing gets through any more
    server->Update();
    Pump();
    EXPECT_EQ(Count(client->notes, 2, 1, TVXNOTIFY_DISCONNECT), 1);
    EXPECT_EQ(Count(client->notes, 2, 2, TVXNOTIFY_DISCONNECT), 1);
    EXPECT_EQ(server->GetLinkCount(), 0u);
    EXPECT_EQ(devices.port[2].destroyed, 1);
}

TEST_F(ServerFixture, NewLinkOnAPortWhoseDeviceWentOpensItAnewAtOnce) {
    ASSERT_EQ(Add(2, 1), 1);
    server->Update();
    devices.port[2].toRead = {Frame(1, CTRL_CONNECT_ACK)};
    server->Update();
    ASSERT_EQ(State(2, 1), LINKL2STATE_CONNECTED);

    devices.port[2].goneDevice = 1;  // gone before any pass noticed it
    // LinkAdd itself looks whether the device is still there. It ends the old link, destroys
    // device 1 and makes device 2, which goneDevice 1 does not affect, all before the next Update.
    ASSERT_EQ(Add(2, 3), 1);
    EXPECT_EQ(devices.port[2].created, 2);
    EXPECT_EQ(devices.port[2].destroyed, 1);
    EXPECT_EQ(State(2, 1), -1) << "the old link went with its device";
    EXPECT_EQ(server->GetLinkCount(), 1u);
    Pump();
    EXPECT_EQ(Count(client->notes, 2, 1, TVXNOTIFY_DISCONNECT), 1);
    server->Update();
    EXPECT_EQ(devices.port[2].written.back(), Frame(3, CTRL_CONNECT));
}

TEST_F(ServerFixture, HungUpSerialLineEndsItsLinkAndTheNextTelephoneGetsThePort) {
    plat::testing::TestPty pty;
    ASSERT_TRUE(plat::setSerialDevicePath(3, pty.slave()));
    // Built without the fake factory, so port 3 is a real serial device on the pseudo terminal.
    // The path has to be set before the link is added, because that is when the port is opened.
    server = std::make_unique<CServer_Tavrix>(serverWnd.hwnd(), 120, 32, 4, 1000, 0, 57600, 1, 0, 0);
    int fd = -1;
    ASSERT_EQ(Add(3, 1), 1);
    // fd keeps its -1 if the server offers no descriptor, which the next check would show.
    server->WaitSet([&](int f, bool) { fd = f; });
    EXPECT_GE(fd, 0) << "the port's descriptor is waited on";
    server->Update();
    // The six bytes of the connect frame grow to at least eight once they are encoded for the
    // line.
    EXPECT_EQ(pty.Read(8).size(), 8u);  // the connect frame
    const Bytes ack = Frame(1, CTRL_CONNECT_ACK);
    // StuffedSize gives the room to reserve; the line is then cut to the length FrameEncode really
    // used.
    Bytes line(StuffedSize(ack.size()));
    line.resize(FrameEncode(ack.data(), ack.size(), line.data()));
    pty.Write(line);
    // The bytes travel through the terminal in their own time, so the passes are repeated with 1
    // ms pauses, up to 5000 times, instead of expecting the answer in the first.
    for (int i = 0; i < 5000 && State(3, 1) != LINKL2STATE_CONNECTED; ++i) {
        server->Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(State(3, 1), LINKL2STATE_CONNECTED);

    pty.HangUp();  // the telephone went, the link idle
    server->Update();
    // The hang-up takes two passes: this one notices it, the next ends the link and tells the
    // client. Without the request for another pass an idle server would have nothing to wake it.
    EXPECT_EQ(server->PassMoved(), 1) << "the pass that found the hang-up asks for the next";
    server->Update();
    Pump();
    EXPECT_EQ(Count(client->notes, 3, 1, TVXNOTIFY_DISCONNECT), 1);
    EXPECT_EQ(server->GetLinkCount(), 0u);

    plat::testing::TestPty next;
    ASSERT_TRUE(plat::setSerialDevicePath(3, next.slave()));
    EXPECT_EQ(Add(3, 1), 1);
    server->Update();
    EXPECT_EQ(next.Read(8).size(), 8u);
}

// A port whose last link went closes once its last frames have left; a link
// that comes for the port meanwhile takes the open device over (an S0 call to
// another number is not taken over but dialled anew).
TEST_F(ServerFixture, NewLinkTakesOverAPortThatIsClosing) {
    struct Case {
        const char* name;
        unsigned port;
        const char* param;  // the new link's dial parameter
        int created;        // devices the port had in all
        int destroyed;
    };
    const Case cases[] = {
        {"serial port", 2, "", 1, 0},
        {"USB port", 12, "", 1, 0},
        {"S0 call, same number", 20, "", 1, 0},
        {"S0 call, another number", 20, "0815", 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Port 20 occurs in two cases, so its counts must start anew; the previous round has
        // destroyed its device by then.
        devices.port[c.port] = DeviceLog{};
        DeviceLog& log = devices.port[c.port];
        ASSERT_EQ(Add(c.port, 1), 1);
        server->Update();
        log.toRead.push_back(Frame(1, CTRL_CONNECT_ACK));
        server->Update();
        ASSERT_EQ(State(c.port, 1), LINKL2STATE_CONNECTED);

        log.drained = false;  // the disconnect frame is still on its way
        EXPECT_EQ(server->LinkClo(c.port, 1), 1);
        EXPECT_EQ(server->Update(), 1) << "a port with a device keeps the server busy";
        EXPECT_EQ(log.written.back(), Frame(1, CTRL_DISCONNECT));
        EXPECT_EQ(server->GetLinkCount(), 0u);
        EXPECT_EQ(server->DeviceClosing(c.port), 1);
        EXPECT_GE(server->NextPassDueMs(), 0) << "a pass comes without a descriptor waking it";
        EXPECT_EQ(log.destroyed, 0);

        ASSERT_EQ(server->LinkAdd(c.port, 1, client->hwnd(), "/usr/bin/k600cf", 0x1234, 1, c.param, 0), 1);
        EXPECT_EQ(server->DeviceClosing(c.port), 0);
        // -1 means that no pass is due by time. The taken-over port is an ordinary open port again
        // and its closing delay no longer runs.
        EXPECT_EQ(server->NextPassDueMs(), -1);
        // For the other number the closing device is destroyed at once, although its output has
        // not drained, and a second one is made: created 2, destroyed 1. In the other cases the
        // one device lives on.
        EXPECT_EQ(log.created, c.created);
        EXPECT_EQ(log.destroyed, c.destroyed);
        server->Update();
        EXPECT_EQ(log.written.back(), Frame(1, CTRL_CONNECT)) << "the new link's connect frame";
        if (trace.Active() && c.created == 1) {
            EXPECT_TRUE(trace.Has("CServer_Tavrix: LinkAdd() device still closing, taken over."));
        }

        // Its end: the port closes once the output has left.
        EXPECT_EQ(server->LinkClo(c.port, 1), 1);
        server->Update();
        // drained is still false, so the link is gone but its device must remain, until the next
        // pass finds the output sent.
        EXPECT_EQ(log.destroyed, c.destroyed);
        log.drained = true;
        server->Update();
        EXPECT_EQ(log.destroyed, c.destroyed + 1);
        EXPECT_EQ(server->DevicePresent(c.port), 0);
        EXPECT_EQ(server->DeviceClosing(c.port), 0);
        EXPECT_EQ(server->Update(), 0);
    }
}

// The passes go on serving every other port while one port waits to close;
// the closing port goes by itself once its delay is over, also when it never
// tells that its output has left.
TEST_F(ServerFixture, OtherPortsAreServedWhileAPortCloses) {
    ASSERT_EQ(Add(2, 1), 1);
    ASSERT_EQ(Add(3, 1), 1);
    server->Update();
    devices.port[2].toRead.push_back(Frame(1, CTRL_CONNECT_ACK));
    devices.port[3].toRead.push_back(Frame(1, CTRL_CONNECT_ACK));
    server->Update();
    ASSERT_EQ(State(3, 1), LINKL2STATE_CONNECTED);
    Pump();
    client->notes.clear();

    // Stays false to the end of the test, so only the closing delay can end port 2.
    devices.port[2].drained = false;
    EXPECT_EQ(server->LinkClo(2, 1), 1);
    devices.port[3].toRead.push_back(Frame(1, CTRL_DATA, {1, 2, 3}));
    server->Update();
    EXPECT_EQ(devices.port[2].destroyed, 0) << "port 2 is still closing";
    Pump();
    EXPECT_EQ(Count(client->notes, 3, 1, TVXNOTIFY_DATA), 1) << "port 3 is served meanwhile";
    ASSERT_EQ(Add(4, 1), 1) << "and a request for another port is answered";
    server->Update();
    EXPECT_EQ(devices.port[4].written.back(), Frame(1, CTRL_CONNECT));

    for (int i = 0; i < 5000 && devices.port[2].destroyed == 0; ++i) {
        // Sleeps as long as the server says, but at least 1 ms, which also covers a due time of 0
        // and the -1 for none.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::max(server->NextPassDueMs(), 1)));
        server->Update();
    }
    EXPECT_EQ(devices.port[2].destroyed, 1) << "its delay is over";
    EXPECT_EQ(server->NextPassDueMs(), -1);
    EXPECT_EQ(devices.port[3].destroyed, 0);
}

// A closing port whose device goes meanwhile is not taken over: the next link
// opens the port anew.
TEST_F(ServerFixture, ClosingPortWhoseDeviceWentIsOpenedAnew) {
    ASSERT_EQ(Add(2, 1), 1);
    server->Update();
    devices.port[2].drained = false;
    EXPECT_EQ(server->LinkClo(2, 1), 1);
    server->Update();
    ASSERT_EQ(server->DeviceClosing(2), 1);
    devices.port[2].goneDevice = 1;
    // The device is both closing and gone here. Being gone wins: it is destroyed and a second one
    // made, where a closing device still present would have been taken over.
    ASSERT_EQ(Add(2, 1), 1);
    EXPECT_EQ(devices.port[2].created, 2);
    EXPECT_EQ(devices.port[2].destroyed, 1);
}
