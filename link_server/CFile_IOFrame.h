// One serial port (COM1..COM9) carrying byte-stuffed layer-2 frames. Never
// blocks: Write hands the stuffed frame to a ring of transmit entries, each kept
// until the driver has taken all of it; Read returns the next complete frame of
// the bytes received so far. Owned by the link table; user-interface thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "FrameScanner.h"
#include "SerialPort.h"

class CFile_IOFrame : private FrameScanner::Listener {
public:
    CFile_IOFrame();
    ~CFile_IOFrame();
    CFile_IOFrame(const CFile_IOFrame&) = delete;
    CFile_IOFrame& operator=(const CFile_IOFrame&) = delete;

    // name "COM1".."COM9"; 1 open, 0 failed (traced).
    int Open(const char* name, unsigned maxFrame, unsigned txCount, uint32_t baud, int RtsCtsFlow, int DsrCheck,
             int CtsCheck);
    // The length when the frame was handed to the port, else 0.
    unsigned Write(const uint8_t* pbData, unsigned uiDataLen);
    // The length of the next complete frame copied into the buffer, 0 for none.
    unsigned Read(uint8_t* pbBuffer, unsigned uiBufferSize);
    // Non-zero while a transmit entry is free; reclaims at most one finished entry.
    int TxSpace();
    int Close();

    bool IsOpen() const { return m_port.isOpen(); }
    // The line hung up or failed (the telephone went): nothing more gets through.
    bool IsGone() const { return m_port.isGone(); }
    // The port's descriptor, to wait on (-1 while closed).
    int Fd() const { return m_port.fd(); }
    // A frame in flight still has bytes the driver has not taken.
    bool TxWaiting() const;
    // Every frame handed over has left the line. A pseudo-terminal never
    // tells when its far end has taken the bytes: it counts as not drained.
    bool Drained() const { return !TxWaiting() && !m_port.isPseudoTerminal() && !m_port.outputPending(); }
    // Scan state: 0 hunting for BEG, 1 inside a frame, 2 after ESC.
    int ScanState() const { return m_pScanner ? m_pScanner->GetState() : 0; }

private:
    struct TxEntry {
        std::unique_ptr<uint8_t[]> buf;  // the stuffed frame
        size_t len = 0;
        size_t sent = 0;  // bytes the driver has taken
        bool done = false;
    };

    static size_t FrameEncode(const uint8_t* frame, size_t len, uint8_t* out);
    unsigned FrameScan();
    // Hands waiting bytes of the entries in flight to the driver, oldest first.
    void TxPump();
    // Pushes one entry; false on a write error (the entry is then done).
    bool TxPush(TxEntry& e);
    void OnDrop(FrameScanner::Drop why, const uint8_t* frame, size_t len) override;

    std::string m_szName;  // empty while closed
    plat::SerialPort m_port;
    uint32_t m_uiBaud = 0;
    int m_RtsCtsFlow = 0;
    int m_DsrCheck = 0;
    int m_CtsCheck = 0;

    unsigned m_uiTxInFlight = 0;
    unsigned m_uiTxNext = 0;
    unsigned m_uiTxOldest = 0;
    std::unique_ptr<TxEntry*[]> m_pTxIOCtrl;

    unsigned m_uiQueueSize = 0;  // txCount × largest stuffed frame, for each direction
    unsigned m_uiMaxFrame = 0;
    unsigned m_uiMaxStuffed = 0;
    unsigned m_uiTxCount = 0;

    unsigned m_uiScanCount = 0;
    unsigned m_uiScanPos = 0;
    unsigned m_uiScanSize = 0;
    std::unique_ptr<uint8_t[]> m_pScanBuf;

    std::unique_ptr<FrameScanner> m_pScanner;  // frame buffer and scan state
    unsigned m_uiFrameLen = 0;
    bool m_bReadFailed = false;  // the last read of the port failed
    bool m_bShortRead = false;   // the last read took less than it asked for
};
