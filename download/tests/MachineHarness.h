// A download panel without a window for the state machine's tests: a fake
// clock that fires the panel's timers, a connection whose far end is the test
// (or a telephone model), and a view that records what the panel would show.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "CLogFile.h"
#include "ConnectionMessages.h"
#include "DownloadMachine.h"
#include "DwlData.h"
#include "DwlMessages.h"
#include "DwlStrings.h"
#include "FirmwareHex.h"
#include "TempSession.h"

namespace dwl_test {

using Bytes = std::vector<uint8_t>;

inline Bytes B(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

// A connection that does nothing by itself: tests queue incoming blocks in rx and read what went
// out from sent. The other members count or record the calls.
class FakeLink : public DownloadConnection {
public:
    explicit FakeLink(int type) : type_(type) {}
    int Type() const override { return type_; }
    int OpenConnection(int port, int service) override {
        opens.push_back({port, service});
        // Set openResult to 0 before the open to play a port that cannot be opened.
        open = openResult;
        return open;
    }
    void CloseConnection() override {
        ++closes;
        open = 0;
    }
    // Hands out one block per call, cut to the smallest of its length, n and the buffer. The block
    // is already off the queue, so the cut part is lost: 10 bytes read with n = 4 give 4, and the
    // other 6 never come. A negative n counts as 0, since the cast would turn it into a huge size.
    int ReadData(int n) override {
        if (rx.empty()) return 0;
        const Bytes b = rx.front();
        rx.pop_front();
        const size_t len = std::min<size_t>({b.size(), static_cast<size_t>(std::max(n, 0)), sizeof buf});
        std::copy(b.begin(), b.begin() + static_cast<long>(len), buf);
        return static_cast<int>(len);
    }
    const uint8_t* Buffer() const override { return buf; }
    int Send(const uint8_t* data, unsigned len) override {
        sent.emplace_back(data, data + len);
        // The block is recorded before it is passed on, so a reply that arrives during the
        // callback already finds it in sent. The reference points into sent and holds only until
        // the next Send.
        if (toPhone) toPhone(sent.back());
        return static_cast<int>(len);
    }
    void HangUp() override { ++hangUps; }
    // Only the ISDN type reports a caller; the other types give an empty string.
    std::string GetCallInfo() override { return type_ == CONNECTION_S0 ? caller : std::string(); }

    int type_;
    int open = 0;
    int openResult = 1;
    int closes = 0;
    int hangUps = 0;
    std::string caller = "4711";
    std::vector<std::pair<int, int>> opens;
    std::vector<Bytes> sent;
    std::deque<Bytes> rx;
    std::function<void(const Bytes&)> toPhone;
    uint8_t buf[kConnectionBufferSize] = {};
};

class FakeView : public DownloadPanelView {
public:
    // Stores the absolute due time, so setting a running id again restarts it. With now at 100 and
    // ms 50 it is due at 150. Nothing fires until MachineFixture::Advance moves the clock.
    void SetTimer(unsigned id, unsigned ms) override { timers[id] = {now + ms, ms}; }
    void KillTimer(unsigned id) override { timers.erase(id); }
    void EnableStart(bool e) override { startEnabled = e; }
    void SetStartText(const std::string& t) override { startText = t; }
    void SetProgress(int lo, int hi, int pos) override {
        lower = lo;
        upper = hi;
        position = pos;
    }
    void ShowFields(const std::string& f, const std::string& t) override {
        file = f;
        telephone = t;
    }
    void SetChecksum(int row, int column, unsigned value) override { checksums[{row, column}] = value; }
    void AddNak() override { ++naks; }
    void AddTimeout() override { ++timeouts; }
    // The box is recorded first and onBox runs before the answer is picked, so the callback can
    // look at the box and still queue its answer. With no answer queued the reply is IDYES.
    int MessageBox(const std::string& text, unsigned style) override {
        boxes.push_back({text, style});
        if (onBox) onBox();
        if (answers.empty()) return IDYES;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    void SelectPort() override {
        ++portChoices;
        if (onSelectPort) onSelectPort();
    }
    bool Runs(unsigned id) const { return timers.count(id) != 0; }

    struct Timer {
        uint64_t due;
        unsigned period;
    };
    struct Box {
        std::string text;
        unsigned style;
    };
    uint64_t now = 0;
    std::map<unsigned, Timer> timers;
    bool startEnabled = false;
    std::string startText, file, telephone;
    int lower = 0, upper = 100, position = 0;
    std::map<std::pair<int, int>, unsigned> checksums;
    int naks = 0, timeouts = 0, portChoices = 0;
    std::vector<Box> boxes;
    std::deque<int> answers;
    std::function<void()> onBox, onSelectPort;
};

// The telephone's version block as it answers the version request.
inline Bytes PhoneBlock(uint8_t type, uint8_t oem, const std::string& version, std::array<uint8_t, 4> db = {0, 0, 0, 1},
                        const std::string& oemString = "Tischtelefon") {
    CVersionInfo v = fwhex::SampleVersion(type, oem, version, db);
    // SampleVersion leaves the serial number and this text empty; a telephone's block carries
    // both.
    v.SerialNo = "123456789";
    v.OemString = oemString;
    // The buffer starts at the largest size and is then cut to the length Build returns.
    Bytes out(CVersionInfo::MAX_BLOCK + 2);
    out.resize(static_cast<size_t>(v.Build(out)));
    return out;
}

// A firmware of banks 0 .. count-1 (last used byte of the later banks at lastUsed).
inline std::unique_ptr<dwl::CData> Firmware(int count, const std::string& version = "V3.00", int lastUsed = 32767,
                                            const std::string& name = "K600") {
    // The fixed seed gives the same bytes, and so the same checksums, in every run.
    fwhex::Image image = fwhex::Sample(count, fwhex::SampleVersion(0, 0, version), 7, lastUsed);
    image.name = name;
    const std::string hex = fwhex::ToHex(image);
    auto data = std::make_unique<dwl::CData>();
    // The image goes through the HEX text and the real reader, so the tests work on data as it
    // comes from a file. An EXPECT is used because ASSERT macros cannot stand in a function that
    // returns a value.
    EXPECT_EQ(data->LoadImage(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(hex.data()), hex.size())), 1);
    return data;
}

class MachineFixture : public ::testing::Test {
protected:
    plat::testing::TempSession session;
    DownloadSwitches sw;
    FakeView view;
    CLogFile log{session.root().string(), [] { return std::time_t(1003932309); }};
    // The machine gets only a raw pointer to the link. The link is declared before m so that it is
    // destroyed after it.
    std::unique_ptr<FakeLink> link = std::make_unique<FakeLink>(CONNECTION_V24);
    std::unique_ptr<DownloadMachine> m;
    std::unique_ptr<dwl::CData> fw;

    // Not done in SetUp, so that a test can first change sw or replace link. The other helpers
    // need m and may run only after this.
    void Make(int port = 1, uint8_t index = 1) {
        m = std::make_unique<DownloadMachine>(view, sw, log, index);
        m->SetPort(port);
        m->SetConnection(link.get());
    }
    void Load(std::unique_ptr<dwl::CData> data) {
        // The fixture keeps the data because the machine is given a plain pointer to it.
        fw = std::move(data);
        m->SetFirmware(fw.get());
        m->OnApplicationNotify(DL_DATA_READY, 0);
    }
    // The telephone's block arrives.
    void Deliver(const Bytes& b) {
        // The block is queued before the notification, so a read made while handling it finds the
        // data.
        link->rx.push_back(b);
        m->OnApplicationNotify(DL_DATA, 0);
    }
    void Deliver(std::string_view s) { Deliver(B(s)); }
    // Runs the fake clock; due timers fire in order.
    void Advance(uint64_t ms) {
        const uint64_t end = view.now + ms;
        for (;;) {
            unsigned id = 0;
            // Starting one past the end lets a timer due exactly at the end still fire, but none
            // after it. On a tie the lowest id wins, as the map is sorted and the comparison is
            // strict.
            uint64_t due = end + 1;
            for (const auto& [tid, t] : view.timers)
                if (t.due < due) {
                    due = t.due;
                    id = tid;
                }
            // An id of 0 means that no timer is due, so a timer with id 0 would never fire here.
            if (id == 0 || due > end) break;
            view.now = due;
            // The next due time is set before the handler runs, because the handler may kill or
            // restart its timer. Done afterwards, this would bring a killed timer back. A timer of
            // 100 set at 0 fires at 100 and 200 during Advance(250) and is next due at 300.
            view.timers[id].due += view.timers[id].period;
            m->OnTimer(id);
        }
        view.now = end;
    }
    const Bytes& Last() const { return link->sent.back(); }
    // Start, poll and the telephone's identity: the download request goes out.
    void StartToRequest(const Bytes& phone = PhoneBlock(0, 0, "V2.10")) {
        m->OnStart();
        m->OnApplicationNotify(DL_CONNECT, 0);
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(Last(), B(dwl_vocab::DWL_VERSION_REQ));
        Deliver(phone);
    }
    // On to the data phase: CONF, two erase steps, GO.
    void StartToData() {
        StartToRequest();
        // This check also stops the sequence when StartToRequest gave up early. The four answers
        // below must come in this order; the second byte of the erase steps counts down from 2 to
        // 1.
        ASSERT_EQ(m->m_nDwlState, DWL_ST_CONF);
        Deliver("\x02");
        Deliver(Bytes{0x11, 0x02});
        Deliver(Bytes{0x11, 0x01});
        Deliver("\x03");
    }
    // A missing box gives an empty text, so a comparison fails instead of reading past the end.
    std::string BoxText(size_t i = 0) const { return i < view.boxes.size() ? view.boxes[i].text : std::string(); }
};

}  // namespace dwl_test
