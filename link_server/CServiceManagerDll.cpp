/*
 * Forwards calls to a library that is loaded at run time. Load opens it and fills m_slot in the
 * order of the name list that the EntrySet selects. Each wrapper then finds its slot by name
 * through Entry, and CallEntry casts the address to the export's type and calls it. Before a
 * successful Load all slots are null, so every wrapper answers kMissingEntry.
 */
#include "CServiceManagerDll.h"

#include <cstring>
#include <utility>

#include "Drelmo.h"
#include "Trace.h"

namespace {

// The entry points in slot order, per program.
const char* const kLinkServerEntries[CServiceManagerDll::kSlots] = {
    "_Open",        "_OpenTest", "_Close",       "_Connect",   "_ConnectKavlin",     "_Disconnect",
    "_ConnectResp", "_SendData", "_ReceiveData", "_ConfigDlg", "_GetConnectionInfo",
};
// Slot numbers differ between the lists: _Connect is slot 3 for the link server and slot 4 here,
// which is why the wrappers search by name. Each list needs exactly kSlots names; a shorter one
// would compile, but leave null pointers for strcmp in Entry.
const char* const kDownloadEntries[CServiceManagerDll::kSlots] = {
    "_Open",        "_OpenMulti", "_Close",       "_CloseMulti", "_Connect",     "_Disconnect",
    "_ConnectResp", "_SendData",  "_ReceiveData", "_ConfigDlg",  "_GetCallInfo",
};

// Each export's type, checked against the library's own header.
using OpenFn = decltype(&::_Open);
using OpenTestFn = decltype(&::_OpenTest);
using CloseFn = decltype(&::_Close);
using OpenMultiFn = decltype(&::_OpenMulti);
using CloseMultiFn = decltype(&::_CloseMulti);
using ConnectFn = decltype(&::_Connect);
using ConnectKavlinFn = decltype(&::_ConnectKavlin);
using DisconnectFn = decltype(&::_Disconnect);
using ConnectRespFn = decltype(&::_ConnectResp);
using SendDataFn = decltype(&::_SendData);
using ReceiveDataFn = decltype(&::_ReceiveData);
using ConfigDlgFn = decltype(&::_ConfigDlg);
using GetConnectionInfoFn = decltype(&::_GetConnectionInfo);
using GetCallInfoFn = decltype(&::_GetCallInfo);

// F is taken by decltype from the header's declaration, which needs no link to the library, and
// the compiler checks the arguments against it. The cast itself is unchecked, so the name passed
// to Entry and F must belong to the same export.
template <class F, class... A>
uint32_t CallEntry(void* entry, A... args) {
    if (!entry) return CServiceManagerDll::kMissingEntry;
    return reinterpret_cast<F>(entry)(args...);
}

}  // namespace

CServiceManagerDll::CServiceManagerDll(EntrySet set, std::string library) : m_set(set), m_name(std::move(library)) {}

// The slots point into the library, so no call may still be running here.
CServiceManagerDll::~CServiceManagerDll() {
    m_library.free();
}

int CServiceManagerDll::Load() {
    // A repeated call keeps the slots as they are. After a failure (2) they are still null and
    // Load may be tried again.
    if (m_library.isLoaded()) return 1;
    if (!m_library.load(m_name)) {
        TraceLine("CServiceManagerDll", "Load() - " + m_name + " not loaded: " + m_library.errorText());
        return 2;
    }
    const char* const* names = m_set == EntrySet::LinkServer ? kLinkServerEntries : kDownloadEntries;
    // A missing export does not make Load fail; it shows only in HasEntry or in the call's result.
    for (int i = 0; i < kSlots; ++i) m_slot[i] = m_library.resolve(names[i]);
    return 0;
}

// Needs the exact name with its underscore. For the link server "_ConnectKavlin" is found at index
// 4; for the download program the search runs out and gives null, just as for an empty slot.
void* CServiceManagerDll::Entry(const char* name) const {
    const char* const* names = m_set == EntrySet::LinkServer ? kLinkServerEntries : kDownloadEntries;
    for (int i = 0; i < kSlots; ++i)
        if (std::strcmp(names[i], name) == 0) return m_slot[i];
    return nullptr;
}

bool CServiceManagerDll::HasEntry(const char* name) const {
    return Entry(name) != nullptr;
}

uint32_t CServiceManagerDll::Open(uint32_t hWnd, uint32_t* pMsgId, uint32_t reserved, uint32_t appId) {
    return CallEntry<OpenFn>(Entry("_Open"), hWnd, pMsgId, reserved, appId);
}

uint32_t CServiceManagerDll::OpenTest() {
    return CallEntry<OpenTestFn>(Entry("_OpenTest"));
}

// Calls the library's own _Close; the library stays loaded until the destructor.
uint32_t CServiceManagerDll::Close() {
    return CallEntry<CloseFn>(Entry("_Close"));
}

// Only the download list has this entry and _CloseMulti; with the link server's set both answer
// kMissingEntry.
uint32_t CServiceManagerDll::OpenMulti(uint32_t* pHandle, uint32_t hWnd, uint32_t* pMsgId, uint32_t reserved,
                                       uint32_t appId) {
    return CallEntry<OpenMultiFn>(Entry("_OpenMulti"), pHandle, hWnd, pMsgId, reserved, appId);
}

uint32_t CServiceManagerDll::CloseMulti(uint32_t handle) {
    return CallEntry<CloseMultiFn>(Entry("_CloseMulti"), handle);
}

uint32_t CServiceManagerDll::Connect(uint32_t handle, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4, uint32_t a5,
                                     uint32_t a6, uint32_t a7) {
    return CallEntry<ConnectFn>(Entry("_Connect"), handle, a1, a2, a3, a4, a5, a6, a7);
}

// Only in the link server's list.
uint32_t CServiceManagerDll::ConnectKavlin(uint32_t handle, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4,
                                           const char* pszNumber, uint32_t bParam) {
    return CallEntry<ConnectKavlinFn>(Entry("_ConnectKavlin"), handle, a1, a2, a3, a4, pszNumber, bParam);
}

uint32_t CServiceManagerDll::Disconnect(uint32_t handle, uint32_t reserved) {
    return CallEntry<DisconnectFn>(Entry("_Disconnect"), handle, reserved);
}

uint32_t CServiceManagerDll::ConnectResp(uint32_t handle, uint32_t reserved, uint32_t bAccept, uint32_t a3, uint32_t a4,
                                         uint32_t a5) {
    return CallEntry<ConnectRespFn>(Entry("_ConnectResp"), handle, reserved, bAccept, a3, a4, a5);
}

uint32_t CServiceManagerDll::SendData(uint32_t handle, const uint8_t* pData, uint32_t len, uint32_t reserved) {
    return CallEntry<SendDataFn>(Entry("_SendData"), handle, pData, len, reserved);
}

uint32_t CServiceManagerDll::ReceiveData(uint32_t handle, uint8_t* pBuffer, uint32_t len, uint32_t reserved) {
    return CallEntry<ReceiveDataFn>(Entry("_ReceiveData"), handle, pBuffer, len, reserved);
}

uint32_t CServiceManagerDll::ConfigDlg(uint32_t hWndParent) {
    return CallEntry<ConfigDlgFn>(Entry("_ConfigDlg"), hWndParent);
}

uint32_t CServiceManagerDll::GetConnectionInfo(uint32_t handle, const char** ppszNumber, uint32_t* pConnected) {
    return CallEntry<GetConnectionInfoFn>(Entry("_GetConnectionInfo"), handle, ppszNumber, pConnected);
}

// Only in the download list. When the entry is missing, the four output variables stay unwritten.
uint32_t CServiceManagerDll::GetCallInfo(uint32_t handle, const char** ppszCaller, const char** ppszCalled,
                                         uint32_t* pIncoming, uint32_t* pConnected) {
    return CallEntry<GetCallInfoFn>(Entry("_GetCallInfo"), handle, ppszCaller, ppszCalled, pIncoming, pConnected);
}
