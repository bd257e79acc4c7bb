// Run-time binding of the client link library for one serial or USB
// connection: the library is loaded at every open and freed at every close,
// also after a failed open. Holds at most one link. User-interface thread only.
#pragma once

#include <cstdint>
#include <string>

#include "Library.h"
#include "Tavrix.h"

class CTavrix {
public:
    // The library is the one the program loads; tests may name another.
    explicit CTavrix(std::string library = "Tavrix.Dll");
    ~CTavrix();
    CTavrix(const CTavrix&) = delete;
    CTavrix& operator=(const CTavrix&) = delete;

    // 1 when a link is open now, 0 when a link is held already or the open failed.
    int Open(uint32_t* puMsg, uint32_t uiCom, uint32_t uiService, uint32_t hWnd, uint32_t lParam);
    int OpenEx(uint32_t* puMsg, uint32_t uiCom, uint32_t uiService, uint32_t hWnd, uint32_t lParam, int32_t bConnect);
    // Closes the link when one is held and frees the library; 1.
    int Close();
    // Byte counts; 0 without a link.
    int Read(uint8_t* pBuffer, uint32_t n);
    int Write(const uint8_t* pData, uint32_t n);
    // 1 when the library and its five exports are there, else 0 (library freed).
    int Load();
    int Unload();

    bool IsLoaded() const { return m_library.isLoaded(); }
    bool HasLink() const { return m_hLink != 0; }

private:
    int Opened(int32_t code);

    plat::Library m_library;
    uint32_t m_hLink = 0;
    PFN_Tavrix_Open m_pOpen = nullptr;
    PFN_Tavrix_OpenEx m_pOpenEx = nullptr;
    PFN_Tavrix_Close m_pClose = nullptr;
    PFN_Tavrix_Read m_pRead = nullptr;
    PFN_Tavrix_Write m_pWrite = nullptr;
    std::string m_name;
};
