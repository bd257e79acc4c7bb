// One USB port device of the telephone: bare layer-2 frames, one per transfer.
// Owned and called by the link table on the user-interface thread (Open, Write,
// Read, Close, destructor); a receive thread of the object keeps one read
// outstanding and holds each received transfer until Read takes it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "Device.h"

class CFile_IOUSB {
public:
    static constexpr uint32_t IOCTL_USB_WRITE_FRAME = plat::kDeviceWriteFrame;  // 0x0022A044
    static constexpr uint32_t IOCTL_USB_READ_FRAME = plat::kDeviceReadFrame;    // 0x00226048
    static constexpr unsigned int RX_BUFFER_SIZE = 4096;
    // How long a write may wait for the device before it counts as not written.
    static constexpr int WRITE_TIMEOUT_MS = 500;

    CFile_IOUSB();
    virtual ~CFile_IOUSB();
    CFile_IOUSB(const CFile_IOUSB&) = delete;
    CFile_IOUSB& operator=(const CFile_IOUSB&) = delete;

    // "\\.\TVXUSB%d"; 1 open, 0 failed.
    int Open(const char* pszDeviceName);
    // The byte count written, 0 when nothing was written.
    unsigned int Write(const void* pData, unsigned int uiLength);
    // The length of the received transfer copied, 0 when none.
    unsigned int Read(void* pBuffer, unsigned int nBufferSize);
    int TxSpace() { return 1; }
    int Close();

    // Open and receiving: 0 once a read request has failed (unplugged).
    int IsPresent() const { return m_bOpen.load() && !m_bFailed.load(); }
    // Called by the receive thread after a transfer has come or receiving
    // failed; set before Open.
    void SetWake(std::function<void()> wake) { m_Wake = std::move(wake); }

private:
    // Auto-reset event: Set wakes one Wait, or the next one.
    class Trigger {
    public:
        void Set();
        void Wait();
        void Reset();

    private:
        std::mutex m_Lock;
        std::condition_variable m_Cond;
        bool m_bSignalled = false;
    };

    unsigned int doDeviceWrite(plat::Device& hDevice, const void* pData, unsigned int uiLength);
    unsigned int doDeviceRead(plat::Device& hDevice, void* pBuffer, unsigned int nSize, bool& bFailed);
    void ReceiveThread();
    void JoinReceiveThread(int timeoutMs);
    void CloseIfFailed();

    plat::Device m_hDevice;
    std::atomic<bool> m_bOpen{false};    // the handle is valid
    std::atomic<bool> m_bFailed{false};  // a read failed: the user-interface thread closes the device
    Trigger m_RxTrigger;
    std::unique_ptr<unsigned char[]> m_pRxBuffer;
    std::atomic<unsigned int> m_uiRxLength{0};  // published after the buffer (release/acquire)
    std::function<void()> m_Wake;
    std::thread m_Thread;
    std::mutex m_EndLock;
    std::condition_variable m_EndCond;
    bool m_bThreadEnded = true;
};
