// The top transfer layer: runs one transfer of one type over one CData_All
// (the transfer copy, not owned). It requests or sends one block at a time,
// waits for the reply under a time-out, repeats after a negative
// acknowledgement or a time-out, counts progress and ends in End, Error or
// Rejected. The records build and decode the blocks. User-interface thread only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "CData_Basic.h"
#include "CLayerPP.h"

class CData;
class CData_All;

enum : int {
    TRANS_IDLE = 0x0300,
    TRANS_BUSY = 0x0301,
    TRANS_END = 0x0302,
    TRANS_ERR = 0,
    TRANS_REJECTED = 0xFFFF,
};

// TransferType values.
enum : int {
    TRANSFER_CFG_RX = 0,
    TRANSFER_CFG_TX = 1,
    TRANSFER_CFG_RX_KAVLIN = 2,
    TRANSFER_CFG_TX_KAVLIN = 3,
    TRANSFER_PB_RX = 4,
    TRANSFER_PB_TX = 5,
    TRANSFER_PB_RX_KAVLIN = 6,
    TRANSFER_PB_TX_KAVLIN = 7,
    TRANSFER_SIMU_TX = 8,  // answer a peer's requests
    TRANSFER_SIMU_RX = 9,  // take a peer's data blocks
};

class CLayerPP_Data : public CLayerPP {
public:
    static constexpr int STATE_LAST = 45;

    CLayerPP_Data(CData_All* pDoc, int nType, int nTimerOpen, int nTimerData, int nRepeatData);
    ~CLayerPP_Data() override;

    const char* GetName() const override { return "CLayerPP_Data"; }
    int Open(int id) override;
    int Close(int id) override;
    int OnRx(int indication, int id, int, int) override;
    int GetStatus(int id) override;
    void OnTimer() override;
    virtual int GetProgress();

    int SetState(int state);
    int NextState();

    CData_All* m_pDoc;
    int m_nType;
    int m_nLinkInd = IND_CLOSED;
    int m_nState = 0;
    int m_bEntry = 0;
    int m_nDone = 0;
    int m_nTotal = 1;
    unsigned m_nRepeat = 0;
    unsigned m_nRepeatData;
    int m_nTimerOpen;
    int m_nTimerData;

    struct ListState;

private:
    void RunState();
    int MoveBlock(int DataDir, CData* record, int index);
    int RepeatBlock();
    void T(const char* text) const;
    int StartReplyTimer();
    // The edition properties follow the current configuration again (after a
    // transfer that did not end well had set them from the telephone).
    void RestoreProperties();

    void State_Idle();
    void State_End();
    void State_Err();
    void State_Rejected();
    void State_Version(const char* name);
    void State_Cfg_Count(const char* name, CData_Basic& scratch, int extra);
    void State_List(const ListState& s);
    void State_Rx_DialName_Count();
    void State_Rx_DialName();
    void State_Simu_Count(const char* name);
    void State_Rx_Simu();
    void State_Tx_Simu();
    void State_Tx_DialName_Count();
    void State_Tx_DialName();
    void RequestDialName();

    std::array<int, STATE_LAST + 1> m_nCounter{};
    CData_Basic m_RxScratch;
    CData_Basic m_TxScratch;
    std::vector<CData*> m_TxEntries;  // the phone-book entries a send announces and sends
    bool m_bReplyTimer = false;
    bool m_bPropsFromPhone = false;
};
