// What the download state machine needs of a panel's connection: CConnection
// in the program, a stand-in in the tests. User-interface thread only.
#pragma once

#include <cstdint>
#include <string>

class DownloadConnection {
public:
    virtual ~DownloadConnection() = default;

    // CONNECTION_S0, CONNECTION_V24 or CONNECTION_USB.
    virtual int Type() const = 0;
    // The open flag: 1 when open.
    virtual int OpenConnection(int port, int service) = 0;
    virtual void CloseConnection() = 0;
    // Fills the receive buffer; the number of bytes now in it.
    virtual int ReadData(int n) = 0;
    virtual const uint8_t* Buffer() const = 0;
    virtual int Send(const uint8_t* data, unsigned len) = 0;
    virtual void HangUp() = 0;
    // The caller's number of the current ISDN call; empty for the other types.
    virtual std::string GetCallInfo() = 0;
};
