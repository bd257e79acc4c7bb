#include "CServer_Tavrix.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <new>
#include <thread>

#include "CLinkL2_Tavrix.h"
#include "Trace.h"
#include "Window.h"

namespace {

constexpr const char* kTag = "CServer_Tavrix";
// How long a port that lost its last link stays open at most for its last
// frames, and how often meanwhile the pass asks whether they have left.
constexpr int kCloseDelayMs = 100;
constexpr int kDrainPollMs = 2;
constexpr unsigned kShutdownPassMs = 5;

void Trace(const char* text) {
    TraceLine(kTag, text);
}

void WaitMs(unsigned ms) {  // the write delay and the shutdown wait only
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

const char* DeviceClassName(PortKind kind) {
    switch (kind) {
        case PortKind::Serial:
            return "CFile_IOFrame";
        case PortKind::Usb:
            return "CFile_IOUSB";
        case PortKind::S0:
            return "CFile_IO_S0";
        case PortKind::None:
            break;
    }
    return "";
}

}  // namespace

// m_uiScanSize must equal the allocated size of m_pScanBuf, because the read calls take it as the
// buffer's capacity: a MaxDataLen of 128 gives 134 bytes for both. The factory is held by plain
// pointer and used at each device opening, so it must outlive this object.
CServer_Tavrix::CServer_Tavrix(plat::Hwnd hWnd, uint32_t MaxDataLen, uint32_t MaxDataCntLink, uint32_t MaxDataCntIO,
                               uint32_t TimerConnect, uint32_t TimerWriteDelay, uint32_t BaudRate, uint32_t RtsCtsFlow,
                               uint32_t DsrCheck, uint32_t CtsCheck, PortDeviceFactory* factory)
    : m_hWnd(hWnd),
      m_uiMaxDataLen(MaxDataLen),
      m_uiScanSize(MaxDataLen + 6),
      m_uiMaxDataCntLink(MaxDataCntLink),
      m_uiMaxDataCntIO(MaxDataCntIO),
      m_uiTimerConnect(TimerConnect),
      m_uiTimerWriteDelay(TimerWriteDelay),
      m_uiBaudRate(BaudRate),
      m_uiRtsCtsFlow(RtsCtsFlow),
      m_uiDsrCheck(DsrCheck),
      m_uiCtsCheck(CtsCheck),
      m_pScanBuf(new uint8_t[MaxDataLen + 6]()),
      m_pFactory(factory ? factory : &DefaultPortDevices()) {
    Trace("Constructor().");
}

CServer_Tavrix::~CServer_Tavrix() {
    Trace("Destructor().");
    for (unsigned c = 0; c < kTableSize; ++c)
        for (unsigned s = 0; s < kTableSize; ++s)
            if (m_pLink[c][s]) m_pLink[c][s]->Close(1);
    // Passes go on until the last frames have left, for at most 500 ms.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (Update() && std::chrono::steady_clock::now() < until) WaitMs(kShutdownPassMs);
    // What is left goes in this order: the USB devices, the serial ports, the S0 call.
    for (unsigned port = PortRange(2); port <= PortRange(3); ++port) m_pDevice[port].reset();
    for (unsigned port = 1; port <= PortRange(1); ++port) m_pDevice[port].reset();
    m_pDevice[PortRange(4)].reset();
    for (auto& row : m_pLink)
        for (auto& l : row) l.reset();
    m_uiLinkCount = 0;
}

// The three ranges adjoin without gaps: 1 to 9, 10 to 19, and 20 alone. CheckComService takes the
// upper end as its limit for table indexes, so it must stay below kTableSize (20 against 21).
unsigned CServer_Tavrix::PortRange(int which) {
    switch (which) {
        case 1:
            return 9;
        case 2:
            return 10;
        case 3:
            return 19;
        case 4:
        case 5:
            return 20;
        default:
            return 0;
    }
}

PortKind CServer_Tavrix::KindOfPort(unsigned port) {
    if (port >= 1 && port <= PortRange(1)) return PortKind::Serial;
    if (port >= PortRange(2) && port <= PortRange(3)) return PortKind::Usb;
    if (port >= PortRange(4) && port <= PortRange(5)) return PortKind::S0;
    return PortKind::None;
}

// Guards the table indexes for the methods that take a pair from outside. Only pairs that pass can
// be filled by LinkAdd, so row 0 and the columns 0 and 16 to 20 of m_pLink stay empty.
int CServer_Tavrix::CheckComService(unsigned uiCom, unsigned uiService) {
    if (uiCom < 1 || uiCom > PortRange(5)) {
        Trace("CheckComService() uiCom out of range!");
        return 0;
    }
    if (uiService < 1 || uiService > 15) {
        Trace("CheckComService() uiService out of range!");
        return 0;
    }
    return 1;
}

// The table keeps ownership; the pointer dies when LinkDel, an Update pass or LinkEndedMakeRoom
// removes the link.
CLinkL2_Tavrix* CServer_Tavrix::GetLink(unsigned uiCom, unsigned uiService) {
    if (!CheckComService(uiCom, uiService)) return nullptr;
    return m_pLink[uiCom][uiService].get();
}

int CServer_Tavrix::DeviceEnsure(unsigned uiCom, const char* pszParam, int32_t iParam) {
    const PortKind kind = KindOfPort(uiCom);
    if (kind == PortKind::S0) Trace("LinkAdd() - S0 ");
    if (m_pDevice[uiCom] && m_bClosing[uiCom]) {
        // A device about to close serves the new link, unless it is a call to
        // another number.
        if (kind == PortKind::S0 && (m_szS0Param != (pszParam ? pszParam : "") || m_iS0Param != iParam)) {
            DeviceClose(uiCom);
        } else {
            Trace("LinkAdd() device still closing, taken over.");
            m_bClosing[uiCom] = false;
        }
    }
    if (m_pDevice[uiCom]) return 1;  // later links share the port as it is (the S0 call dialled for the first)
    char text[128];
    PortOpen p;
    char name[32];
    switch (kind) {
        case PortKind::Serial:
            std::snprintf(name, sizeof name, "COM%u", uiCom);
            p.maxFrame = m_uiMaxDataLen + 6;
            p.txCount = m_uiMaxDataCntIO;
            p.baud = m_uiBaudRate;
            p.rtsCtsFlow = static_cast<int>(m_uiRtsCtsFlow);
            p.dsrCheck = static_cast<int>(m_uiDsrCheck);
            p.ctsCheck = static_cast<int>(m_uiCtsCheck);
            break;
        case PortKind::Usb:
            std::snprintf(name, sizeof name, "\\\\.\\TVXUSB%u", uiCom - PortRange(2));
            break;
        case PortKind::S0:
            std::snprintf(name, sizeof name, "\\\\.\\TVXS0%u", uiCom - 10);
            p.param = pszParam ? pszParam : "";
            p.iParam = iParam;
            break;
        case PortKind::None:
            return 0;
    }
    p.name = name;
    p.wake = m_Wake;
    std::unique_ptr<PortDevice> dev = m_pFactory->Create(kind, uiCom);
    if (!dev) {
        std::snprintf(text, sizeof text, "LinkAdd() build %s object new fails!", DeviceClassName(kind));
        Trace(text);
        return 0;
    }
    if (!dev->Open(p)) {
        std::snprintf(text, sizeof text, "LinkAdd() build %s object open fails!", DeviceClassName(kind));
        Trace(text);
        return 0;
    }
    m_pDevice[uiCom] = std::move(dev);
    if (kind == PortKind::S0) {
        m_szS0Param = p.param;
        m_iS0Param = iParam;
    }
    return 1;
}

// The new link is owned locally until the device is open as well, so each failure return destroys
// it and leaves the table without a half-built entry. Its owner stays 0 until SetLinkOwner is
// called, and up to then LinkClo accepts any process.
int CServer_Tavrix::LinkAdd(unsigned uiCom, unsigned uiService, plat::Hwnd hWnd, const char* pszApp, uint32_t lParam,
                            int bConnect, const char* pszParam, int32_t iParam) {
    Trace("LinkAdd().");
    if (!CheckComService(uiCom, uiService)) return 0;
    // A telephone that went is not waited for: its port opens anew at once.
    if (m_pDevice[uiCom] && !m_pDevice[uiCom]->Present()) PortGone(uiCom);
    if (m_pLink[uiCom][uiService] && !LinkEndedMakeRoom(uiCom, uiService)) {
        Trace("LinkAdd() uiCom/uiService pair used!");
        return 0;
    }
    std::unique_ptr<CLinkL2_Tavrix> link(new (std::nothrow) CLinkL2_Tavrix(m_hWnd));
    if (!link) {
        Trace("LinkAdd() build CLinkL2_Tavrix object new fails!");
        // LinkEndedMakeRoom may just have removed the port's last link and left the device open
        // for this one. Without a new link nobody would close it. A failing DeviceEnsure needs no
        // such step, as it fails only when the port has no device.
        DeviceCloseUnused(uiCom);
        return 0;
    }
    // Unlike the methods of this class, Open reports success with 0.
    if (link->Open("Tavrix_Link", 1, bConnect, uiCom, uiService, hWnd, pszApp, lParam, nullptr, m_uiMaxDataLen,
                   m_uiMaxDataCntLink, m_uiTimerConnect, pszParam ? pszParam : "", iParam) != 0) {
        Trace("LinkAdd() build CLinkL2_Tavrix object open fails!");
        DeviceCloseUnused(uiCom);
        return 0;
    }
    // The link's queues and timer exist already; a device failure takes them down again.
    if (!DeviceEnsure(uiCom, pszParam, iParam)) return 0;
    m_pLink[uiCom][uiService] = std::move(link);
    // Equals the number of filled m_pLink slots; whoever empties a slot must count down.
    ++m_uiLinkCount;
    Trace("LinkAdd() success.");
    return 1;
}

int CServer_Tavrix::LinkClo(unsigned uiCom, unsigned uiService, uint32_t pid) {
    Trace("LinkClo().");
    if (!CheckComService(uiCom, uiService)) return 0;
    char text[128];
    std::snprintf(text, sizeof text, "LinkClo() uiCom:%u uiService:%u", uiCom, uiService);
    Trace(text);
    CLinkL2_Tavrix* link = m_pLink[uiCom][uiService].get();
    if (!link) {
        Trace("LinkClo() uiCom/uiService pair don't exist");
        return 0;
    }
    // A stale handle of one program must not end the link that another
    // program holds now on the same pair.
    const uint32_t owner = m_uiOwnerPid[uiCom][uiService];
    // Refuses only when both processes are known and differ: owner 1200 and pid 3400 is refused,
    // while a 0 on either side lets the request through.
    if (pid && owner && pid != owner) {
        std::snprintf(text, sizeof text, "LinkClo() uiCom/uiService pair held by another client (%u, not %u)!", owner,
                      pid);
        Trace(text);
        return 0;
    }
    link->Close(0);
    return 1;
}

// A link of the pair that has ended but waits for the next pass (its
// disconnect frame not yet sent, or not yet deleted) goes now, so that a client
// may close and reopen the pair at once. Its disconnect frame still goes out
// before the new link's connect frame; the port stays open for the new link.
bool CServer_Tavrix::LinkEndedMakeRoom(unsigned uiCom, unsigned uiService) {
    CLinkL2_Tavrix* link = m_pLink[uiCom][uiService].get();
    // Reading the disconnect frame can bring the link to idle, hence the second look at the state
    // below. Without room on the device the frame stays in the link, the pair counts as used, and
    // LinkAdd refuses it for now.
    if (link->GetState() == LINKL2STATE_DISCONNECTING && DeviceTxSpace(uiCom)) {
        uint8_t* scan = m_pScanBuf.get();
        const unsigned len = link->Read(scan, m_uiScanSize);
        if (len && DeviceWrite(uiCom, scan, len) == 0) Trace("LinkAdd() DeviceWrite fails!");
    }
    if (link->GetState() != LINKL2STATE_IDLE) return false;
    // Done by hand instead of through LinkDel, which would close the device with the port's last
    // link and force the new link to open it again.
    m_pLink[uiCom][uiService].reset();
    m_uiOwnerPid[uiCom][uiService] = 0;
    --m_uiLinkCount;
    return true;
}

void CServer_Tavrix::PortGone(unsigned uiCom) {
    Trace("PortGone() device gone, links closed!");
    for (unsigned s = 0; s < kTableSize; ++s) {
        CLinkL2_Tavrix* link = m_pLink[uiCom][s].get();
        if (!link) continue;
        if (link->GetState() != LINKL2STATE_IDLE && link->GetState() != LINKL2STATE_DISCONNECTING) link->Close(1);
        LinkDel(uiCom, s);
    }
    DeviceCloseUnused(uiCom);  // also one that was closing anyway
}

int CServer_Tavrix::SetLinkOwner(unsigned uiCom, unsigned uiService, uint32_t pid) {
    if (!GetLink(uiCom, uiService)) return 0;
    m_uiOwnerPid[uiCom][uiService] = pid;
    return 1;
}

int CServer_Tavrix::LinkCloseGone() {
    int closed = 0;
    for (unsigned c = 0; c < kTableSize; ++c)
        for (unsigned s = 0; s < kTableSize; ++s) {
            CLinkL2_Tavrix* link = m_pLink[c][s].get();
            if (!link) continue;
            // The recorded owner wins; the window's process is only the fallback. If that gives 0
            // too, the program is unknown and the link is left alone.
            const uint32_t pid = m_uiOwnerPid[c][s] ? m_uiOwnerPid[c][s] : plat::hwndProcessId(link->HWnd());
            if (pid == 0 || plat::processRunning(pid)) continue;
            const int state = link->GetState();
            // Already ending, so neither closed again nor counted.
            if (state == LINKL2STATE_IDLE || state == LINKL2STATE_DISCONNECTING) continue;
            char text[96];
            std::snprintf(text, sizeof text, "LinkCloseGone() uiCom:%u uiService:%u client gone, link closed!", c, s);
            Trace(text);
            link->Close(0);
            ++closed;
        }
    return closed;
}

int CServer_Tavrix::LinkDel(unsigned uiCom, unsigned uiService) {
    Trace("LinkDel().");
    if (!CheckComService(uiCom, uiService)) return 0;
    int result = 0;
    if (m_pLink[uiCom][uiService]) {
        // Destroys the link at once; a caller's pointer to it must not be used afterwards.
        m_pLink[uiCom][uiService].reset();
        m_uiOwnerPid[uiCom][uiService] = 0;
        --m_uiLinkCount;
        result = 1;
    } else {
        Trace("LinkDel() uiCom/uiService pair don't exist");
    }
    // Any other link on the port keeps the device open.
    for (unsigned s = 0; s < kTableSize; ++s)
        if (m_pLink[uiCom][s]) return result;
    if (!m_pDevice[uiCom]) {
        Trace("LinkDel() uiCom don't exist");
        return 0;
    }
    DeviceCloseUnused(uiCom);
    return result;
}

void CServer_Tavrix::DeviceCloseUnused(unsigned uiCom) {
    if (!m_pDevice[uiCom]) return;
    for (unsigned s = 0; s < kTableSize; ++s)
        if (m_pLink[uiCom][s]) return;
    // A device that has gone takes nothing more; one whose output has left
    // has nothing more to wait for.
    if (!m_pDevice[uiCom]->Present() || m_pDevice[uiCom]->Drained()) {
        DeviceClose(uiCom);
        return;
    }
    // The last frames leave the line before the port closes; the passes go on
    // serving every other port meanwhile.
    if (m_bClosing[uiCom]) return;
    m_bClosing[uiCom] = true;
    m_CloseBy[uiCom] = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCloseDelayMs);
}

void CServer_Tavrix::DeviceClose(unsigned uiCom) {
    m_pDevice[uiCom].reset();
    m_bClosing[uiCom] = false;
}

int CServer_Tavrix::DeviceCloseDue() {
    int closed = 0;
    const auto now = std::chrono::steady_clock::now();
    for (unsigned port = 1; port < kTableSize; ++port) {
        if (!m_bClosing[port] || !m_pDevice[port]) continue;
        PortDevice& dev = *m_pDevice[port];
        if (dev.Present() && !dev.Drained() && now < m_CloseBy[port]) continue;
        DeviceClose(port);
        closed = 1;
    }
    return closed;
}

int CServer_Tavrix::NextPassDueMs() const {
    int due = -1;
    const auto now = std::chrono::steady_clock::now();
    for (unsigned port = 1; port < kTableSize; ++port) {
        if (!m_bClosing[port]) continue;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_CloseBy[port] - now).count();
        // Whether the output has gone is asked again soon: a line gives no sign of it.
        const int ms = static_cast<int>(std::clamp<long long>(left, 0, kDrainPollMs));
        if (due < 0 || ms < due) due = ms;
    }
    return due;
}

// The range check comes before the table access, so the three device calls below accept any port
// number and give 0 when there is no device.
int CServer_Tavrix::DevicePresent(unsigned port) const {
    return port < kTableSize && m_pDevice[port] ? 1 : 0;
}

int CServer_Tavrix::DeviceTxSpace(unsigned port) {
    return DevicePresent(port) ? m_pDevice[port]->TxSpace() : 0;
}

unsigned CServer_Tavrix::DeviceWrite(unsigned port, const uint8_t* frame, unsigned len) {
    return DevicePresent(port) ? m_pDevice[port]->Write(frame, len) : 0;
}

unsigned CServer_Tavrix::DeviceRead(unsigned port, uint8_t* buffer, unsigned size) {
    return DevicePresent(port) ? m_pDevice[port]->Read(buffer, size) : 0;
}

void CServer_Tavrix::WaitSet(const std::function<void(int fd, bool writable)>& watch) {
    for (unsigned port = 1; port < kTableSize; ++port) {
        if (!m_pDevice[port]) continue;
        // Reset for each port, so that one device's answer does not carry over to the next.
        bool writable = false;
        const int fd = m_pDevice[port]->WaitFd(&writable);
        if (fd >= 0) watch(fd, writable);
    }
}

int CServer_Tavrix::Update() {
    int busy = 0;
    int moved = 0;
    uint8_t* scan = m_pScanBuf.get();

    for (unsigned port = 0; port < kTableSize; ++port) {
        if (!DevicePresent(port)) continue;
        bool written = false;
        for (unsigned service = 0; service < kTableSize; ++service) {
            CLinkL2_Tavrix* link = m_pLink[port][service].get();
            if (!link) continue;
            // A device that went by itself (an S0 call the far end ended) ends its
            // links with a notification, also those with nothing to send.
            if (!m_pDevice[port]->Present() && link->GetState() != LINKL2STATE_IDLE &&
                link->GetState() != LINKL2STATE_DISCONNECTING) {
                Trace("Update() device gone, link closed!");
                link->Close(1);
                moved = 1;
            }
            if (DeviceTxSpace(port)) {
                const unsigned len = link->Read(scan, m_uiScanSize);
                if (len) {
                    moved = 1;
                    if (written && m_uiTimerWriteDelay) {
                        Trace("Update() WAIT FOR LAZY DEVICE");
                        WaitMs(m_uiTimerWriteDelay);
                    }
                    if (DeviceWrite(port, scan, len) == 0) {
                        // The client is told at once instead of waiting for its own time-outs.
                        Trace("Update() DeviceWrite fails, link closed!");
                        link->Close(1);
                    }
                    written = true;
                }
            } else {
                Trace("Scan() no TxSpace");
            }
            if (link->GetState() == LINKL2STATE_IDLE) {
                LinkDel(port, service);
                moved = 1;
            } else
                busy = 1;
        }
    }

    for (unsigned port = 1; port < kTableSize; ++port) {
        if (!DevicePresent(port)) continue;
        busy = 1;
        const int present = m_pDevice[port]->Present();
        while (unsigned len = DeviceRead(port, scan, m_uiScanSize)) {
            moved = 1;
            const unsigned service = ReadService(scan, len);
            if (service < kTableSize && m_pLink[port][service]) m_pLink[port][service]->Write(scan, len);
        }
        // A device found gone while reading: the next pass ends its links.
        if (present && !m_pDevice[port]->Present()) moved = 1;
    }
    if (DeviceCloseDue()) moved = 1;
    m_bMoved = moved;
    return busy;
}
