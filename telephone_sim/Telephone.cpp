#include "Telephone.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <sstream>

#include "LinkL2Frame.h"
#include "SimClock.h"

namespace tsim {

// A handler's view of the telephone: it binds one service number, so a handler sends and
// disconnects on its own service without naming it.
class Telephone::Channel : public ServiceChannel {
public:
    Channel(Telephone& t, uint8_t s) : m_t(t), m_s(s) {}
    uint8_t Service() const override { return m_s; }
    bool Send(const uint8_t* data, size_t len) override { return m_t.SendData(m_s, data, len); }
    void Disconnect() override { m_t.Disconnect(m_s); }

private:
    Telephone& m_t;
    uint8_t m_s;
};

// Writes *f only on success, so a refused text leaves the caller's fault as it was.
bool ParseFault(const std::string& text, Fault* f) {
    std::istringstream in(text);
    std::string kind;
    in >> kind;
    Fault out;
    int n;
    if (kind == "drop-tx" || kind == "drop-rx") {
        out.kind = kind == "drop-tx" ? Fault::DropTx : Fault::DropRx;
        // The number is optional; without one the count stays 1.
        if (in >> n) out.count = n;
    } else if (kind == "corrupt-byte") {
        out.kind = Fault::CorruptByte;
    } else if (kind == "corrupt-checksum") {
        out.kind = Fault::CorruptChecksum;
    } else if (kind == "silent" || kind == "late") {
        out.kind = kind == "silent" ? Fault::Silent : Fault::Late;
        if (!(in >> n)) return false;
        out.ms = n;
    } else if (kind == "split") {
        out.kind = Fault::Split;
        out.count = 3;
        out.ms = 20;
        // After a failed read the stream stays failed, so "split x 50" keeps both defaults, 3
        // parts and 20 ms.
        if (in >> n) out.count = n;
        if (in >> n) out.ms = n;
    } else if (kind == "garbage") {
        out.kind = Fault::Garbage;
        unsigned v;
        while (in >> std::hex >> v) out.bytes.push_back(static_cast<uint8_t>(v));
        // Noise without BEG or ESC, so that the frame after it survives.
        if (out.bytes.empty()) out.bytes = {0x00, 0xFF, 0xD4, 0x0D, 0x11, 0x13, 0x55, 0xD4};
    } else {
        return false;
    }
    // Refuses "drop-tx 0" and "late -5", while "silent 0" passes.
    if (out.count < 1 || out.ms < 0) return false;
    *f = out;
    return true;
}

Telephone::Telephone(SimTransport& transport, SimLog& log) : m_transport(transport), m_log(log) {
    // Made once for every slot, so Ch() never returns a null channel and a handler may keep its
    // reference for as long as the telephone lives.
    for (uint8_t s = 0; s < 16; ++s) m_channel[s] = std::make_unique<Channel>(*this, s);
}

Telephone::~Telephone() = default;

void Telephone::SetHandler(uint8_t service, std::unique_ptr<ServiceHandler> handler) {
    // Replacing a handler destroys the old one, so this must not be called for a service from
    // inside that service's own callback. A link already connected gets no OnConnect for the new
    // handler.
    if (service >= 1 && service <= 15) m_handler[service] = std::move(handler);
}

void Telephone::EchoAll() {
    for (uint8_t s = 1; s <= 15; ++s) SetHandler(s, std::make_unique<EchoHandler>());
}

Telephone::LinkState Telephone::State(uint8_t service) const {
    return service < 16 ? m_state[service] : LinkState::Idle;
}

Telephone::Channel& Telephone::Ch(uint8_t service) {
    return *m_channel[service];
}

void Telephone::Connect(uint8_t service) {
    if (service < 1 || service > 15) return;
    // A connected link keeps its state although the request is sent again; otherwise the link
    // waits in Calling until OnFrame sees the confirm.
    if (m_state[service] != LinkState::Connected) m_state[service] = LinkState::Calling;
    SendCtrl(service, CTRL_CONNECT);
}

void Telephone::Disconnect(uint8_t service) {
    if (service < 1 || service > 15) return;
    const bool was = m_state[service] == LinkState::Connected;
    // Idle before the callback, so a handler that sends from OnDisconnect gets false, and one that
    // disconnects again is not called a second time.
    m_state[service] = LinkState::Idle;
    SendCtrl(service, CTRL_DISCONNECT);
    if (was && m_handler[service]) m_handler[service]->OnDisconnect(Ch(service));
}

bool Telephone::SendData(uint8_t service, const uint8_t* data, size_t len) {
    if (service < 1 || service > 15 || m_state[service] != LinkState::Connected || !data || len == 0) return false;
    SendCtrl(service, CTRL_DATA, data, len);
    return true;
}

// Receive faults take effect at once through m_dropRx and m_silentUntil; the others wait in
// m_txFaults for Emit. Drop counts add up, while a new silence replaces the end of the previous
// one, even with an earlier time.
void Telephone::Inject(const Fault& f) {
    switch (f.kind) {
        case Fault::DropRx:
            m_dropRx += f.count;
            m_log.Line("FAULT drop the next " + std::to_string(f.count) + " frame(s) received");
            break;
        case Fault::Silent:
            m_silentUntil = NowUs() + f.ms * 1000LL;
            m_log.Line("FAULT silent for " + std::to_string(f.ms) + " ms");
            break;
        default:
            m_txFaults.push_back(f);
            m_log.Line("FAULT armed for the next frame sent (kind " + std::to_string(f.kind) + ")");
            break;
    }
}

void Telephone::ClearFaults() {
    m_txFaults.clear();
    m_dropRx = 0;
    m_silentUntil = 0;
    m_log.Line("FAULT cleared");
}

void Telephone::SendCtrl(uint8_t service, uint8_t ctrl, const uint8_t* data, size_t len) {
    std::vector<uint8_t> frame(L2_OVERHEAD + len);
    frame.resize(L2FrameBuild(frame.data(), frame.size(), service, ctrl, data, len));
    // A frame that could not be built has length 0 and is not sent.
    if (!frame.empty()) Emit(std::move(frame));
}

void Telephone::Emit(std::vector<uint8_t> frame) {
    LineExtras extras;
    int64_t delayUs = 0;
    std::string note;
    // Every armed fault of one kind applies to this frame once; drop wins.
    bool drop = false;
    // Collects the faults left for later frames. Two armed "corrupt-byte" faults hit two frames in
    // turn; "drop-tx 2" is kept with count 1 after the first frame and is gone after the second.
    std::deque<Fault> keep;
    // Indexed by kind, so Garbage must stay the last value of the enum.
    std::array<bool, Fault::Garbage + 1> used{};
    for (Fault& f : m_txFaults) {
        if (used[f.kind]) {
            keep.push_back(f);
            continue;
        }
        used[f.kind] = true;
        switch (f.kind) {
            case Fault::DropTx:
                drop = true;
                if (--f.count > 0) keep.push_back(f);
                break;
            case Fault::CorruptByte:
                // Changes the first data byte, or the control byte when the frame carries no data.
                // The checksum is not computed again, which is what makes the frame fail at the
                // other end.
                frame[frame.size() > L2_OVERHEAD ? L2_HEADER : 3] ^= 0x5A;
                note += " corrupt byte";
                break;
            case Fault::CorruptChecksum:
                frame.back() ^= 0xFF;
                note += " corrupt checksum";
                break;
            case Fault::Late:
                delayUs = f.ms * 1000LL;
                note += " late " + std::to_string(f.ms) + " ms";
                break;
            case Fault::Split:
                extras.pieces = f.count;
                extras.pauseMs = f.ms;
                note += " split in " + std::to_string(f.count);
                break;
            case Fault::Garbage:
                extras.garbageBefore = f.bytes;
                note += " garbage before";
                break;
            default:
                break;
        }
    }
    m_txFaults.swap(keep);
    // Other faults taken for this frame are used up as well, though nothing of it goes out.
    if (drop) {
        ++m_count.txDropped;
        m_log.Frame("TX", frame.data(), frame.size(), "dropped");
        return;
    }
    if (!note.empty()) note.erase(0, 1);
    ++m_count.txFrames;
    const int64_t now = NowUs();
    if (delayUs || !m_delayed.empty()) {
        // Later frames keep their order behind a late one.
        const int64_t due = std::max(now + delayUs, m_delayed.empty() ? 0 : m_delayed.back().dueUs);
        m_log.Frame("TX", frame.data(), frame.size(), note.empty() ? "queued" : note);
        m_delayed.push_back({due, std::move(frame), extras});
        return;
    }
    m_log.Frame("TX", frame.data(), frame.size(), note);
    m_transport.SendFrame(frame.data(), frame.size(), extras);
}

void Telephone::FlushDelayed(int64_t now) {
    while (!m_delayed.empty() && m_delayed.front().dueUs <= now) {
        Delayed& d = m_delayed.front();
        // Logged a second time to show the real sending time; the frame was counted when it was
        // queued.
        m_log.Frame("TX", d.frame.data(), d.frame.size(), "sent now");
        m_transport.SendFrame(d.frame.data(), d.frame.size(), d.extras);
        m_delayed.pop_front();
    }
}

void Telephone::OnLineEvent(const std::string& what, const uint8_t* data, size_t len) {
    ++m_count.rxBad;
    m_log.Line("RX " + what + ":", data, len);
}

void Telephone::OnLineDown() {
    for (uint8_t s = 1; s <= 15; ++s) {
        if (m_state[s] == LinkState::Idle) continue;
        // A link still in Calling ends without OnDisconnect, as its handler was never told of a
        // connection. No DISCONNECT is sent, because there is no line to carry it.
        const bool was = m_state[s] == LinkState::Connected;
        m_state[s] = LinkState::Idle;
        m_log.Line("link of service " + std::to_string(s) + " ended with the line");
        if (was && m_handler[s]) m_handler[s]->OnDisconnect(Ch(s));
    }
}

void Telephone::OnFrame(const uint8_t* frame, size_t len) {
    ++m_count.rxFrames;
    if (m_dropRx > 0 || NowUs() < m_silentUntil) {
        // Comes before the frame check, so damaged frames use up the drop count too, as do frames
        // ignored during a silence.
        if (m_dropRx > 0) --m_dropRx;
        ++m_count.rxIgnored;
        m_log.Frame("RX", frame, len, "ignored by fault");
        return;
    }
    uint8_t ctrl = 0;
    // Indexed by the L2Check value, so the texts must keep the order of that enum.
    static const char* const why[] = {"", "too small", "bad PROT", "bad CTRL", "bad checksum"};
    const L2Check check = L2FrameCheck(frame, len, &ctrl);
    if (check != L2Check::Ok) {
        ++m_count.rxBad;
        m_log.Frame("RX", frame, len, std::string("dropped, ") + why[static_cast<int>(check)]);
        return;
    }
    const uint8_t s = L2FrameService(frame, len);
    if (s < 1 || s > 15) {
        ++m_count.rxBad;
        m_log.Frame("RX", frame, len, "dropped, bad SERV/SERVI");
        return;
    }
    m_log.Frame("RX", frame, len);
    ServiceHandler* h = m_handler[s].get();
    switch (ctrl) {
        case CTRL_CONNECT: {
            // Also a collision with our own request: confirm it.
            const bool again = m_state[s] == LinkState::Connected;
            // The confirm goes first, so that whatever the handler sends from OnConnect follows it
            // on the line.
            SendCtrl(s, CTRL_CONNECT_ACK);
            // A connect request on a live link is a restart by the other side: the handler sees
            // the old link end before the new one begins.
            if (again && h) h->OnDisconnect(Ch(s));
            m_state[s] = LinkState::Connected;
            if (h) h->OnConnect(Ch(s));
            break;
        }
        case CTRL_CONNECT_ACK:
            // A confirm that nobody waits for is ignored, so OnConnect is not repeated.
            if (m_state[s] == LinkState::Calling) {
                m_state[s] = LinkState::Connected;
                if (h) h->OnConnect(Ch(s));
            }
            break;
        case CTRL_DISCONNECT:
            if (m_state[s] != LinkState::Idle) {
                const bool was = m_state[s] == LinkState::Connected;
                m_state[s] = LinkState::Idle;
                if (was && h) h->OnDisconnect(Ch(s));
            }
            break;
        case CTRL_DATA:
            if (m_state[s] != LinkState::Connected) {
                ++m_count.rxIgnored;
                m_log.Line("RX data for a service that is not connected, dropped");
            } else if (h) {
                h->OnData(Ch(s), frame + L2_HEADER, len - L2_OVERHEAD);
            }
            break;
    }
}

bool Telephone::Busy() const {
    return !m_delayed.empty() || m_transport.Sending();
}

short Telephone::RunOnce(int maxWaitMs, int extraFd) {
    // Microseconds, so that the line is paced to the byte, not to the millisecond.
    int64_t wait = maxWaitMs < 0 ? -1 : maxWaitMs * 1000LL;
    const int64_t due = m_transport.DueInUs();
    // The shortest limit wins and -1 means none: a 50 ms maximum, a transport due in 174 µs and a
    // late frame due in 3 ms give a wait of 174 µs.
    if (due >= 0 && (wait < 0 || due < wait)) wait = due;
    if (!m_delayed.empty()) {
        const int64_t d = std::max<int64_t>(0, m_delayed.front().dueUs - NowUs());
        if (wait < 0 || d < wait) wait = d;
    }
    pollfd fds[2] = {{m_transport.PollFd(), m_transport.PollEvents(), 0}, {extraFd, POLLIN, 0}};
    const nfds_t nfds = extraFd >= 0 ? 2 : 1;
    // ppoll skips a negative descriptor, so the call is then only a wait, or watches extraFd
    // alone.
    if (fds[0].fd < 0) fds[0].events = 0;
    timespec ts{static_cast<time_t>(wait / 1000000), static_cast<long>(wait % 1000000) * 1000};
    ::ppoll(fds, nfds, wait < 0 ? nullptr : &ts, nullptr);
    // Before Service, so that a late frame due now can leave in the same pass. Service also runs
    // after a plain timeout, because a paced line has bytes due without any event.
    FlushDelayed(NowUs());
    m_transport.Service(fds[0].revents, *this);
    return extraFd >= 0 ? fds[1].revents : 0;
}

}  // namespace tsim
