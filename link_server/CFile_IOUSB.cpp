#include "CFile_IOUSB.h"

#include <chrono>
#include <cstring>
#include <string>

#include "Trace.h"

namespace {

constexpr const char* kTag = "CFile_IOUSB";
constexpr int kThreadEndWaitMs = 5000;

void Trace(const char* text) {
    TraceLine(kTag, text);
}

}  // namespace

void CFile_IOUSB::Trigger::Set() {
    {
        std::lock_guard g(m_Lock);
        m_bSignalled = true;
    }
    m_Cond.notify_one();
}

void CFile_IOUSB::Trigger::Wait() {
    std::unique_lock g(m_Lock);
    m_Cond.wait(g, [this] { return m_bSignalled; });
    m_bSignalled = false;
}

void CFile_IOUSB::Trigger::Reset() {
    std::lock_guard g(m_Lock);
    m_bSignalled = false;
}

CFile_IOUSB::CFile_IOUSB() : m_pRxBuffer(new unsigned char[RX_BUFFER_SIZE]) {}

CFile_IOUSB::~CFile_IOUSB() {
    Trace("Destructor().");
    if (m_bOpen.load()) Close();
    JoinReceiveThread(kThreadEndWaitMs);
}

void CFile_IOUSB::JoinReceiveThread(int timeoutMs) {
    if (!m_Thread.joinable()) return;
    {
        std::unique_lock g(m_EndLock);
        if (!m_EndCond.wait_for(g, std::chrono::milliseconds(timeoutMs), [this] { return m_bThreadEnded; }))
            Trace("ReceiveThread() did not end in time, waiting for it");
    }
    // The thread uses the device and the buffer until it ends: wait for it.
    m_Thread.join();
}

int CFile_IOUSB::Open(const char* pszDeviceName) {
    Trace("Open().");
    if (!pszDeviceName) {
        Trace("Open() - pszDeviceName==NULL");
        return 0;
    }
    CloseIfFailed();
    if (m_bOpen.load()) {
        Trace("Open() - m_hDevice!=INVALID_HANDLE_VALUE");
        return 0;
    }
    // A thread of an earlier Open has been told to end by Close.
    JoinReceiveThread(kThreadEndWaitMs);
    m_bFailed.store(false);
    m_uiRxLength.store(0);
    m_RxTrigger.Reset();
    if (m_hDevice.open(pszDeviceName) != plat::DeviceStatus::Ok) {
        Trace("Open() - CreateFile failed");
        return 0;
    }
    m_bOpen.store(true);
    {
        std::lock_guard g(m_EndLock);
        m_bThreadEnded = false;
    }
    try {
        m_Thread = std::thread(&CFile_IOUSB::ReceiveThread, this);
    } catch (...) {  // std::thread reports a refused thread as an exception
        Trace("Open() - AfxBeginThread failed");
        m_bOpen.store(false);
        m_hDevice.close();
        std::lock_guard g(m_EndLock);
        m_bThreadEnded = true;
        return 0;
    }
    m_RxTrigger.Set();  // the first read request goes out
    return 1;
}

int CFile_IOUSB::Close() {
    Trace("Close()");
    m_bOpen.store(false);
    m_hDevice.close();  // ends an outstanding read and waits until it has returned
    m_uiRxLength.store(0);
    m_RxTrigger.Set();  // the thread wakes and ends
    return 1;
}

void CFile_IOUSB::CloseIfFailed() {
    // The receive thread only marks a failed device: closing is done here, on
    // the thread that also writes, so no call can meet a handle closed under it.
    if (m_bFailed.exchange(false)) Close();
}

unsigned int CFile_IOUSB::Write(const void* pData, unsigned int uiLength) {
    TraceLine(kTag, "Write().", pData, pData ? static_cast<int>(uiLength) : 0);
    if (!pData) {
        Trace("Write() - pData==NULL");
        return 0;
    }
    CloseIfFailed();
    if (!m_bOpen.load()) {
        Trace("Write() - m_hDevice==INVALID_HANDLE_VALUE");
        return 0;
    }
    return doDeviceWrite(m_hDevice, pData, uiLength);
}

unsigned int CFile_IOUSB::Read(void* pBuffer, unsigned int nBufferSize) {
    if (!pBuffer) {
        Trace("Read() - pBuffer==NULL");
        return 0;
    }
    CloseIfFailed();
    if (!m_bOpen.load()) {
        Trace("Read() - m_hDevice==INVALID_HANDLE_VALUE");
        m_uiRxLength.store(0);
        m_RxTrigger.Set();
        return 0;
    }
    // Acquire: the buffer holds the whole transfer once its length is visible.
    const unsigned int length = m_uiRxLength.load(std::memory_order_acquire);
    if (length == 0) return 0;
    if (nBufferSize < length) {
        // It will never fit: drop it, so that the port goes on receiving.
        TraceLine(kTag, "Read() - nBufferSize too small, transfer dropped!", m_pRxBuffer.get(),
                  static_cast<int>(length));
        m_uiRxLength.store(0);
        m_RxTrigger.Set();
        return 0;
    }
    std::memcpy(pBuffer, m_pRxBuffer.get(), length);
    TraceLine(kTag, "Read().", pBuffer, static_cast<int>(length));
    m_uiRxLength.store(0);
    m_RxTrigger.Set();  // only now may the next read fill the buffer
    return length;
}

unsigned int CFile_IOUSB::doDeviceWrite(plat::Device& hDevice, const void* pData, unsigned int uiLength) {
    unsigned int count = uiLength;
    std::size_t bytes = 0;
    plat::DeviceStatus status =
        hDevice.ioControl(IOCTL_USB_WRITE_FRAME, pData, uiLength, nullptr, 0, &bytes, WRITE_TIMEOUT_MS);
    if (status == plat::DeviceStatus::Ok) {
        count = static_cast<unsigned int>(bytes);
    } else if (status == plat::DeviceStatus::Timeout) {
        // The device took nothing within the wait: the frame was not written.
        Trace("doDeviceWrite() - Write timed out");
        count = 0;
    } else {
        // Failed at once: the count stays, so the link is not closed for it.
        Trace("doDeviceWrite() - Write failed");
    }
    return count;
}

unsigned int CFile_IOUSB::doDeviceRead(plat::Device& hDevice, void* pBuffer, unsigned int nSize, bool& bFailed) {
    Trace("doDeviceRead() - Start");
    std::size_t bytes = 0;
    unsigned int count = 0;
    plat::DeviceStatus status =
        hDevice.ioControl(IOCTL_USB_READ_FRAME, pBuffer, nSize, pBuffer, nSize, &bytes, plat::Device::kWaitForever);
    if (status == plat::DeviceStatus::Ok) {
        count = static_cast<unsigned int>(bytes);
    } else if (status == plat::DeviceStatus::TooLarge) {
        // Longer than the receive buffer: the device dropped it; read on.
        if (TraceIsOn())
            Trace(("doDeviceRead() - transfer of " + std::to_string(bytes) + " bytes too long, dropped").c_str());
    } else {
        // Cancelled or not open: Close ended it, which is no failure of the device.
        if (status != plat::DeviceStatus::Cancelled && status != plat::DeviceStatus::NotOpen)
            Trace("doDeviceRead() - Read failed");
        bFailed = true;
    }
    Trace("doDeviceRead() - Ende");
    return count;
}

void CFile_IOUSB::ReceiveThread() {
    for (;;) {
        m_RxTrigger.Wait();
        if (!m_bOpen.load()) break;
        bool failed = false;
        const unsigned int count = doDeviceRead(m_hDevice, m_pRxBuffer.get(), RX_BUFFER_SIZE, failed);
        if (!m_bOpen.load()) break;
        if (count > 0) {
            // Release: the buffer's contents before the length.
            m_uiRxLength.store(count, std::memory_order_release);
            if (m_Wake) m_Wake();
            continue;  // the next read goes out when Read has taken this one
        }
        if (failed) {
            m_bFailed.store(true);
            if (m_Wake) m_Wake();
            break;
        }
        m_RxTrigger.Set();  // 0 bytes and no error: issue it again
    }
    Trace("ReceiveThread() - stop");
    std::lock_guard g(m_EndLock);
    m_bThreadEnded = true;
    m_EndCond.notify_all();
}
