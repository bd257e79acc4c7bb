// Alarm-call page: the telephone's three alarm calls, each off, once at a date
// and time, or daily at a time.
#pragma once

#include "DataExchange.h"
#include "TemplateDialog.h"

class CData_All;

class CPpS_AlarmCall : public plat::ui::PropertyPage {
public:
    static constexpr unsigned IDD = 7001;
    static constexpr int ALARMS = 3;
    enum : int { SETTING_OFF = 0, SETTING_ONCE = 1, SETTING_DAILY = 2 };
    // Per alarm: the radios off, once, daily, the date-and-time and the time control.
    struct Controls {
        int radio[3];
        int dateTime;
        int time;
    };
    static constexpr Controls CONTROLS[ALARMS] = {
        {{9022, 9023, 9024}, 9118, 9119},
        {{9026, 9027, 9028}, 9116, 9120},
        {{9033, 9035, 9036}, 9117, 9121},
    };

    explicit CPpS_AlarmCall(CData_All* pData, unsigned caption = 0);
    ~CPpS_AlarmCall() override;

    bool OnInitDialog() override;
    void DoDataExchange(plat::ui::DataExchange& dx) override;

    CData_All* m_pData;  // not owned
    bool m_bFirstLoad = true;
    plat::ui::DateTimeValue m_Time[ALARMS];  // as loaded, to the minute
    int m_nSetting[ALARMS] = {-1, -1, -1};

private:
    void MoveData(bool toMembers);
    void OnRadio(int alarm, int setting);
    void SetRange();
};
