// The modal dialog that runs one transfer: builds the link layer under the
// transfer state machine, routes the link notifications into the link layer,
// polls the state machine every 50 ms for progress and outcome, offers a retry
// after a failure and, on success, copies the transfer copy into the current
// configuration. Every way out passes Link_Exit. User-interface thread only.
#pragma once

#include <array>
#include <string>

#include "TemplateDialog.h"

class CLayerPP;
class CLayerPP_Data;
class QProgressBar;

class CDlg_Trans : public plat::ui::TemplateDialog {
public:
    static constexpr unsigned IDD = 806;
    enum : int {
        IDC_PROGRESS = 1360,
        IDC_TEXT = 1361,
        IDC_PATTERN = 1362,
        IDC_AGAIN = 2860,
        IDC_CANCEL = 2870,
    };
    static constexpr unsigned TIMER_ID = 2872;
    static constexpr unsigned TIMER_MS = 50;
    static constexpr int LAYER_LINK = 2;
    static constexpr int LAYER_DATA = 6;
    // "0101...", used when string 421 is missing, empty or too long.
    static const char* const DEFAULT_PATTERN;

    // nLinkKind: 0 serial port, 1 USB, 2 partner link.
    CDlg_Trans(int nType, int nLinkKind, QWidget* parent = nullptr);
    ~CDlg_Trans() override;

    plat::LResult OnMessage(unsigned msg, plat::WParam wParam, plat::LParam lParam) override;
    bool OnInitDialog() override;
    // Only the end state ends the dialog with IDOK; Return does nothing.
    void OnOK() override {}
    void OnCancel() override;
    void OnTransAgain();
    void OnTransCancel();
    void OnTimer();
    plat::LResult OnLinkNotify(plat::WParam wParam, plat::LParam lParam);

    void Link_Init_Trans();
    void Link_Init_Dlg();
    // Grows the dialog so that the whole status text shows.
    void FitStatusText();
    void Link_Exit();
    // The string id of control 1361 for the current state; 0 for none.
    int StatusTextId();
    // What the link server said about a serial port it could not open
    // ("<device>: <reason>", PortFailure.h) as the user reads it, in German
    // with the remedy; empty without a failure. Code page 1252.
    static std::string PortFailureText(const std::string& port, const std::string& failure);
    CLayerPP_Data* DataLayer() const;
    // The pattern shown from pos on, and the position after one step.
    static std::string Rotated(const std::string& pattern, int pos);
    static int NextPatternPos(int pos, int length, bool forward);
    // Types 0, 2, 4, 6 and 9 run the pattern forward, the others back.
    static bool PatternForward(int type);
    bool IsTimerRunning() const { return m_bTimer; }

    QProgressBar* m_progress = nullptr;
    int m_nType;
    int m_nLinkKind;
    int m_bOpenFailed = 0;
    std::array<CLayerPP*, 7> m_apLayer{};
    std::string m_szPattern;
    std::string m_szShow;
    // Port and service of the last build (for the traces and the tests).
    unsigned m_uiPort = 0;
    unsigned m_uiService = 0;
    // The state machine's status as last seen; closing the layers resets theirs.
    int m_nStatus = 0x0300;
    int m_nTextHeight = -1;  // the status text's height in the template

    static unsigned s_uiLinkMsg;
    static int s_nPatternPos;

protected:
    void DoDataExchange(plat::ui::DataExchange& dx) override;

private:
    void T(const std::string& text) const;
    void Cancel(const char* traceText);
    bool m_bTimer = false;
};
