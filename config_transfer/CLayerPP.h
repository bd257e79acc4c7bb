// Base of the transfer layers: links to the layer above and below, open and
// connected state, a receive and a transmit buffer, operations passed down and
// indications passed up, and one window timer per layer. A layer does not own
// its neighbours. User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "Message.h"

class CLst_Ptr;

enum : int {
    IND_DATA = 0x0100,
    IND_CONNECT = 0x0E00,
    IND_DISCONNECT = 0x0F00,
    IND_CLOSED = 0x0300,
};

// Where the layers' timers run: the program's main window. A test puts a
// fake in its place and fires the timers itself through CLayerPP::TimerProc.
class LayerTimerHost {
public:
    virtual ~LayerTimerHost() = default;
    // Arms (or re-arms) timer id with the period.
    virtual void SetTimer(unsigned id, unsigned ms) = 0;
    virtual void KillTimer(unsigned id) = 0;
};

class CLayerPP {
public:
    static constexpr unsigned REGISTRY_SLOTS = 8;

    explicit CLayerPP(unsigned bufSize = 256);
    virtual ~CLayerPP();
    CLayerPP(const CLayerPP&) = delete;
    CLayerPP& operator=(const CLayerPP&) = delete;

    virtual const char* GetName() const { return "CLayerPP"; }
    virtual int LinkUp(CLayerPP* upper, int id);
    virtual int Unlink();
    virtual int Open(int id);
    virtual int OpenKavlin(int id);
    virtual int Close(int id);
    virtual int Read(uint8_t* buf, int len, int id);
    virtual int Write(const uint8_t* buf, int len, int id);
    virtual int OnRx(int indication, int id, int, int);
    virtual int GetStatus(int id);
    virtual void OnTimer();

    // The main window whose timers the layers use; 0 for none.
    static void SetMainWindow(plat::Hwnd hwnd);
    // A replacement for the main window's timers (tests); null restores them.
    static void SetTimerHost(LayerTimerHost* host);
    // Callback of the layers' window timers: the layer in slot id gets OnTimer.
    static void TimerProc(plat::Hwnd hwnd, unsigned msg, std::uintptr_t id, std::uint32_t time);
    // The registry slot of this layer, -1 when it got none.
    int Slot() const { return m_nSlot; }

    CLayerPP* m_pUp = nullptr;
    CLayerPP* m_pDown = nullptr;
    int m_bOpened = 0;
    int m_bConnected = 0;
    int m_nLayerId = 0;
    unsigned m_nBufSize;
    int m_nRxLen = 0;
    int m_nTxLen = 0;
    std::vector<uint8_t> m_pRxBuf;
    std::vector<uint8_t> m_pTxBuf;

protected:
    int StartTimer(int ms);
    int StopTimer();
    // "CLayerPP: " + GetName() + text.
    void Trace(const char* text) const;
    // Close by the base rule only (the destructor must not run a derived close).
    int BaseClose();

    static CLst_Ptr& Registry();

private:
    int m_nSlot = -1;
};
