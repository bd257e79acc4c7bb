/*
 * Gives protocol layers their common behaviour as links of a chain. Open, Close, Read and Write go
 * down through m_pDown, while indications climb through m_pUp by way of OnRx. A chain has to be
 * linked before it is opened, and data passes only after IND_CONNECT has arrived from below. Each
 * layer also takes a slot in a shared registry, and the slot number doubles as its timer id, by
 * which TimerProc finds the layer again.
 */
#include "CLayerPP.h"

#include <cstdio>
#include <string>

#include "CLst_Ptr.h"
#include "Trace.h"
#include "Window.h"

namespace {
constexpr const char* kTag = "CLayerPP";

// The timers of the program's main window.
class MainWindowTimers : public LayerTimerHost {
public:
    void SetTimer(unsigned id, unsigned ms) override { plat::setTimer(hwnd, id, ms, &CLayerPP::TimerProc); }
    void KillTimer(unsigned id) override { plat::killTimer(hwnd, id); }
    plat::Hwnd hwnd = 0;
};

MainWindowTimers g_mainWindow;
LayerTimerHost* g_host = nullptr;

// A host set by SetTimerHost goes before the main window. With neither, the result is null and
// starting or stopping a timer does nothing.
LayerTimerHost* Host() {
    if (g_host) return g_host;
    return g_mainWindow.hwnd ? &g_mainWindow : nullptr;
}
}  // namespace

// Built on first use, inside a layer's constructor, so it is finished before that layer is and
// outlives even a static one.
CLst_Ptr& CLayerPP::Registry() {
    static CLst_Ptr registry(REGISTRY_SLOTS);
    return registry;
}

void CLayerPP::SetMainWindow(plat::Hwnd hwnd) {
    g_mainWindow.hwnd = hwnd;
}

void CLayerPP::SetTimerHost(LayerTimerHost* host) {
    g_host = host;
}

CLayerPP::CLayerPP(unsigned bufSize) : m_nBufSize(bufSize), m_pRxBuf(bufSize, 0), m_pTxBuf(bufSize, 0) {
    // With every slot taken, Add gives null and the layer works without a timer.
    if (Registry().Add(this)) m_nSlot = Registry().IndexOf(this);
}

// The order matters: the timer id is the slot number, so the timer stops before the slot is freed
// for another layer, and closing needs m_pDown, which Unlink clears.
CLayerPP::~CLayerPP() {
    StopTimer();
    BaseClose();
    Unlink();
    if (m_nSlot >= 0) Registry().Remove(this);
}

void CLayerPP::Trace(const char* text) const {
    TraceLine(kTag, std::string(GetName()) + text);
}

// Called on the lower layer. It sets both directions, or just this layer's own pointer when upper
// is null.
int CLayerPP::LinkUp(CLayerPP* upper, int id) {
    Trace(" LinkUp().");
    m_pUp = upper;
    m_nLayerId = id;
    if (upper) upper->m_pDown = this;
    return 1;
}

int CLayerPP::Unlink() {
    Trace(" Unlink().");
    // A neighbour that has meanwhile been linked to another layer keeps that link.
    if (m_pUp && m_pUp->m_pDown == this) m_pUp->m_pDown = nullptr;
    if (m_pDown && m_pDown->m_pUp == this) m_pDown->m_pUp = nullptr;
    m_pUp = nullptr;
    m_pDown = nullptr;
    return 1;
}

// Opens from the bottom up, as this layer counts as open only after the one below has succeeded.
// The lowest layer needs its own Open, because this one fails without a layer below. Opening twice
// gives 0 as well.
int CLayerPP::Open(int) {
    Trace(" Open().");
    if (m_bOpened) return 0;
    if (!m_pDown) {
        Trace(" Open() No down Layer!");
        return 0;
    }
    if (!m_pDown->Open(-1)) {
        Trace(" Open() down Layer open fails!");
        return 0;
    }
    m_bOpened = 1;
    return 1;
}

int CLayerPP::OpenKavlin(int) {
    Trace(" OpenKavlin().");
    if (m_bOpened) return 0;
    if (!m_pDown) {
        Trace(" OpenKavlin() No down Layer!");
        return 0;
    }
    // Passes on OpenKavlin, not Open, so the whole chain below is opened in the same way.
    if (!m_pDown->OpenKavlin(-1)) {
        Trace(" OpenKavlin() down Layer open fails!");
        return 0;
    }
    m_bOpened = 1;
    return 1;
}

int CLayerPP::Close(int) {
    Trace(" Close().");
    return BaseClose();
}

int CLayerPP::BaseClose() {
    if (!m_bOpened) return 1;
    // Both flags fall before the call down, so a disconnect reported back during it finds the
    // layer closed and ends at once with 1.
    m_bOpened = 0;
    m_bConnected = 0;
    if (!m_pDown) return 0;
    if (!m_pDown->Close(-1)) {
        Trace(" Close() down Layer close fails!");
        return 0;
    }
    return 1;
}

int CLayerPP::Read(uint8_t* buf, int len, int) {
    if (!m_bConnected || !m_pDown) {
        Trace(" Read() Not connected!");
        return 0;
    }
    return m_pDown->Read(buf, len, -1);
}

int CLayerPP::Write(const uint8_t* buf, int len, int) {
    if (!m_bConnected || !m_pDown) {
        Trace(" Write() Not connected!");
        return 0;
    }
    return m_pDown->Write(buf, len, -1);
}

int CLayerPP::OnRx(int indication, int, int, int) {
    switch (indication) {
        case IND_DATA:
            if (m_pUp) m_pUp->OnRx(IND_DATA, -1, 0, 0);
            break;
        case IND_CONNECT:
            // Set before the layer above is told, so that it can write from within its own
            // handling of the connect.
            m_bConnected = 1;
            if (m_pUp) m_pUp->OnRx(IND_CONNECT, -1, 0, 0);
            break;
        case IND_DISCONNECT:
            Trace(" OnRx() IND_DISCONNECT.");
            // The layer above hears of it first, while this one is still open, and may close the
            // chain itself; the Close that follows then finds nothing left to do.
            if (m_pUp) m_pUp->OnRx(IND_DISCONNECT, -1, 0, 0);
            Close(-1);
            break;
        default:
            Trace(" OnRx() Unknown!");
            if (m_pUp) m_pUp->OnRx(indication, -1, 0, 0);
            break;
    }
    return 1;
}

int CLayerPP::GetStatus(int) {
    if (m_bConnected) return IND_CONNECT;
    return m_bOpened ? IND_DISCONNECT : IND_CLOSED;
}

void CLayerPP::OnTimer() {
    Trace(" OnTimer().");
}

// Returns 1 even when no timer was set: without a host, without a slot, or for a time of 0 or
// less.
int CLayerPP::StartTimer(int ms) {
    LayerTimerHost* host = Host();
    if (host && m_nSlot >= 0 && ms > 0) host->SetTimer(unsigned(m_nSlot), unsigned(ms));
    return 1;
}

int CLayerPP::StopTimer() {
    LayerTimerHost* host = Host();
    if (host && m_nSlot >= 0) host->KillTimer(unsigned(m_nSlot));
    return 1;
}

void CLayerPP::TimerProc(plat::Hwnd, unsigned, std::uintptr_t id, std::uint32_t) {
    // The id is compared at full width before it is narrowed, as 0x100000001 would otherwise
    // become slot 1. The cast fits because the constructor stores its pointer as CLayerPP. An
    // empty slot gives null and ends in the trace below.
    CLayerPP* layer = id < REGISTRY_SLOTS ? static_cast<CLayerPP*>(Registry().GetAt(uint32_t(id))) : nullptr;
    if (layer) {
        layer->OnTimer();
        return;
    }
    TraceLine(kTag, "TimerProc() invalid idEvent!");
    char text[32];
    std::snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(id));
    TraceLine(kTag, text);
    Registry().Dump();
}
