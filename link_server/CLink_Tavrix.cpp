#include "CLink_Tavrix.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "LinkHandleTable.h"
#include "LinkRequest.h"
#include "Process.h"
#include "Session.h"
#include "Trace.h"
#include "Window.h"

namespace {

constexpr const char* kTag = "CLink_Tavrix";
constexpr const char* kServerName = "Tavrixs";
constexpr const char* kMessageName = "Tavrix_Message";
// How long a started server may take until its window can be found. Longer
// than a usual start, so that a slow start is not taken for a failed one
// (which would leave a server running that no client uses).
constexpr unsigned kServerStartWaitMs = 5000;
constexpr unsigned kStartLockWaitMs = kServerStartWaitMs + 2000;

void Trace(const std::string& text) {
    TraceLine(kTag, text);
}

void CopyText(char* to, const char* from, unsigned int max) {
    unsigned int n = 0;
    if (from)
        while (n < max && from[n]) ++n;
    if (n) std::memcpy(to, from, n);
    to[n] = 0;
}

CQueue_MMFile* NewQueue() {
    return new (std::nothrow) CQueue_MMFile;
}

// The first findable window whose caption is the name, through the callback.
plat::Hwnd FindServerWindow(const char* pszName) {
    CLink_Tavrix::EnumContext ctx{pszName, 0};
    for (const plat::WindowInfo& w : plat::enumWindows())
        if (CLink_Tavrix::EnumServerWindow(w.hwnd, w.caption.c_str(), &ctx) == 0) break;
    return ctx.hFound;
}

}  // namespace

CQueue_MMFile* (*CLink_Tavrix::s_pfnNewQueue)() = NewQueue;

CLink_Tavrix::CLink_Tavrix()
    : m_szName{},
      m_bServer(0),
      m_bConnect(0),
      m_pRxQueue(nullptr),
      m_pTxQueue(nullptr),
      m_hWnd(0),
      m_szApp{},
      m_lParam(0),
      m_uiMsg(0),
      m_uiCom(0),
      m_uiService(0),
      m_uiDataLen(0),
      m_uiBlocks(0),
      m_szParam{},
      m_iParam(0),
      m_uiHandle(0) {}

CLink_Tavrix::~CLink_Tavrix() {
    Close();
    if (m_uiHandle) LinkHandleTable::Instance().Forget(m_uiHandle, this);
}

std::uint32_t CLink_Tavrix::Handle() {
    if (!m_uiHandle) m_uiHandle = LinkHandleTable::Instance().Add(this);
    return m_uiHandle;
}

int CLink_Tavrix::Open(const char* pszBaseName, int bServer, int bConnect, unsigned int uiCom, unsigned int uiService,
                       plat::Hwnd hWnd, const char* pszApp, std::uint32_t lParam, unsigned int* pMsgOut,
                       unsigned int uiDataLen, unsigned int uiBlocks, const char* pszParam, int iParam) {
    Trace(bServer ? "Open(Server)" : "Open(Client)");
    if (m_pRxQueue) {
        Trace("Open() fails, is opened!");
        return OPEN_ALREADY;
    }
    const char* base = pszBaseName ? pszBaseName : "Link";
    if (std::strlen(base) > MAX_BASE_NAME) {
        Trace("Open() name too long!");
        return OPEN_NAME_TOO_LONG;
    }

    m_bConnect = bConnect;
    m_bServer = bServer;
    m_hWnd = hWnd;
    m_lParam = lParam ? lParam : Handle();
    m_uiCom = uiCom;
    m_uiService = uiService;
    m_uiDataLen = uiDataLen;
    m_uiBlocks = uiBlocks;
    CopyText(m_szApp, pszApp, MAX_TEXT);
    m_iParam = iParam;
    CopyText(m_szParam, pszParam, MAX_TEXT);
    std::snprintf(m_szName, sizeof m_szName, "%s_C%02X_S%02X", base, uiCom, uiService);

    m_uiMsg = plat::registerWindowMessage(kMessageName);
    if (m_uiMsg == 0) {
        Trace("Open() RegisterWindowMessage() fails!");
        // The usual cause: a session folder that was refused; say which and why.
        if (!plat::sessionDirProblem().empty()) Trace("Open() " + plat::sessionDirProblem());
        return OPEN_NO_MESSAGE;
    }
    if (pMsgOut) *pMsgOut = m_uiMsg;

    if (!m_bServer) {
        Trace("Open() Ensure server is running.");
        plat::Hwnd hServer = GetRunProcessHwnd(kServerName, 1);
        if (!hServer) {
            Trace("Open() Can't start server!");
            Close();
            return OPEN_NO_SERVER;
        }
        m_uiServerPid = plat::hwndProcessId(hServer);
        Trace("Open() Notify server.");
        const std::uint8_t cmd = m_bConnect ? LinkRequest::CONNECT : LinkRequest::LISTEN;
        auto asked = std::chrono::steady_clock::now();
        plat::LResult accepted = SendLinkRequest(cmd, hServer);
        if (!accepted && !plat::isWindow(hServer)) {
            // The server was ending and took no request: ask the one that runs now.
            const plat::Hwnd hNext = GetRunProcessHwnd(kServerName, 1);
            if (hNext && hNext != hServer) {
                Trace("Open() server ended meanwhile, asked again.");
                hServer = hNext;
                m_uiServerPid = plat::hwndProcessId(hServer);
                asked = std::chrono::steady_clock::now();
                accepted = SendLinkRequest(cmd, hServer);
            }
        }
        if (!accepted) {
            Trace("Open() comport with this service occupied!");
            if (std::chrono::steady_clock::now() - asked >= std::chrono::milliseconds(plat::kSendTimeoutMs))
                WithdrawLateRequest(hServer);
            Close();
            return OPEN_REFUSED;
        }
    }

    std::string rxName = m_szName;
    std::string txName = m_szName;
    unsigned int dataLen = 0;
    unsigned int blocks = 0;
    if (m_bServer) {
        Trace(std::string("Open(") + m_szName + ") create.");
        rxName += "_Rx";
        txName += "_Tx";
        dataLen = m_uiDataLen;
        blocks = m_uiBlocks;
    } else {
        Trace(std::string("Open(") + m_szName + ") open.");
        rxName += "_Tx";
        txName += "_Rx";
    }

    m_pRxQueue = s_pfnNewQueue();
    if (!m_pRxQueue) {
        Trace("Open() fails, Can't build RxQueue!");
        // The server has accepted the link already: tell it, so nothing stays.
        if (!m_bServer) NotifyServerClosed();
        return OPEN_NO_QUEUE_OBJECT;
    }
    if (!m_pRxQueue->Open(rxName.c_str(), dataLen, blocks)) {
        Trace("Open() Open RxQueue fails!");
        Close();
        return OPEN_QUEUE_FAILED;
    }
    m_pTxQueue = s_pfnNewQueue();
    if (!m_pTxQueue) {
        Trace("Open() fails, Can't build TxQueue!");
        Close();
        return OPEN_NO_QUEUE_OBJECT;
    }
    if (!m_pTxQueue->Open(txName.c_str(), dataLen, blocks)) {
        Trace("Open() Open TxQueue fails!");
        Close();
        return OPEN_QUEUE_FAILED;
    }
    return OPEN_OK;
}

void CLink_Tavrix::Close() {
    Trace(std::string("Close(") + m_szName + ").");
    if (!m_pRxQueue) return;
    m_pRxQueue->Close();
    delete m_pRxQueue;
    m_pRxQueue = nullptr;
    if (m_pTxQueue) {
        m_pTxQueue->Close();
        delete m_pTxQueue;
        m_pTxQueue = nullptr;
    }
    if (!m_bServer) NotifyServerClosed();
}

void CLink_Tavrix::WithdrawLateRequest(plat::Hwnd hServer) {
    // No answer in time. The server refuses a request past its deadline, but
    // may have taken this one just before: withdraw it, unless this program
    // holds the pair through another link (which the withdrawal would end).
    bool held = false;
    LinkHandleTable::Instance().ForEach([&](CLink_Tavrix& other) {
        if (&other != this && other.IsOpen() && other.Com() == m_uiCom && other.Service() == m_uiService) held = true;
    });
    if (held) return;
    Trace("Open() no answer in time, request withdrawn.");
    SendLinkRequest(LinkRequest::DISCONNECT, hServer);
}

void CLink_Tavrix::NotifyServerClosed() {
    plat::Hwnd hServer = GetRunProcessHwnd(kServerName, 0);
    // A server that has gone, or one started since, has no link of ours.
    if (hServer && (m_bServerGone || (m_uiServerPid && plat::hwndProcessId(hServer) != m_uiServerPid))) hServer = 0;
    if (!hServer) {
        Trace("Close() Server not running!");
        return;
    }
    Trace("Close() Notify server.");
    if (SendLinkRequest(LinkRequest::DISCONNECT, hServer) == 0) Trace("Close() comport with this service don't exist!");
}

unsigned int CLink_Tavrix::Write(const void* pbData, unsigned int uiDataLen) {
    if (TraceIsOn()) TraceLine(kTag, "Write().", pbData, pbData ? static_cast<int>(uiDataLen) : 0);
    if (!m_pRxQueue || !m_pTxQueue) {
        Trace("Write() Not opened!");
        return 0;
    }
    if (m_bServerGone) {
        Trace("Write() Server gone!");
        return 0;
    }
    return m_pTxQueue->Write(pbData, uiDataLen);
}

unsigned int CLink_Tavrix::Read(void* pbBuffer, unsigned int uiBufferSize) {
    if (!m_pRxQueue || m_bServerGone) return 0;
    return m_pRxQueue->Read(pbBuffer, uiBufferSize);
}

int CLink_Tavrix::EnumServerWindow(plat::Hwnd hWnd, const char* pszCaption, EnumContext* pContext) {
    char caption[260];
    CopyText(caption, pszCaption, sizeof caption - 1);  // captions are read up to 259 characters
    if (std::strcmp(caption, pContext->pszName) == 0) {
        pContext->hFound = hWnd;
        return 0;
    }
    return 1;
}

plat::Hwnd CLink_Tavrix::GetRunProcessHwnd(const char* pszName, int bStart) {
    Trace(std::string("GetRunProcessHwnd(") + pszName + ")");
    plat::Hwnd hWnd = FindServerWindow(pszName);
    if (hWnd) {
        Trace("GetRunProcessHwnd() success.");
        return hWnd;
    }
    Trace("GetRunProcessHwnd() Window Handle not found.");
    if (!bStart) return 0;

    // One client at a time finds, starts and waits: two clients starting at
    // once leave one server. Whoever waited finds the server started meanwhile.
    plat::SessionLock lock(std::string(pszName) + "-start", kStartLockWaitMs);
    hWnd = FindServerWindow(pszName);
    if (hWnd) {
        Trace("GetRunProcessHwnd() success.");
        return hWnd;
    }
    Trace("GetRunProcessHwnd() Create Process.");
    plat::StartResult started =
        plat::startProgramHidden(std::string(pszName) + ".exe", kServerStartWaitMs,
                                 reinterpret_cast<const void*>(&CLink_Tavrix::GetRunProcessHwnd));
    if (started == plat::StartResult::NotFound || started == plat::StartResult::Failed) {
        Trace("GetRunProcessHwnd() Create Process fails!");
        return 0;
    }
    if (started != plat::StartResult::Ready) {
        Trace("GetRunProcessHwnd() WaitForInputIdle() fails!");
        return 0;
    }
    hWnd = FindServerWindow(pszName);
    if (hWnd) {
        Trace("GetRunProcessHwnd() success.");
        return hWnd;
    }
    Trace("GetRunProcessHwnd() Window Handle not found!");
    return 0;
}

plat::LResult CLink_Tavrix::SendLinkRequest(std::uint8_t bCmd, plat::Hwnd hServer) {
    // Port and service travel in one byte each; a larger number would name
    // another link, so it is refused here as the server would refuse it.
    if (m_uiCom > 0xFF || m_uiService > 0xFF) return 0;
    LinkRequest req;
    req.bCmd = bCmd;
    req.bService = static_cast<std::uint8_t>(m_uiService);
    req.bCom = static_cast<std::uint8_t>(m_uiCom);
    req.lParam = m_lParam;
    req.hWnd = m_hWnd;
    req.SetApp(m_szApp);
    req.SetParam(m_szParam);
    req.iParam = m_iParam;
    // The server refuses a link request that comes after the send below has
    // stopped waiting; nobody would take the link.
    if (bCmd != LinkRequest::DISCONNECT)
        req.SetDeadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(plat::kSendTimeoutMs));
    std::array<std::uint8_t, LinkRequest::SIZE> bytes = req.Serialize();
    plat::COPYDATASTRUCT cds;
    cds.dwData = 0;
    cds.cbData = LinkRequest::SIZE;
    cds.lpData = bytes.data();
    return plat::sendMessage(hServer, plat::WM_COPYDATA, m_hWnd, reinterpret_cast<plat::LParam>(&cds));
}
