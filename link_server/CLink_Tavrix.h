// One end of a link between a client program and the link server for one pair
// of port and service number. Client side (bServer 0): Open finds or starts
// the server, sends it the link request and opens the two queues the server
// created; Close closes them and sends DISCONNECT. Server side (bServer 1):
// Open creates the two queues, Close only closes them. Everything runs on the
// caller's thread; no event loop is needed.
#pragma once

#include <atomic>
#include <cstdint>

#include "CQueue_MMFile.h"
#include "Message.h"

class CLink_Tavrix {
public:
    static constexpr unsigned int MAX_BASE_NAME = 248;
    static constexpr unsigned int MAX_NAME = 263;
    static constexpr unsigned int MAX_TEXT = 260;

    // Open codes.
    static constexpr int OPEN_OK = 0;
    static constexpr int OPEN_ALREADY = 1;
    static constexpr int OPEN_NAME_TOO_LONG = 2;
    static constexpr int OPEN_NO_QUEUE_OBJECT = 3;
    static constexpr int OPEN_QUEUE_FAILED = 4;
    static constexpr int OPEN_NO_MESSAGE = 7;
    static constexpr int OPEN_NO_SERVER = 8;
    static constexpr int OPEN_REFUSED = 9;

    CLink_Tavrix();
    ~CLink_Tavrix();
    CLink_Tavrix(const CLink_Tavrix&) = delete;
    CLink_Tavrix& operator=(const CLink_Tavrix&) = delete;

    // lParam 0: the link's own handle (Handle()) is posted back instead.
    // pMsgOut, when given, receives the id of "Tavrix_Message" as soon as it
    // is registered. pszBaseName none: "Link"; pszParam may be none.
    int Open(const char* pszBaseName, int bServer, int bConnect, unsigned int uiCom, unsigned int uiService,
             plat::Hwnd hWnd, const char* pszApp, std::uint32_t lParam, unsigned int* pMsgOut, unsigned int uiDataLen,
             unsigned int uiBlocks, const char* pszParam, int iParam);
    void Close();
    unsigned int Write(const void* pbData, unsigned int uiDataLen);
    unsigned int Read(void* pbBuffer, unsigned int uiBufferSize);

    // The server window (caption exactly pszName), started as the program
    // pszName ".exe" when bStart is set and none runs; 0 when none.
    static plat::Hwnd GetRunProcessHwnd(const char* pszName, int bStart);
    // Enumeration callback: 0 (stop) at the window whose caption is the name.
    struct EnumContext {
        const char* pszName;
        plat::Hwnd hFound;
    };
    static int EnumServerWindow(plat::Hwnd hWnd, const char* pszCaption, EnumContext* pContext);
    // Sends a LinkRequest of the object's fields; the server's answer.
    plat::LResult SendLinkRequest(std::uint8_t bCmd, plat::Hwnd hServer);

    // The link's non-zero 32-bit handle in this module's LinkHandleTable,
    // made on first use and valid until the object is destroyed.
    std::uint32_t Handle();
    bool HasHandle() const { return m_uiHandle != 0; }

    const char* Name() const { return m_szName; }
    unsigned int MessageId() const { return m_uiMsg; }
    std::uint32_t LParam() const { return m_lParam; }
    plat::Hwnd HWnd() const { return m_hWnd; }
    unsigned int Com() const { return m_uiCom; }
    unsigned int Service() const { return m_uiService; }
    int IsOpen() const { return m_pRxQueue != nullptr; }
    const char* App() const { return m_szApp; }
    const char* Param() const { return m_szParam; }
    int IParam() const { return m_iParam; }
    int IsConnect() const { return m_bConnect; }

    // Client side: the process of the server that accepted the link (0 before).
    std::uint32_t ServerProcess() const { return m_uiServerPid; }
    // Set once that server has gone: Read and Write answer 0 from then on,
    // and Close tells no server. Any thread.
    void SetServerGone() { m_bServerGone = 1; }
    int ServerGone() const { return m_bServerGone; }

    // Builds a queue object; replaced by tests to make building fail.
    static CQueue_MMFile* (*s_pfnNewQueue)();

protected:
    char m_szName[MAX_NAME + 1];
    int m_bServer;
    int m_bConnect;
    CQueue_MMFile* m_pRxQueue;
    CQueue_MMFile* m_pTxQueue;
    plat::Hwnd m_hWnd;
    char m_szApp[MAX_TEXT + 1];
    std::uint32_t m_lParam;
    unsigned int m_uiMsg;
    unsigned int m_uiCom;
    unsigned int m_uiService;
    unsigned int m_uiDataLen;
    unsigned int m_uiBlocks;
    char m_szParam[MAX_TEXT + 1];
    int m_iParam;

private:
    void NotifyServerClosed();
    void WithdrawLateRequest(plat::Hwnd hServer);
    std::uint32_t m_uiHandle;
    std::uint32_t m_uiServerPid = 0;
    std::atomic<int> m_bServerGone{0};
};
