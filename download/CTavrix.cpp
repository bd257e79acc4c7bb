/*
 * Binds the functions of a link library at run time and forwards calls through pointers that are
 * valid only while the library is loaded. Both open calls load the library, call their export and
 * leave the outcome to Opened, which keeps the link or undoes the load.
 */
#include "CTavrix.h"

#include <utility>

#include "Trace.h"

CTavrix::CTavrix(std::string library) : m_name(std::move(library)) {}

CTavrix::~CTavrix() {
    Close();
}

int CTavrix::Load() {
    if (!m_library.load(m_name)) {
        TraceLine("CTavrix", "Load() - " + m_name + " not loaded: " + m_library.errorText());
        return 0;
    }
    m_pOpen = m_library.resolveAs<PFN_Tavrix_Open>("Tavrix_Open");
    m_pOpenEx = m_library.resolveAs<PFN_Tavrix_OpenEx>("Tavrix_OpenEx");
    m_pClose = m_library.resolveAs<PFN_Tavrix_Close>("Tavrix_Close");
    m_pRead = m_library.resolveAs<PFN_Tavrix_Read>("Tavrix_Read");
    m_pWrite = m_library.resolveAs<PFN_Tavrix_Write>("Tavrix_Write");
    // All or nothing: one missing export unloads the library and clears the pointers already
    // found.
    if (!m_pOpen || !m_pOpenEx || !m_pClose || !m_pRead || !m_pWrite) {
        TraceLine("CTavrix", "Load() - an export of " + m_name + " is missing");
        Unload();
        return 0;
    }
    return 1;
}

int CTavrix::Unload() {
    m_library.free();
    m_pOpen = nullptr;
    m_pOpenEx = nullptr;
    m_pClose = nullptr;
    m_pRead = nullptr;
    m_pWrite = nullptr;
    return 1;
}

int CTavrix::Opened(int32_t code) {
    // A zero handle counts as failure even with code 0, since zero means "no link" throughout the
    // class.
    if (code == 0 && m_hLink != 0) return 1;
    TraceLine("CTavrix", "Open() - open code " + std::to_string(code));
    // Cleared first, so that Close frees the library without closing a link that was never opened.
    m_hLink = 0;
    Close();
    return 0;
}

int CTavrix::Open(uint32_t* puMsg, uint32_t uiCom, uint32_t uiService, uint32_t hWnd, uint32_t lParam) {
    if (m_hLink) return 0;
    if (!Load()) return 0;
    return Opened(m_pOpen(&m_hLink, puMsg, uiCom, uiService, hWnd, lParam));
}

int CTavrix::OpenEx(uint32_t* puMsg, uint32_t uiCom, uint32_t uiService, uint32_t hWnd, uint32_t lParam,
                    int32_t bConnect) {
    if (m_hLink) return 0;
    if (!Load()) return 0;
    return Opened(m_pOpenEx(&m_hLink, puMsg, uiCom, uiService, hWnd, lParam, bConnect));
}

int CTavrix::Close() {
    // The link must go before the library, because m_pClose points into it.
    if (m_hLink && m_pClose) m_pClose(m_hLink);
    m_hLink = 0;
    if (m_library.isLoaded()) Unload();
    return 1;
}

int CTavrix::Read(uint8_t* pBuffer, uint32_t n) {
    if (!m_hLink || !m_pRead) return 0;
    return m_pRead(m_hLink, pBuffer, n);
}

int CTavrix::Write(const uint8_t* pData, uint32_t n) {
    if (!m_hLink || !m_pWrite) return 0;
    return m_pWrite(m_hLink, pData, n);
}
