/*
 * Opens, reads, writes and closes one telephone link, choosing the library by the type that Create
 * stores, so Create has to come first. The open calls hand the hidden window to the library; its
 * notifications arrive in OnMessage, are translated to DL_ codes and are posted to the panel.
 * Received bytes go into one shared buffer, so each ReadData overwrites what Buffer() showed
 * before. On S0 the registration handle m_hService, not the library object, tells whether the link
 * is open.
 */
#include "CConnection.h"

#include <algorithm>
#include <new>
#include <utility>

#include "ConnectionMessages.h"
#include "Trace.h"

namespace {
constexpr uint32_t kNoParam = 0xFFFFFFFFu;  // the serial open's lParam of -1
}

CConnection::CConnection(std::string clientLibrary, std::string serviceLibrary)
    : m_wnd(this), m_clientLibrary(std::move(clientLibrary)), m_serviceLibrary(std::move(serviceLibrary)) {}

// The order matters: CloseConnection needs the service manager to give back the registration, so
// it runs before that object is released. The window goes last because the libraries were given
// its handle as the target of their notifications.
CConnection::~CConnection() {
    m_pTavrix.reset();  // closes the link and frees the client library
    if (m_nType == CONNECTION_S0) CloseConnection();
    m_pServiceManager.reset();
    m_wnd.destroy();
}

// Returns 0 as soon as a step fails. A type other than the three gets a window but neither a
// library nor a buffer.
int CConnection::Create(plat::Hwnd panel, int type) {
    m_nType = type;
    m_hPanel = panel;
    if (type == CONNECTION_S0) {
        m_pServiceManager =
            std::make_unique<CServiceManagerDll>(CServiceManagerDll::EntrySet::Download, m_serviceLibrary);
        if (m_pServiceManager->Load() == 2) return 0;
        // The nothrow form turns a failed allocation into a null pointer, which is reported as 0
        // instead of an exception; the trailing parentheses zero the buffer.
        m_pBuffer.reset(new (std::nothrow) uint8_t[kConnectionBufferSize]());
        if (!m_pBuffer) return 0;
    } else if (type == CONNECTION_V24 || type == CONNECTION_USB) {
        m_pBuffer.reset(new (std::nothrow) uint8_t[kConnectionBufferSize]());
        if (!m_pBuffer) return 0;
        m_pTavrix.reset(new (std::nothrow) CTavrix(m_clientLibrary));
        if (!m_pTavrix) return 0;
    }
    return m_wnd.create("Connection", false) ? 1 : 0;
}

int CConnection::OpenConnection(int port, int service) {
    m_nPort = port;
    const uint32_t hwnd = m_wnd.hwnd();
    if (m_nType == CONNECTION_USB && m_pTavrix) {
        m_bOpen = m_pTavrix->OpenEx(&connectionMessageId, static_cast<uint32_t>(port), static_cast<uint32_t>(service),
                                    hwnd, 0, 1);
    } else if (m_nType == CONNECTION_V24 && m_pTavrix) {
        m_bOpen = m_pTavrix->Open(&connectionMessageId, static_cast<uint32_t>(port), static_cast<uint32_t>(service),
                                  hwnd, kNoParam);
    } else if (m_nType == CONNECTION_S0 && m_pServiceManager) {
        // A registration that is open already keeps listening; a second one
        // would lose the handle of the first.
        if (m_hService == 0) {
            // The library writes to a local, and m_hService takes the value only on success. Both
            // 0 and kMissingEntry count as failure and leave it 0, so the next OpenConnection
            // tries again.
            uint32_t handle = 0;
            const uint32_t result = m_pServiceManager->OpenMulti(&handle, hwnd, &serviceMessageId, 2, 1);
            m_hService = result != 0 && result != CServiceManagerDll::kMissingEntry ? handle : 0;
        }
        m_bOpen = m_hService != 0 ? 1 : 0;
    }
    if (!m_bOpen) TraceLine("CConnection", "OpenConnection() - port " + std::to_string(port) + " not opened");
    return m_bOpen;
}

// Clearing m_hService lets a later OpenConnection register anew and makes a repeated close skip
// CloseMulti. The library objects are kept, so the link can be reopened without another Create.
void CConnection::CloseConnection() {
    if (m_nType == CONNECTION_S0) {
        if (m_pServiceManager && m_hService != 0) m_pServiceManager->CloseMulti(m_hService);
        m_hService = 0;
    } else if (m_pTavrix) {
        m_pTavrix->Close();
    }
    m_bOpen = 0;
}

int CConnection::ReadData(int n) {
    // Keeps the request within the buffer; a negative n becomes 0.
    n = std::clamp(n, 0, static_cast<int>(kConnectionBufferSize));
    if (m_nType == CONNECTION_S0) {
        if (!m_pServiceManager || !m_pBuffer || m_hService == 0) return 0;
        m_pServiceManager->ReceiveData(m_hService, m_pBuffer.get(), static_cast<uint32_t>(n), 0);
        // On S0 this is the clamped request, not a count from the library. The length posted with
        // DL_DATA tells the caller how much to ask for.
        return n;
    }
    if (m_nType == CONNECTION_V24 || m_nType == CONNECTION_USB) {
        if (!m_pTavrix || !m_pBuffer) return 0;
        // A negative result from the client library is reported as 0, so callers see only a byte
        // count.
        return std::max(0, m_pTavrix->Read(m_pBuffer.get(), static_cast<uint32_t>(n)));
    }
    return n;
}

// Without one of the three types nothing is sent, yet the full length is returned as if it had
// been.
int CConnection::Send(const uint8_t* data, unsigned len) {
    if (m_nType == CONNECTION_S0) {
        if (!m_pServiceManager) return 0;
        return static_cast<int>(m_pServiceManager->SendData(m_hService, data, len, 0));
    }
    if (m_nType == CONNECTION_V24 || m_nType == CONNECTION_USB) {
        if (!m_pTavrix) return 0;
        return m_pTavrix->Write(data, len);
    }
    return static_cast<int>(len);
}

int CConnection::Send(const char* text, unsigned len) {
    return Send(reinterpret_cast<const uint8_t*>(text), len);
}

// Uses the registration that OpenConnection obtained, so that has to come first. Other types get 0
// without a library call.
uint32_t CConnection::Dial() {
    if (m_nType != CONNECTION_S0 || !m_pServiceManager) return 0;
    return m_pServiceManager->Connect(m_hService, 0, 0, 0, 0, 0, 0, 1);
}

// Ends the call but keeps m_hService and m_bOpen, so the registration survives; CloseConnection is
// what gives it up.
void CConnection::HangUp() {
    if (m_nType == CONNECTION_S0 && m_pServiceManager && m_hService != 0) m_pServiceManager->Disconnect(m_hService, 0);
}

std::string CConnection::GetCallInfo() {
    if (m_nType != CONNECTION_S0 || !m_pServiceManager || m_hService == 0) return {};
    const char* caller = nullptr;
    const char* called = nullptr;
    uint32_t incoming = 0, connected = 0;
    m_pServiceManager->GetCallInfo(m_hService, &caller, &called, &incoming, &connected);
    // Only the caller's number is passed on. The null test is needed because a std::string must
    // not be built from a null pointer.
    return caller ? std::string(caller) : std::string();
}

void CConnection::PostToPanel(unsigned code, plat::LParam param) {
    plat::postMessage(m_hPanel, panelMessageId, code, param);
}

// Only the low byte selects the code, while m_uiLastNotify keeps the whole wParam. An unknown
// notification is still posted, with code 0.
plat::LResult CConnection::OnConnectionNotify(plat::WParam wParam, plat::LParam) {
    unsigned code = 0;
    switch (wParam & 0xFF) {
        case TVXNOTIFY_CONNECT:
            code = DL_CONNECT;
            break;
        case TVXNOTIFY_DISCONNECT:
            code = DL_DISCONNECT;
            break;
        case TVXNOTIFY_DATA:
            code = DL_DATA;
            break;
        case TVXNOTIFY_BADDATA:
            code = DL_BADDATA;
            break;
        default:
            break;
    }
    PostToPanel(code, 0);
    m_uiLastNotify = static_cast<unsigned>(wParam);
    return 0;
}

// The low word is the code and the high word a length: 0x00800003 splits into code 3 and length
// 128. Unlike the client library's handler, this one posts nothing for an unknown code.
plat::LResult CConnection::OnRtxSvcDownloadNotify(plat::WParam wParam, plat::LParam) {
    const unsigned code = wParam & 0xFFFF;
    const unsigned length = (wParam >> 16) & 0xFFFF;
    switch (code) {
        case SVC_CONNECTED:
            PostToPanel(DL_CONNECT, 0);
            break;
        case SVC_DISCONNECT:
            PostToPanel(DL_DISCONNECT, 0);
            break;
        case SVC_DATARECEIVED:
            PostToPanel(DL_DATA, static_cast<plat::LParam>(length));
            break;
        case SVC_CONNECT_IND:
            // An incoming call is answered here without telling the panel, which gets DL_CONNECT
            // only when SVC_CONNECTED follows.
            if (m_pServiceManager) m_pServiceManager->ConnectResp(m_hService, 0, 1, 0, 0, 0);
            break;
        default:
            break;
    }
    return 0;
}

// The ids are variables whose addresses go to the open calls, so they are compared at run time and
// cannot be switch labels.
plat::LResult CConnection::OnMessage(unsigned msg, plat::WParam wParam, plat::LParam lParam) {
    if (msg == connectionMessageId) return OnConnectionNotify(wParam, lParam);
    if (msg == serviceMessageId) return OnRtxSvcDownloadNotify(wParam, lParam);
    return 0;
}
