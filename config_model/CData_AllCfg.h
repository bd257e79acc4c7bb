// The configuration part of one telephone: the basic settings, keys, VIP numbers,
// dial filters, MSN parameter sets, alarm calls and the answering-machine records,
// held by value. Every record is filed whatever the edition properties say.
#pragma once

#include "CData.h"
#include "CData_AlarmCall.h"
#include "CData_AnsMaschInfoText.h"
#include "CData_AnsMaschPerMsn.h"
#include "CData_AnsMaschTimeType.h"
#include "CData_AnswerMaschine.h"
#include "CData_Basic.h"
#include "CData_DialFilter.h"
#include "CData_DialVip.h"
#include "CData_Key.h"
#include "CData_MsnPara.h"

class CData_AllCfg : public CData {
public:
    static constexpr int KEYS = 62;
    static constexpr int DIALVIPS = 10;
    static constexpr int DIALFILTERS = 14;
    static constexpr int MSNPARAS = 10;
    static constexpr int ALARMCALLS = 3;
    static constexpr int ANSMASCHPERMSNS = 11;  // indexes 0..9 and 255
    static constexpr int ANSMASCHTIMETYPES = 9;

    CData_AllCfg();
    ~CData_AllCfg() override;
    CData_AllCfg(const CData_AllCfg&) = default;
    CData_AllCfg& operator=(const CData_AllCfg&) = default;

    bool operator==(const CData& other) const override;
    bool operator!=(const CData& other) const override;
    // Reading starts from a fresh configuration part, so nothing of the one read
    // before survives in keys that the file or the edition leaves out.
    int MoveFile(int direction, int context) override;

    CData_Basic m_Basic;
    CData_Key m_Key[KEYS];
    CData_DialVip m_DialVip[DIALVIPS];
    CData_DialFilter m_DialFilter[DIALFILTERS];
    CData_MsnPara m_MsnPara[MSNPARAS];
    CData_AlarmCall m_AlarmCall[ALARMCALLS];
    CData_AnswerMaschine m_AnswerMaschine;
    CData_AnsMaschInfoText m_AnsMaschInfoText;
    CData_AnsMaschPerMsn m_AnsMaschPerMsn[ANSMASCHPERMSNS];
    CData_AnsMaschTimeType m_AnsMaschTimeType[ANSMASCHTIMETYPES];
};
