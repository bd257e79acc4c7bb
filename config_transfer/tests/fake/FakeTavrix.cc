// A fake client library, loaded by its file name like the real one: every call
// goes to the test program's peer.
#include <cstring>
#include <string>

#include "FakeTavrixPeer.h"
#include "Tavrix.h"

namespace {
// The constructor attribute makes this run while the shared object is being loaded, before a
// caller can look up an entry, so loads rises even if no entry is ever called.
__attribute__((constructor)) void Loaded() {
    ++FakeTavrix_Peer()->loads;
}
__attribute__((destructor)) void Unloaded() {
    ++FakeTavrix_Peer()->unloads;
}
}  // namespace

extern "C" {

// Records only its name and returns 1. Neither output is written, so the caller's handle and
// message id keep their values.
int32_t Tavrix_Open(uint32_t*, uint32_t*, uint32_t, uint32_t, uint32_t, uint32_t) {
    FakeTavrix_Peer()->calls.push_back("Open");
    return 1;
}

// COM 2, service 1 and connect 1 are recorded as "OpenEx 2 1 1". The message id is written even
// when the open is refused.
int32_t Tavrix_OpenEx(uint32_t* phLink, uint32_t* puMsg, uint32_t uiCom, uint32_t uiService, uint32_t, uint32_t,
                      int32_t bConnect) {
    FakeTavrixPeer* p = FakeTavrix_Peer();
    p->calls.push_back("OpenEx " + std::to_string(uiCom) + " " + std::to_string(uiService) + " " +
                       std::to_string(bConnect));
    *puMsg = p->messageId;
    // Here 0 means success; with another result the caller's handle stays untouched.
    if (p->openResult == 0) *phLink = p->handle;
    return p->openResult;
}

int32_t Tavrix_OpenEx2(uint32_t* phLink, uint32_t* puMsg, uint32_t uiCom, uint32_t uiService, uint32_t, uint32_t,
                       int32_t bConnect, const char* pszParam, int32_t iParam) {
    FakeTavrixPeer* p = FakeTavrix_Peer();
    p->calls.push_back("OpenEx2 " + std::to_string(uiCom) + " " + std::to_string(uiService) + " " +
                       std::to_string(bConnect) + " " + (pszParam ? pszParam : "-") + " " + std::to_string(iParam));
    *puMsg = p->messageId;
    if (p->openResult == 0) *phLink = p->handle;
    return p->openResult;
}

int32_t Tavrix_Close(uint32_t hLink) {
    FakeTavrix_Peer()->calls.push_back("Close " + std::to_string(hLink));
    return 1;
}

int32_t Tavrix_Read(uint32_t, uint8_t* pBuffer, uint32_t uiSize) {
    FakeTavrixPeer* p = FakeTavrix_Peer();
    // A block larger than the buffer stays at the front of the queue and gives 0, just like an
    // empty queue; a block is never split.
    if (p->rx.empty() || p->rx.front().size() > uiSize) return 0;
    const std::vector<uint8_t> block = p->rx.front();
    p->rx.pop_front();
    std::memcpy(pBuffer, block.data(), block.size());
    return static_cast<int32_t>(block.size());
}

int32_t Tavrix_Write(uint32_t, const uint8_t* pData, uint32_t uiLength) {
    FakeTavrixPeer* p = FakeTavrix_Peer();
    if (p->writeFails) return 0;
    // Runs inside the call, so a reply can already be waiting in rx when the write returns. A
    // failed write returns earlier and never reaches the peer.
    if (p->onWrite) p->onWrite(std::vector<uint8_t>(pData, pData + uiLength));
    return static_cast<int32_t>(uiLength);
}
}
