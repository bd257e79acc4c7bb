#include "Tavrix.h"

#include <memory>
#include <new>
#include <string>

#include "CLink_Tavrix.h"
#include "LinkHandleTable.h"
#include "Process.h"
#include "ServerWatch.h"
#include "Trace.h"
#include "Window.h"

namespace {

constexpr const char* kTag = "Tavrix";

// A link that failed to open may have a handle already (its lParam): taken
// back first, so nothing else holds it while it goes.
void Discard(std::unique_ptr<CLink_Tavrix> link) {
    if (link->HasHandle()) LinkHandleTable::Instance().Take(link->Handle());
    link.reset();
}

// The watch's thread runs code of this module: it ends before the module goes.
__attribute__((destructor)) void StopServerWatch() {
    ServerWatch::Instance().Stop();
}

}  // namespace

extern "C" {

int32_t Tavrix_Open(uint32_t* phLink, uint32_t* puMsg, uint32_t uiCom, uint32_t uiService, uint32_t hWnd,
                    uint32_t lParam) {
    return Tavrix_OpenEx(phLink, puMsg, uiCom, uiService, hWnd, lParam, 1);
}

int32_t Tavrix_OpenEx(uint32_t* phLink, uint32_t* puMsg, uint32_t uiCom, uint32_t uiService, uint32_t hWnd,
                      uint32_t lParam, int32_t bConnect) {
    return Tavrix_OpenEx2(phLink, puMsg, uiCom, uiService, hWnd, lParam, bConnect, nullptr, 0);
}

int32_t Tavrix_OpenEx2(uint32_t* phLink, uint32_t* puMsg, uint32_t uiCom, uint32_t uiService, uint32_t hWnd,
                       uint32_t lParam, int32_t bConnect, const char* pszParam, int32_t iParam) {
    TraceLine(kTag, "Tavrix_OpenEx2()");
    if (!phLink) {
        TraceLine(kTag, "Tavrix_Open() Null-Pointer parameter!");
        return 5;
    }
    *phLink = 0;
    if (!puMsg) {
        TraceLine(kTag, "Tavrix_Open() Null-Pointer parameter!");
        return 5;
    }
    if (uiService >= 16) return 6;

    std::unique_ptr<CLink_Tavrix> link(new (std::nothrow) CLink_Tavrix);
    if (!link) {
        TraceLine(kTag, "Tavrix_Open() new CLink_Tavrix fails!");
        return 10;
    }
    const std::string app = plat::programPath().substr(0, CLink_Tavrix::MAX_TEXT);
    // With lParam 0 the link's notifications carry its handle.
    const int code = link->Open("Tavrix_Link", 0, bConnect ? 1 : 0, uiCom, uiService, hWnd, app.c_str(), lParam, puMsg,
                                0, 0, pszParam, iParam);
    if (code != 0) {
        TraceLine(kTag, "Tavrix_Open() CLink_Tavrix::Open() fails!");
        Discard(std::move(link));
        return code;
    }
    const uint32_t handle = link->Handle();
    if (handle == 0) {
        TraceLine(kTag, "Tavrix_Open() new CLink_Tavrix fails!");
        Discard(std::move(link));
        return 10;
    }
    link.release();  // owned through its handle until Tavrix_Close
    LinkHandleTable::Instance().Publish(handle);
    ServerWatch::Instance().LinkOpened();
    *phLink = handle;
    TraceLine(kTag, "Tavrix_Open() success");
    return 0;
}

int32_t Tavrix_Close(uint32_t hLink) {
    TraceLine(kTag, "Close()");
    std::unique_ptr<CLink_Tavrix> link(hLink ? LinkHandleTable::Instance().Take(hLink) : nullptr);
    if (!link) {
        TraceLine(kTag, "Tavrix_Close() inalid handle!");
        return 0;
    }
    link.reset();  // closes the queues and tells the server
    ServerWatch::Instance().LinkClosed();
    TraceLine(kTag, "Close() success");
    return 1;
}

// Read and write hold the link: a Tavrix_Close on another thread waits for them.
int32_t Tavrix_Read(uint32_t hLink, uint8_t* pBuffer, uint32_t uiSize) {
    TraceLine(kTag, "Tavrix_Read()");
    LinkHandleTable::Hold link = LinkHandleTable::Instance().Use(hLink);
    if (!link) {
        TraceLine(kTag, "Tavrix_Read() inalid handle!");
        return 0;
    }
    return static_cast<int32_t>(link->Read(pBuffer, uiSize));
}

int32_t Tavrix_Write(uint32_t hLink, const uint8_t* pData, uint32_t uiLength) {
    TraceLine(kTag, "Tavrix_Write()");
    LinkHandleTable::Hold link = LinkHandleTable::Instance().Use(hLink);
    if (!link) {
        TraceLine(kTag, "Tavrix_Write() inalid handle!");
        return 0;
    }
    const uint32_t written = link->Write(pData, uiLength);
    // The server sleeps until there is work: tell it a block waits.
    if (written) plat::pokeWorkLoop("Tavrixs");
    return static_cast<int32_t>(written);
}

}  // extern "C"

// Exports that no program uses: an empty class, a function and a variable.
class __attribute__((visibility("default"))) CTavrixd {
public:
    CTavrixd();
    CTavrixd& operator=(const CTavrixd&);
};
CTavrixd::CTavrixd() = default;
CTavrixd& CTavrixd::operator=(const CTavrixd&) = default;

extern "C" {
TAVRIX_API int fnTavrixd() {
    return 42;
}
TAVRIX_API int nTavrixd = 0;
}
