// The ISDN S0 port (port 20 of the link table): one call through the
// service-manager library, one layer-2 frame per block of the call, no byte
// stuffing. A hidden window receives the library's notifications; received
// blocks wait in a small queue, in order, until the scan pass reads them.
// User-interface thread only (the notifications arrive on its event loop).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "CServiceManagerDll.h"
#include "Window.h"

class CFile_IO_S0 : private plat::MessageHandler {
public:
    static constexpr unsigned kRxBufferSize = 4096;
    static constexpr unsigned kDialParamSize = 261;
    // Received blocks kept while the scan pass has not read them.
    static constexpr size_t kRxQueueBlocks = 32;

    // The library is the one the link server loads; tests may name another.
    explicit CFile_IO_S0(std::string library = "Drelmo.DLL");
    ~CFile_IO_S0() override;
    CFile_IO_S0(const CFile_IO_S0&) = delete;
    CFile_IO_S0& operator=(const CFile_IO_S0&) = delete;

    // 1 open (the call is up), 0 failed.
    int Open(const char* pszDeviceName, const char* pszParam, int32_t iParam);
    // 1 closed, 0 failed (the port stays open).
    int Close();
    // The length, or 0 when not written.
    unsigned Write(const uint8_t* pData, unsigned len);
    // The length of the oldest received block copied, or 0.
    unsigned Read(uint8_t* pBuffer, unsigned nBufferSize);
    // Handler of the service manager's message; 1 for every code.
    int OnSManagerNotify(plat::WParam wParam, plat::LParam lParam);

    // 1 while the call is up: 0 after Close and after the far end hung up.
    int IsOpen() const { return m_bOpen; }
    plat::Hwnd Hwnd() const { return m_wnd.hwnd(); }
    int LoadResult() const { return m_iLoadResult; }
    const char* DialParam() const { return m_szParam; }
    int32_t IParam() const { return m_iParam; }

    // The program-wide id of the message that the service manager posts (0 until _Open).
    static unsigned MessageId();

private:
    plat::LResult OnMessage(unsigned msg, plat::WParam wParam, plat::LParam lParam) override;
    void Fetch(unsigned announced);

    std::unique_ptr<CServiceManagerDll> m_pSManager;
    int m_iLoadResult = 2;
    int m_bOpen = 0;
    std::unique_ptr<uint8_t[]> m_pRxBuffer;
    std::deque<std::vector<uint8_t>> m_rxBlocks;
    int32_t m_iParam = 0;
    char m_szParam[kDialParamSize] = {};
    plat::Window m_wnd;
};
