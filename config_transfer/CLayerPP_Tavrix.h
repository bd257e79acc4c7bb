// The bottom transfer layer: one link of the client link library for a port
// and a service. The library is loaded at every open and freed at every close;
// its link notifications, which the owner's window receives, come in through
// OnRx as the notification code. User-interface thread only.
#pragma once

#include <cstdint>

#include "CLayerPP.h"
#include "Library.h"
#include "Tavrix.h"

class CLayerPP_Tavrix : public CLayerPP {
public:
    CLayerPP_Tavrix(unsigned uiCom, unsigned uiService, plat::Hwnd hWndNotify, unsigned* pMsgNotify, uint32_t lParam,
                    int bConnect, const char* pszSerialNo = nullptr, int iPortId = 0);
    ~CLayerPP_Tavrix() override;

    const char* GetName() const override { return "CLayerPP_Tavrix"; }
    int Open(int id) override;
    int OpenKavlin(int id) override;
    int Close(int id) override;
    int Read(uint8_t* buf, int len, int id) override;
    int Write(const uint8_t* buf, int len, int id) override;
    // code: the notification code of the library's message (TVXNOTIFY_*).
    int OnRx(int code, int id, int, int) override;
    void OnTimer() override;

    bool IsLibraryLoaded() const { return m_hDll.isLoaded(); }

    plat::Library m_hDll;
    uint32_t m_hLink = 0;
    unsigned m_uiCom;
    unsigned m_uiService;
    plat::Hwnd m_hWndNotify;
    unsigned* m_pMsgNofity;
    uint32_t m_lParam;
    int m_bConnect;
    const char* m_pszSerialNo;
    int m_iPortId;
    PFN_Tavrix_Open m_pfnOpen = nullptr;
    PFN_Tavrix_OpenEx m_pfnOpenEx = nullptr;
    PFN_Tavrix_OpenEx2 m_pfnOpenEx2 = nullptr;
    PFN_Tavrix_Close m_pfnClose = nullptr;
    PFN_Tavrix_Read m_pfnRead = nullptr;
    PFN_Tavrix_Write m_pfnWrite = nullptr;

private:
    // Open and OpenKavlin: the same steps, the names in the traces and the call differ.
    int OpenLink(bool partner);
    int Tavrix_OpenDll();
    int Tavrix_CloseDll();
    void T(const char* text) const;
};
