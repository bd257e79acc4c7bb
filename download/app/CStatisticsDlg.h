// The repeats of a panel's downloads: NAKs and time-outs, until Reset.
#pragma once

#include <QDialog>

class QLineEdit;

class CStatisticsDlg : public QDialog {
public:
    explicit CStatisticsDlg(QWidget* parent);
    void AddNak();
    void AddTimeout();
    void SetIndex(int index);
    // Both counts to 0; the panel number stays.
    void OnReset();

    int m_nNaks = 0;
    int m_nTimeouts = 0;
    int m_nIndex = 0;

private:
    void Refresh();
    QLineEdit* m_pNaks;
    QLineEdit* m_pTimeouts;
    QLineEdit* m_pIndex;
};
