// Run-time binding of the ISDN service-manager library "Drelmo.DLL": loads it by
// name, resolves one program's list of eleven entry points by name, and offers
// one call per entry point. A call through an entry point that the library
// lacks (or that is not in the program's list) answers kMissingEntry without
// calling anything. One thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "Library.h"

class CServiceManagerDll {
public:
    // Whose list of entry points is resolved: the link server's or the download program's.
    enum class EntrySet { LinkServer, Download };

    static constexpr uint32_t kMissingEntry = 0x20009;
    static constexpr int kSlots = 11;

    // The library is the one the programs load; tests may name another.
    explicit CServiceManagerDll(EntrySet set = EntrySet::LinkServer, std::string library = "Drelmo.DLL");
    virtual ~CServiceManagerDll();
    CServiceManagerDll(const CServiceManagerDll&) = delete;
    CServiceManagerDll& operator=(const CServiceManagerDll&) = delete;

    // 1 already loaded, 2 the library could not be loaded, 0 loaded now.
    int Load();
    bool IsLoaded() const { return m_library.isLoaded(); }
    // Whether the entry point's slot is filled (for tests and traces).
    bool HasEntry(const char* name) const;

    uint32_t Open(uint32_t hWnd, uint32_t* pMsgId, uint32_t reserved, uint32_t appId);
    uint32_t OpenTest();
    uint32_t Close();
    uint32_t OpenMulti(uint32_t* pHandle, uint32_t hWnd, uint32_t* pMsgId, uint32_t reserved, uint32_t appId);
    uint32_t CloseMulti(uint32_t handle);
    uint32_t Connect(uint32_t handle, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4, uint32_t a5, uint32_t a6,
                     uint32_t a7);
    uint32_t ConnectKavlin(uint32_t handle, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4, const char* pszNumber,
                           uint32_t bParam);
    uint32_t Disconnect(uint32_t handle, uint32_t reserved);
    uint32_t ConnectResp(uint32_t handle, uint32_t reserved, uint32_t bAccept, uint32_t a3, uint32_t a4, uint32_t a5);
    uint32_t SendData(uint32_t handle, const uint8_t* pData, uint32_t len, uint32_t reserved);
    uint32_t ReceiveData(uint32_t handle, uint8_t* pBuffer, uint32_t len, uint32_t reserved);
    uint32_t ConfigDlg(uint32_t hWndParent);
    uint32_t GetConnectionInfo(uint32_t handle, const char** ppszNumber, uint32_t* pConnected);
    uint32_t GetCallInfo(uint32_t handle, const char** ppszCaller, const char** ppszCalled, uint32_t* pIncoming,
                         uint32_t* pConnected);

private:
    void* Entry(const char* name) const;

    plat::Library m_library;
    void* m_slot[kSlots] = {};
    EntrySet m_set;
    std::string m_name;
};
