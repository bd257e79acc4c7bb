// A panel's way to its telephone: a serial port or the USB device through the
// client library (CTavrix), or the ISDN S0 bus through the service-manager
// library. A hidden window receives the libraries' notifications and posts
// them to the panel as panelMessageId. User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "CServiceManagerDll.h"
#include "CTavrix.h"
#include "DownloadConnection.h"
#include "Window.h"

class CConnection : public DownloadConnection, private plat::MessageHandler {
public:
    // The libraries are the ones the program loads; tests may name others.
    explicit CConnection(std::string clientLibrary = "Tavrix.Dll", std::string serviceLibrary = "Drelmo.DLL");
    ~CConnection() override;
    CConnection(const CConnection&) = delete;
    CConnection& operator=(const CConnection&) = delete;

    // Non-zero when the hidden window exists; 0 when the service-manager
    // library (S0) cannot be loaded.
    int Create(plat::Hwnd panel, int type);

    int Type() const override { return m_nType; }
    // port 1..9 (COMn), 10 (USB) or 0 (S0); the open flag.
    int OpenConnection(int port, int service) override;
    void CloseConnection() override;
    // At most kConnectionBufferSize bytes.
    int ReadData(int n) override;
    const uint8_t* Buffer() const override { return m_pBuffer.get(); }
    int Send(const uint8_t* data, unsigned len) override;
    int Send(const char* text, unsigned len);
    // S0 only.
    uint32_t Dial();
    void HangUp() override;
    std::string GetCallInfo() override;

    plat::LResult OnConnectionNotify(plat::WParam wParam, plat::LParam lParam);
    plat::LResult OnRtxSvcDownloadNotify(plat::WParam wParam, plat::LParam lParam);

    int IsOpen() const { return m_bOpen; }
    unsigned LastNotification() const { return m_uiLastNotify; }
    plat::Hwnd Hwnd() const { return m_wnd.hwnd(); }

private:
    plat::LResult OnMessage(unsigned msg, plat::WParam wParam, plat::LParam lParam) override;
    void PostToPanel(unsigned code, plat::LParam param);

    int m_bOpen = 0;
    std::unique_ptr<uint8_t[]> m_pBuffer;
    unsigned m_uiLastNotify = 0;
    int m_nType = 0;
    int m_nPort = 0;
    std::unique_ptr<CServiceManagerDll> m_pServiceManager;
    uint32_t m_hService = 0;
    std::unique_ptr<CTavrix> m_pTavrix;
    plat::Window m_wnd;
    plat::Hwnd m_hPanel = 0;
    std::string m_clientLibrary;
    std::string m_serviceLibrary;
};
