/*
 * Runs one call through the service-manager library and turns the library's posted messages into a
 * queue of received blocks. Open registers the hidden window and then places the call. From then
 * on OnMessage passes messages with the registered id to OnSManagerNotify, and a data message
 * makes Fetch move the announced block through the receive buffer into m_rxBlocks, where Read
 * takes it. m_bOpen gates Write and the queueing in Fetch; it falls on Close or when the far end
 * disconnects. The message id is one variable shared by all objects of the class.
 */
#include "CFile_IO_S0.h"

#include <cstring>
#include <utility>

#include "Drelmo.h"
#include "Trace.h"

namespace {

constexpr const char* kTag = "CFile_IO_S0";

// The id that _Open stores; the hidden windows hand this message to OnSManagerNotify.
unsigned g_uiSManagerMsg = 0;

void Trace(const char* text) {
    TraceLine(kTag, text);
}

}  // namespace

unsigned CFile_IO_S0::MessageId() {
    return g_uiSManagerMsg;
}

CFile_IO_S0::CFile_IO_S0(std::string library) : m_wnd(this) {
    Trace("Constructor().");
    m_pRxBuffer = std::make_unique<uint8_t[]>(kRxBufferSize);
    m_pSManager = std::make_unique<CServiceManagerDll>(CServiceManagerDll::EntrySet::LinkServer, std::move(library));
    m_iLoadResult = m_pSManager->Load();
    // With the shared id back at 0, OnMessage ignores everything until an Open has stored a new
    // one.
    g_uiSManagerMsg = 0;
    m_wnd.create("FileIO_S0FrameWindow", true);
}

CFile_IO_S0::~CFile_IO_S0() {
    Trace("Destructor().");
    if (m_bOpen) Close();
    // The window goes first, so that no late notification can reach Fetch once the buffer and the
    // library object are gone.
    m_wnd.destroy();
    m_pRxBuffer.reset();
    m_pSManager.reset();
}

int CFile_IO_S0::Open(const char* pszDeviceName, const char* pszParam, int32_t iParam) {
    m_iParam = iParam;
    // Zeroing first guarantees the terminator: strncpy copies at most 260 characters and adds none
    // to a longer string. With a null pszParam the call is placed with an empty string.
    std::memset(m_szParam, 0, sizeof m_szParam);
    if (pszParam) std::strncpy(m_szParam, pszParam, kDialParamSize - 1);
    Trace("Open().");
    if (!pszDeviceName) {
        Trace("Open() - pszDeviceName==NULL");
        return 0;
    }
    if (m_bOpen) {
        Trace("Open() - device already open!");
        return 0;
    }
    // Blocks left from a call that the far end ended must not be read as data of the new one.
    m_rxBlocks.clear();
    const uint32_t hwnd = m_wnd.hwnd();
    if (m_pSManager->Open(hwnd, &g_uiSManagerMsg, 0, 9) == 0) {
        // Both library calls answer 0 for success. Only the low 8 bits of iParam reach the
        // library: 0x101 is passed as 1, while IParam() still returns 0x101.
        if (m_pSManager->ConnectKavlin(0, 0, 0, 0, 0, m_szParam, static_cast<uint8_t>(iParam)) == 0)
            m_bOpen = 1;
        else
            m_pSManager->Close();  // the registration goes with the failed call
    }
    if (!m_bOpen) {
        Trace("Open() - CreateFile failed");
        return 0;
    }
    return 1;
}

int CFile_IO_S0::Close() {
    Trace("Close()");
    if (m_bOpen) {
        m_pSManager->Disconnect(0, 0);
        // On failure m_bOpen and the queue stay as they are, so a later Close goes through both
        // library calls again.
        if (m_pSManager->Close() != 0) {
            Trace("Close() - CloseHandle failed");
            return 0;
        }
        m_bOpen = 0;
    }
    m_rxBlocks.clear();
    return 1;
}

unsigned CFile_IO_S0::Write(const uint8_t* pData, unsigned len) {
    TraceLine(kTag, "Write().", pData, pData ? static_cast<int>(len) : 0);
    if (!pData) {
        Trace("Write() - pData==NULL");
        return 0;
    }
    if (!m_bOpen) {
        Trace("Write() - device is not open!");
        return 0;
    }
    m_pSManager->SendData(0, pData, len, 0);
    return len;
}

unsigned CFile_IO_S0::Read(uint8_t* pBuffer, unsigned nBufferSize) {
    if (!pBuffer) {
        Trace("Read() - pBuffer==NULL");
        return 0;
    }
    // Blocks that came before the far end hung up are still read.
    if (!m_bOpen && m_rxBlocks.empty()) {
        Trace("Read() - Device not open!");
        return 0;
    }
    // Runs until one block fits: with blocks of 200 and 50 bytes waiting and a buffer of 100, the
    // first is dropped and 50 is returned.
    while (!m_rxBlocks.empty()) {
        std::vector<uint8_t> block = std::move(m_rxBlocks.front());
        m_rxBlocks.pop_front();
        if (nBufferSize < block.size()) {
            // Such a block can never be read: it goes, so that the blocks behind it can.
            TraceLine(kTag, "Read() - nBufferSize too small", block.data(), static_cast<int>(block.size()));
            continue;
        }
        std::memcpy(pBuffer, block.data(), block.size());
        TraceLine(kTag, "Read().", block.data(), static_cast<int>(block.size()));
        return static_cast<unsigned>(block.size());
    }
    return 0;
}

void CFile_IO_S0::Fetch(unsigned announced) {
    // The block is fetched before it is judged. An announced 5000 bytes are requested as 4096 and
    // then dropped whole, because a cut frame is of no use.
    const unsigned n = announced < kRxBufferSize ? announced : kRxBufferSize;
    const uint32_t fetched = m_pSManager->ReceiveData(0, m_pRxBuffer.get(), n, 0);
    if (fetched != 0) {
        // Nothing was fetched: the buffer still holds an earlier block.
        Trace("OnSManagerNotify(): ReceiveData fails, nothing fetched");
        return;
    }
    if (announced > kRxBufferSize) {
        Trace("OnSManagerNotify(): block larger than the receive buffer, dropped");
        return;
    }
    if (n == 0) return;
    if (!m_bOpen) {
        Trace("OnSManagerNotify(): data without a call, dropped");
        return;
    }
    // A full queue refuses the newest block; the 32 older ones keep their order.
    if (m_rxBlocks.size() >= kRxQueueBlocks) {
        TraceLine(kTag, "OnSManagerNotify(): receive queue full, block dropped", m_pRxBuffer.get(),
                  static_cast<int>(n));
        return;
    }
    m_rxBlocks.emplace_back(m_pRxBuffer.get(), m_pRxBuffer.get() + n);
}

int CFile_IO_S0::OnSManagerNotify(plat::WParam wParam, plat::LParam) {
    Trace("OnSManagerNotify(): Message received!");
    // The low 16 bits hold the code and the high 16 bits the block length, so 0x0040 in the upper
    // half makes Fetch ask for 64 bytes.
    const uint32_t p = static_cast<uint32_t>(wParam);
    switch (p & 0xFFFF) {
        case SVC_REGISTER:
            Trace("OnSManagerNotify(): Message SVC_REGISTER");
            Trace("Registered at Servicemanager");
            break;
        case SVC_DISCONNECT:
            Trace("OnSManagerNotify(): Message SVC_DISCONNECT");
            // The far end hung up: the port is closed, and its registration with it.
            if (m_bOpen) {
                // Unlike Close, this clears m_bOpen whatever the library answers and leaves
                // m_rxBlocks alone for Read.
                m_pSManager->Disconnect(0, 0);
                m_pSManager->Close();
                m_bOpen = 0;
            }
            break;
        case SVC_CONNECTED:
            Trace("OnSManagerNotify(): Message SVC_CONNECTED");
            break;
        case SVC_DATARECEIVED:
            Trace("OnSManagerNotify(): Message SVC_DATARECEIVED");
            Fetch(p >> 16);
            break;
        case SVC_CONNECT_IND:
            Trace("OnSManagerNotify(): Message SVC_CONNECT_IND");
            break;
        case SVC_ERROR:
            Trace("OnSManagerNotify(): Message SVC_ERROR");
            break;
        default:
            Trace("OnSManagerNotify(): Undefined Message received!!");
            break;
    }
    return 1;
}

plat::LResult CFile_IO_S0::OnMessage(unsigned msg, plat::WParam wParam, plat::LParam lParam) {
    // Without the test for 0, a message numbered 0 would pass for a notification while no id is
    // stored.
    if (msg != 0 && msg == g_uiSManagerMsg) return OnSManagerNotify(wParam, lParam);
    return 0;
}
