/*
 * Lets the user choose one of three conversion modes and the values it needs. Each click on a mode
 * reads all controls back, and DoDataExchange ends by enabling just the fields of that mode.
 * Conversion then turns the texts into the numbers of a NumberConversion.
 */
#include "CDlg_NumberConvert.h"

#include <QAbstractButton>
#include <QComboBox>

#include "Controls.h"
#include "TextCodec.h"

CDlg_NumberConvert::CDlg_NumberConvert(const std::string& titleSuffix, QWidget* parent, int lowest, int highest)
    : TemplateDialog(IDD, parent), m_strSuffix(titleSuffix), m_nLowest(lowest), m_nHighest(highest) {}

bool CDlg_NumberConvert::OnInitDialog() {
    if (!m_strSuffix.empty()) setWindowTitle(windowTitle() + " : " + plat::cp1252ToQString(m_strSuffix));
    TemplateDialog::OnInitDialog();
    // The three mode buttons have consecutive ids. Reading them back is enough, because the
    // exchange itself calls ApplyEnabling.
    for (int id : {IDC_MODE, IDC_MODE + 1, IDC_MODE + 2}) plat::ui::OnClicked(this, id, [this] { UpdateData(true); });
    return true;
}

// Mode 0 uses the prefix and both length limits, mode 1 the prefix alone, mode 2 the cut and the
// "longer" limit.
void CDlg_NumberConvert::ApplyEnabling() {
    const int m = m_nMode;
    for (int id : {IDC_PREFIX_LABEL, IDC_PREFIX}) plat::ui::EnableDlgItem(this, id, m == 0 || m == 1);
    for (int id : {IDC_CUT_LABEL, IDC_CUT}) plat::ui::EnableDlgItem(this, id, m == 2);
    for (int id : {IDC_LONGER_LABEL, IDC_LONGER}) plat::ui::EnableDlgItem(this, id, m == 0 || m == 2);
    for (int id : {IDC_SHORTER_LABEL, IDC_SHORTER}) plat::ui::EnableDlgItem(this, id, m == 0);
}

void CDlg_NumberConvert::DoDataExchange(plat::ui::DataExchange& dx) {
    // Filled once, on the first exchange towards the controls, and before the ComboText calls
    // below, which need the entries to select from.
    if (!dx.m_bSaveAndValidate && !m_bFilled) {
        m_bFilled = true;
        for (int id : {IDC_CUT, IDC_LONGER, IDC_SHORTER}) {
            auto* combo = Item<QComboBox>(id);
            if (!combo) continue;
            combo->clear();
            // Cutting starts at one digit at least: for lengths 0 to 3 the cut list offers 1 to 3,
            // the other two 0 to 3.
            for (int n = id == IDC_CUT ? std::max(1, m_nLowest) : m_nLowest; n <= m_nHighest; ++n)
                plat::ui::AddString(combo, std::to_string(n));
        }
    }
    dx.Radio(IDC_MODE, m_nMode);
    dx.Bind(IDC_PREFIX, m_editPrefix);
    dx.Text(IDC_PREFIX, m_strPrefix, m_nHighest);
    dx.ComboText(IDC_CUT, m_strCut);
    dx.ComboText(IDC_LONGER, m_strLonger);
    dx.ComboText(IDC_SHORTER, m_strShorter);
    ApplyEnabling();
}

// Values of disabled fields are passed on as well. An empty combo text becomes 0 through atoi.
NumberConversion CDlg_NumberConvert::Conversion() const {
    NumberConversion c;
    c.mode = m_nMode;
    c.prefix = m_strPrefix;
    c.cut = std::atoi(m_strCut.c_str());
    c.longerThan = std::atoi(m_strLonger.c_str());
    c.shorterThan = std::atoi(m_strShorter.c_str());
    return c;
}
