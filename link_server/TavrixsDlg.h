// The server window: caption "Tavrixs" (how clients find the server), link
// requests by WM_COPYDATA, timer 0 for the list and the icon tip, the links'
// connect timers, the notification-area icon and the optional link list.
// User-interface thread only.
#pragma once

#include <QDialog>
#include <memory>

#include "CListCtrl_RepBar.h"
#include "WidgetWindow.h"

class QLabel;
class QPushButton;
class QSystemTrayIcon;

class TavrixsDlg : public plat::ui::Dialog {
public:
    explicit TavrixsDlg(QWidget* parent = nullptr);
    ~TavrixsDlg() override;

    // Builds the controls, the server object, the tray icon and timer 0.
    bool OnInitDialog();
    // Ends the window: tray icon, settings, timer, server object, window handle.
    void DestroyWindow();

    plat::LResult OnMessage(unsigned msg, plat::WParam wParam, plat::LParam lParam) override;
    plat::LResult OnCopyData(const plat::COPYDATASTRUCT* cds);
    void OnTimer(uintptr_t id);
    int OnTrayNotify(unsigned mouseMsg);

    void ListInit();
    void ListLayout();
    void ListAddRow(unsigned port, unsigned service);
    int ListRefresh();

    void TrayAdd();
    void TrayTip();
    void TrayDelete();

    void ShowAbout();

    CListCtrl_RepBar* list() const { return m_pList; }
    bool HasTrayIcon() const { return m_pTray != nullptr; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void DoDataExchange();
    void Realize();

    CListCtrl_RepBar* m_pList = nullptr;
    QLabel* m_pIcon = nullptr;
    QLabel* m_pText = nullptr;
    QPushButton* m_pExit = nullptr;
    std::unique_ptr<QSystemTrayIcon> m_pTray;
    bool m_bEnded = false;
    bool m_bRealized = false;  // sizes, columns and icon built (Realize)
};

class TavrixsAboutDlg : public QDialog {
public:
    explicit TavrixsAboutDlg(QWidget* parent = nullptr);
    bool OnInitDialog();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// Icon 128, the program's icon (window, tray, about box).
QIcon TavrixsIcon();
