#include "CFile_IOFrame.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "PortFailure.h"
#include "Trace.h"

namespace {
constexpr const char* kTag = "CFile_IOFrame";
void T(const std::string& text) {
    TraceLine(kTag, text);
}
void T(const std::string& text, const void* data, size_t len) {
    TraceLine(kTag, text, data, static_cast<int>(len));
}
// Why a port cannot be opened, on standard error as well as in the trace
// (which is off by default).
void Refused(const std::string& name, const std::string& path, const std::string& why) {
    std::fprintf(stderr, "Tavrixs: cannot open %s (%s): %s\n", name.c_str(), path.empty() ? "no device" : path.c_str(),
                 why.c_str());
    plat::recordPortFailure(name, path, why);
}
}  // namespace

CFile_IOFrame::CFile_IOFrame() {
    T("Constructor().");
}

CFile_IOFrame::~CFile_IOFrame() {
    T("Destructor().");
    Close();
}

size_t CFile_IOFrame::FrameEncode(const uint8_t* frame, size_t len, uint8_t* out) {
    // The leading colons choose the free function; without them this method would call itself.
    return ::FrameEncode(frame, len, out);
}

int CFile_IOFrame::Open(const char* name, unsigned maxFrame, unsigned txCount, uint32_t baud, int RtsCtsFlow,
                        int DsrCheck, int CtsCheck) {
    T(std::string("Open(") + (name ? name : "") + ").");
    if (m_port.isOpen()) {
        T("Open() fails, already opened!");
        return 0;
    }
    m_szName = name ? std::string(name).substr(0, 263) : std::string();
    m_uiMaxFrame = maxFrame;
    m_uiMaxStuffed = static_cast<unsigned>(StuffedSize(maxFrame));
    m_uiTxCount = txCount;
    m_uiBaud = baud;
    m_RtsCtsFlow = RtsCtsFlow;
    m_DsrCheck = DsrCheck;
    m_CtsCheck = CtsCheck;

    std::string why;
    const std::string path = plat::serialDevicePath(m_szName, &why);
    if (!why.empty()) T("Open() " + why + "!");
    if (maxFrame == 0 || txCount == 0) {
        T("Open() invalid maxFrame/txCount!");
        Close();
        return 0;
    }
    if (path.empty() || !m_port.open(path, &why)) {
        if (path.empty()) why = "not a COM port name";
        T("Open() " + m_szName + " (" + (path.empty() ? std::string("no device") : path) + "): " + why);
        T("Open() CreateFile fails!");
        Refused(m_szName, path, why);
        m_szName.clear();
        return 0;
    }
    if (m_port.isPseudoTerminal()) T("Open() " + path + " is a pseudo-terminal: DSR and CTS count as on.");

    if (DsrCheck || CtsCheck) {
        unsigned lines = 0;
        if (!m_port.modemLines(&lines, &why)) {
            T("Open() " + path + ": " + why);
            T("Open() GetCommModemStatus() fails!");
            Refused(m_szName, path, why + " (DSR/CTS checks are on)");
            Close();
            return 0;
        }
        if (DsrCheck && !(lines & plat::SerialPort::DSR)) {
            T("Open() DSR is not set!");
            Refused(m_szName, path, "DSR is off (DSR check is on)");
            Close();
            return 0;
        }
        if (CtsCheck && !(lines & plat::SerialPort::CTS)) {
            T("Open() CTS is not set!");
            Refused(m_szName, path, "CTS is off (CTS check is on)");
            Close();
            return 0;
        }
    }

    // RTS/CTS: the kernel has one flag for both directions; it follows the
    // lowest bit (CTS output flow). Without it RTS is held on.
    plat::SerialLine line;
    line.baud = baud;
    line.ctsOutFlow = (RtsCtsFlow & 1) != 0;
    if (!m_port.setLine(line, &why)) {
        T("Open() " + path + ": " + why);
        T("Open() SetCommState fails!");
        Refused(m_szName, path, why);
        Close();
        return 0;
    }
    // The kernel's own buffers serve as the driver queues.
    m_uiQueueSize = txCount * m_uiMaxStuffed;

    m_pTxIOCtrl.reset(new (std::nothrow) TxEntry*[txCount]());
    if (!m_pTxIOCtrl) {
        T("Open() new m_pTxIOCtrl fails!");
        Close();
        return 0;
    }
    for (unsigned i = 0; i < txCount; ++i) {
        TxEntry* e = new (std::nothrow) TxEntry;
        if (e) e->buf.reset(new (std::nothrow) uint8_t[m_uiMaxStuffed]);
        if (!e || !e->buf) {
            delete e;
            T("Open() new m_pTxIOCtrl entry fails!");
            Close();
            return 0;
        }
        m_pTxIOCtrl[i] = e;
    }
    m_uiTxInFlight = m_uiTxNext = m_uiTxOldest = 0;

    m_uiScanSize = 4 * m_uiMaxStuffed;
    m_pScanBuf.reset(new (std::nothrow) uint8_t[m_uiScanSize]);
    m_pScanner.reset(new (std::nothrow) FrameScanner(maxFrame, this));
    if (!m_pScanBuf || !m_pScanner) {
        T("Open() new scan buffer fails!");
        Close();
        return 0;
    }
    m_uiScanCount = m_uiScanPos = 0;
    m_uiFrameLen = 0;
    m_bReadFailed = false;
    m_bShortRead = false;
    plat::clearPortFailure(m_szName);
    return 1;
}

// Writes as much of the entry as the port takes and remembers the position in sent. If the port
// takes 12 of 20 bytes and then 0, the result is true with done still false, and the next call
// goes on at byte 12. Only a write error gives false; done is set then too, so that a lost frame
// does not block the ring.
bool CFile_IOFrame::TxPush(TxEntry& e) {
    while (e.sent < e.len) {
        const long n = m_port.write(e.buf.get() + e.sent, e.len - e.sent);
        if (n < 0) {
            e.done = true;
            return false;
        }
        if (n == 0) return true;  // the driver takes nothing more now
        e.sent += static_cast<size_t>(n);
    }
    e.done = true;
    return true;
}

void CFile_IOFrame::TxPump() {
    // Goes from the oldest entry to the newest and stops at the first one that is not finished,
    // because a later frame would otherwise land in the middle of it.
    for (unsigned k = 0; k < m_uiTxInFlight; ++k) {
        TxEntry& e = *m_pTxIOCtrl[(m_uiTxOldest + k) % m_uiTxCount];
        if (e.done) continue;
        if (!TxPush(e)) {
            T("TxSpace() WriteFile fails, frame lost!", e.buf.get(), e.len);
            continue;
        }
        if (!e.done) return;  // frames go out in order
    }
}

// Pushes waiting frames, then frees at most one entry, the oldest, if it is done. With 4 of 4 in
// flight and the oldest done, 3 remain and there is room. The result is 0 while the ring stays
// full.
int CFile_IOFrame::TxSpace() {
    if (m_uiTxInFlight == 0) return 1;
    TxPump();
    TxEntry& oldest = *m_pTxIOCtrl[m_uiTxOldest];
    if (oldest.done) {
        oldest.len = oldest.sent = 0;
        oldest.done = false;
        --m_uiTxInFlight;
        m_uiTxOldest = (m_uiTxOldest + 1) % m_uiTxCount;
    }
    return m_uiTxInFlight < m_uiTxCount;
}

// Returns uiDataLen once the frame is accepted, which does not mean that it has left yet. The
// result is 0 for invalid arguments, a closed port, a full ring or a write error.
unsigned CFile_IOFrame::Write(const uint8_t* pbData, unsigned uiDataLen) {
    T("Write().", pbData, pbData ? uiDataLen : 0);
    if (!m_port.isOpen()) {
        T("Write() Not opened!");
        return 0;
    }
    if (!pbData) {
        T("Write() pbData NULL-Pointer!");
        return 0;
    }
    if (uiDataLen == 0 || uiDataLen > m_uiMaxFrame) {
        T("Write() invalid uiDataLen!");
        return 0;
    }
    if (!TxSpace()) return 0;

    // True when nothing unfinished is ahead. Entries finish in order, so looking at the newest one
    // is enough. It must be read before m_uiTxNext moves on. Adding m_uiTxCount keeps the index
    // from going below zero: with 4 entries and next at 0 it gives 3.
    const bool first = m_uiTxInFlight == 0 || m_pTxIOCtrl[(m_uiTxNext + m_uiTxCount - 1) % m_uiTxCount]->done;
    TxEntry& e = *m_pTxIOCtrl[m_uiTxNext];
    ++m_uiTxInFlight;
    m_uiTxNext = (m_uiTxNext + 1) % m_uiTxCount;
    e.len = FrameEncode(pbData, uiDataLen, e.buf.get());
    e.sent = 0;
    e.done = false;

    // Frames leave in order: an entry behind an unfinished one waits its turn.
    if (first) {
        // On an error the entry is already marked done but still counts as in flight; a later
        // TxSpace call frees it.
        if (!TxPush(e)) {
            T("Write() WriteFile fails!");
            return 0;
        }
        if (e.done) return uiDataLen;
    }
    T("Write() WriteFile IO pending.");
    return uiDataLen;
}

void CFile_IOFrame::OnDrop(FrameScanner::Drop why, const uint8_t* frame, size_t len) {
    switch (why) {
        case FrameScanner::Drop::BegInFrame:
            T("FrameScan() BEG without ESC in frame, data lost!");
            break;
        case FrameScanner::Drop::TooLong:
            T("FrameScan() frame too long, data lost!");
            T("FrameScan() Scanbuffer", frame, len);
            break;
        case FrameScanner::Drop::TooLongEsc:
            T("FrameScan() frame too long, data lost!");
            break;
    }
}

unsigned CFile_IOFrame::FrameScan() {
    for (;;) {
        if (m_uiScanPos >= m_uiScanCount) {
            m_uiScanCount = m_uiScanPos = 0;
            // A read that came back short took all the driver held: asking again
            // at once would only find nothing. The port's readiness brings the
            // caller back.
            if (m_bShortRead) {
                m_bShortRead = false;
                return 0;
            }
            const long n = m_port.read(m_pScanBuf.get(), m_uiScanSize);
            if (n < 0) {
                if (!m_bReadFailed) T("FrameScan() ReadFile fails!");
                m_bReadFailed = true;
                return 0;
            }
            m_bReadFailed = false;
            if (n == 0) return 0;
            m_uiScanCount = static_cast<unsigned>(n);
            m_bShortRead = m_uiScanCount < m_uiScanSize;
            T("FrameScan() ReadFile().", m_pScanBuf.get(), m_uiScanCount);
        }
        size_t pos = m_uiScanPos;
        const size_t len = m_pScanner->Scan(m_pScanBuf.get(), m_uiScanCount, pos);
        m_uiScanPos = static_cast<unsigned>(pos);
        if (len) return static_cast<unsigned>(len);
    }
}

unsigned CFile_IOFrame::Read(uint8_t* pbBuffer, unsigned uiBufferSize) {
    if (!m_port.isOpen()) {
        T("Read() Not opened!");
        return 0;
    }
    if (!pbBuffer) {
        T("Read() NULL-Pointer!");
        return 0;
    }
    // Compared with the largest frame, not the one that is waiting, and before anything is read. A
    // buffer that is too small therefore costs no frame.
    if (uiBufferSize < m_uiMaxFrame) {
        T("Read() Buffer too small!");
        return 0;
    }
    // Moves waiting output along, so that a caller who only reads still gets its earlier frames
    // sent.
    TxPump();
    m_uiFrameLen = FrameScan();
    if (!m_uiFrameLen) return 0;
    const unsigned len = m_uiFrameLen;
    // The frame lies in the scanner's own memory, so it is copied out before scanning goes on.
    std::memcpy(pbBuffer, m_pScanner->Frame(), len);
    m_uiFrameLen = 0;
    T("Read().", pbBuffer, len);
    return len;
}

// Only looks and pushes nothing, so waiting for it to turn false needs calls to Read or TxSpace in
// between. Finished entries that are not freed yet do not count.
bool CFile_IOFrame::TxWaiting() const {
    for (unsigned k = 0; k < m_uiTxInFlight; ++k)
        if (!m_pTxIOCtrl[(m_uiTxOldest + k) % m_uiTxCount]->done) return true;
    return false;
}

int CFile_IOFrame::Close() {
    T("Close(" + m_szName + ").");
    if (m_pScanner) m_pScanner->Reset();
    m_szName.clear();
    if (m_port.isOpen()) {
        m_port.purge();
        m_port.close();
    }
    if (m_pTxIOCtrl) {
        for (unsigned i = 0; i < m_uiTxCount; ++i) delete m_pTxIOCtrl[i];
        m_pTxIOCtrl.reset();
    }
    m_pScanBuf.reset();
    m_pScanner.reset();
    m_uiTxInFlight = m_uiTxNext = m_uiTxOldest = 0;
    m_uiQueueSize = m_uiMaxFrame = m_uiMaxStuffed = m_uiTxCount = 0;
    m_uiScanCount = m_uiScanPos = m_uiScanSize = 0;
    m_uiFrameLen = 0;
    m_bShortRead = false;
    m_uiBaud = 0;
    m_RtsCtsFlow = m_DsrCheck = m_CtsCheck = 0;
    return 1;
}
