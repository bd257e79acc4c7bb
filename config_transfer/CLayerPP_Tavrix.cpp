/*
 * Connects the transfer layers to a driver library that is loaded at run time. Opening loads the
 * library, resolves its functions and opens a link; Read and Write then pass blocks to that link,
 * and OnRx translates the driver's notifications into the indications of the layers above. The
 * function pointers are valid only between Tavrix_OpenDll and Tavrix_CloseDll, so a link has to be
 * closed before the library is released.
 */
#include "CLayerPP_Tavrix.h"

#include <cstdio>
#include <string>

#include "Trace.h"

namespace {
constexpr const char* kTag = "CLayerPP_Tavrix";
}

CLayerPP_Tavrix::CLayerPP_Tavrix(unsigned uiCom, unsigned uiService, plat::Hwnd hWndNotify, unsigned* pMsgNotify,
                                 uint32_t lParam, int bConnect, const char* pszSerialNo, int iPortId)
    : CLayerPP(256),
      m_uiCom(uiCom),
      m_uiService(uiService),
      m_hWndNotify(hWndNotify),
      m_pMsgNofity(pMsgNotify),
      m_lParam(lParam),
      m_bConnect(bConnect),
      m_pszSerialNo(pszSerialNo),
      m_iPortId(iPortId) {
    T("Constructor().");
}

CLayerPP_Tavrix::~CLayerPP_Tavrix() {
    T("Destructor().");
}

void CLayerPP_Tavrix::T(const char* text) const {
    TraceLine(kTag, text);
}

int CLayerPP_Tavrix::Open(int) {
    T("Open().");
    return OpenLink(false);
}

int CLayerPP_Tavrix::OpenKavlin(int) {
    T("OpenKavlin().");
    return OpenLink(true);
}

// Both opens share this path; the partner variant also passes the serial number and the port.
// Returns 1 only for a newly opened link: a second call on an open layer returns 0 and leaves the
// link as it is.
int CLayerPP_Tavrix::OpenLink(bool partner) {
    const std::string name = partner ? "OpenKavlin()" : "Open()";
    auto t = [&](const char* text) { TraceLine(kTag, name + text); };
    if (!m_pMsgNofity) {
        t(" m_pMsgNofity NULL-Pointer!");
        return 0;
    }
    if (m_bOpened) return 0;
    if (!Tavrix_OpenDll()) {
        t(" Tavrix_OpenDll() fails!");
        return 0;
    }
    t(" Tavrix_Open()");
    const int32_t rc =
        partner ? m_pfnOpenEx2(&m_hLink, m_pMsgNofity, m_uiCom, m_uiService, m_hWndNotify, m_lParam, m_bConnect,
                               m_pszSerialNo, m_iPortId)
                : m_pfnOpenEx(&m_hLink, m_pMsgNofity, m_uiCom, m_uiService, m_hWndNotify, m_lParam, m_bConnect);
    if (rc != 0) {
        t(" Tavrix_Open() fails!");
        m_hLink = 0;
        // m_bOpened is still 0 here, so Close skips the link and only releases the library.
        Close(-1);
        return 0;
    }
    t(" Tavrix_Open() success.");
    m_bOpened = 1;
    return 1;
}

int CLayerPP_Tavrix::Close(int) {
    T("Close().");
    if (m_bOpened) {
        m_bOpened = 0;
        m_bConnected = 0;
        // Has to come before Tavrix_CloseDll, which unloads the code this pointer leads to.
        if (m_pfnClose) m_pfnClose(m_hLink);
        m_hLink = 0;
    }
    Tavrix_CloseDll();
    return 1;
}

int CLayerPP_Tavrix::Read(uint8_t* buf, int len, int) {
    T("Read()");
    if (!m_bConnected) {
        T("Read() Not connected!");
        return 0;
    }
    // A length of 0 or less must not reach the driver, where -1 would arrive as 4294967295.
    // Failures come back as 0, which CLayerPP_Data takes as nothing received.
    const int32_t n = len > 0 ? m_pfnRead(m_hLink, buf, uint32_t(len)) : 0;
    TraceLine(kTag, "Read().", buf, n > 0 ? n : 0);
    return n > 0 ? n : 0;
}

int CLayerPP_Tavrix::Write(const uint8_t* buf, int len, int) {
    TraceLine(kTag, "Write().", buf, len);
    if (!m_bConnected || len <= 0) return 0;
    const int32_t n = m_pfnWrite(m_hLink, buf, uint32_t(len));
    // The count is passed up as it is; CLayerPP_Data treats anything short of the full block as an
    // error.
    return n > 0 ? n : 0;
}

int CLayerPP_Tavrix::OnRx(int code, int, int, int) {
    T("OnRx()");
    switch (code) {
        case TVXNOTIFY_CONNECT:
            T("OnRx() TVXNOTIFY_CONNECT");
            return CLayerPP::OnRx(IND_CONNECT, -1, 0, 0);
        case TVXNOTIFY_DISCONNECT:
            T("OnRx() TVXNOTIFY_DISCONNECT");
            // Cleared before the layers above hear of it, so that they can no longer read or
            // write. m_bOpened stays set, and Close still closes the link.
            m_bConnected = 0;
            return CLayerPP::OnRx(IND_DISCONNECT, -1, 0, 0);
        case TVXNOTIFY_DATA:
            T("OnRx() TVXNOTIFY_DATA");
            return CLayerPP::OnRx(IND_DATA, -1, 0, 0);
        case TVXNOTIFY_BADDATA:
            T("OnRx() TVXNOTIFY_BADDATA");
            // Not passed up, so a running reply timer in CLayerPP_Data goes on and its time-out
            // repeats the block.
            return 1;
        default: {
            char text[48];
            std::snprintf(text, sizeof text, "OnRx() TVXNOTIFY_???: 0x%08x", unsigned(code));
            T(text);
            return 1;
        }
    }
}

void CLayerPP_Tavrix::OnTimer() {
    T("OnTimer()");
}

int CLayerPP_Tavrix::Tavrix_OpenDll() {
    T("Tavrix_OpenDll()");
    if (!m_hDll.load("Tavrix.Dll")) {
        T("Tavrix_OpenDll() LoadLibrary(Tavrix.DLL) fails!");
        return 0;
    }
    m_pfnOpen = m_hDll.resolveAs<PFN_Tavrix_Open>("Tavrix_Open");
    m_pfnOpenEx = m_hDll.resolveAs<PFN_Tavrix_OpenEx>("Tavrix_OpenEx");
    m_pfnOpenEx2 = m_hDll.resolveAs<PFN_Tavrix_OpenEx2>("Tavrix_OpenEx2");
    m_pfnClose = m_hDll.resolveAs<PFN_Tavrix_Close>("Tavrix_Close");
    m_pfnRead = m_hDll.resolveAs<PFN_Tavrix_Read>("Tavrix_Read");
    m_pfnWrite = m_hDll.resolveAs<PFN_Tavrix_Write>("Tavrix_Write");
    // One missing function makes the whole load fail, so later calls need not test each pointer.
    if (!m_pfnOpen || !m_pfnOpenEx || !m_pfnOpenEx2 || !m_pfnClose || !m_pfnRead || !m_pfnWrite) {
        T("Tavrix_OpenDll() GetProcAddress() fails!");
        Tavrix_CloseDll();
        return 0;
    }
    return 1;
}

int CLayerPP_Tavrix::Tavrix_CloseDll() {
    T("Tavrix_CloseDll()");
    m_hDll.free();
    // The pointers lead into the unloaded library and must not outlive it.
    m_pfnOpen = nullptr;
    m_pfnOpenEx = nullptr;
    m_pfnOpenEx2 = nullptr;
    m_pfnClose = nullptr;
    m_pfnRead = nullptr;
    m_pfnWrite = nullptr;
    return 1;
}
