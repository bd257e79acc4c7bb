// A panel's connection as the panel sees it: made for a kind, opened, asked
// whether it is open. The program's is CConnection; tests give their own.
#pragma once

#include <functional>
#include <memory>

#include "CConnection.h"
#include "DownloadConnection.h"

class PanelConnection : public DownloadConnection {
public:
    // The hidden window and the libraries; 0 when it cannot be made.
    virtual int Create(plat::Hwnd panel, int type) = 0;
    virtual bool IsOpen() const = 0;
};

using PanelConnectionFactory = std::function<std::unique_ptr<PanelConnection>()>;

// CConnection behind the panel's interface.
class CConnectionPanel : public PanelConnection {
public:
    int Create(plat::Hwnd panel, int type) override { return m_c.Create(panel, type); }
    bool IsOpen() const override { return m_c.IsOpen() != 0; }
    int Type() const override { return m_c.Type(); }
    int OpenConnection(int port, int service) override { return m_c.OpenConnection(port, service); }
    void CloseConnection() override { m_c.CloseConnection(); }
    int ReadData(int n) override { return m_c.ReadData(n); }
    const uint8_t* Buffer() const override { return m_c.Buffer(); }
    int Send(const uint8_t* data, unsigned len) override { return m_c.Send(data, len); }
    void HangUp() override { m_c.HangUp(); }
    std::string GetCallInfo() override { return m_c.GetCallInfo(); }

private:
    CConnection m_c;
};
