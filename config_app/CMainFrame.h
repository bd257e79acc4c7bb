// The main window of the configuration program: tool bar, status bar, the
// transfer, import, export and phone-book commands with their enable rules,
// its geometry and bar state in the settings and the simulation mark in the
// title. It owns the window handle on which the transfer layers' timers run.
// User-interface thread only.
#pragma once

#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <QProcess>
#include <string>

#include "Window.h"

class CK600CfApp;
class CK600CfView;
class QToolBar;
class QMenu;
namespace plat::ui {
class IndicatorBar;
class WidgetWindow;
}  // namespace plat::ui

class CMainFrame : public QMainWindow, public plat::MessageHandler {
public:
    enum : unsigned {
        ID_FILE_NEW = 57600,
        ID_FILE_OPEN = 57601,
        ID_FILE_SAVE = 57603,
        ID_FILE_SAVE_AS = 57604,
        ID_FILE_PRINT_SETUP = 57606,
        ID_FILE_PRINT = 57607,
        ID_FILE_PRINT_DIRECT = 57608,
        ID_FILE_PRINT_PREVIEW = 57609,
        ID_FILE_SEND_MAIL = 57612,
        ID_APP_EXIT = 57665,
        ID_APP_ABOUT = 57664,
        ID_HELP_FINDER = 57667,
        ID_CONTEXT_HELP = 57669,
        ID_HELP = 57670,
        ID_DEFAULT_HELP = 57671,
        ID_HELP_OWN = 2500,
        ID_RX_CFG = 2501,
        ID_TX_CFG = 2502,
        ID_RX_DIALNAME = 2503,
        ID_TX_DIALNAME = 2504,
        ID_FILE_IMPORT_DIALNAME = 2510,
        ID_FILE_EXPORT_DIALNAME = 2511,
        ID_FILE_DEBUG_DIALNAME_FILL = 2512,
        ID_DIALNAME_NEW = 3100,
        ID_DIALNAME_EDIT = 3101,
        ID_DIALNAME_DELETE = 3102,
        ID_FILE_IMPORT_DIALNAME_EX = 3103,
        ID_DIALNAME_CONVERT = 5506,
        ID_DIALNAME_FIND = 5508,
        ID_INDICATOR_DIALNAME = 500,
        ID_INDICATOR_CAPS = 59137,
        ID_INDICATOR_NUM = 59138,
        ID_INDICATOR_SCRL = 59139,
    };

    explicit CMainFrame(CK600CfApp& app);
    ~CMainFrame() override;

    // OnCreate: bars, indicators, geometry, bar state; false when a bar fails.
    bool Create();
    void OnCommand(unsigned id);
    bool IsCommandEnabled(unsigned id) const;
    // Runs the enable rules on the menu and tool-bar actions.
    void UpdateCommandUI();
    int SetStatusText(unsigned indicatorId, const std::string& text);
    // Pane 500 shows the phone book's entry count.
    void UpdateDialNameCount();
    // Stores the normal geometry and the bar state; called once at the end.
    void DestroyWindow();
    // Without a stored size: the size that shows the largest page whole,
    // within the screen's free area.
    void FitDefaultSize();
    void ApplyFrameStyle();
    void OnMove();

    void OnFileExportDialname();
    void OnFileDebugDialnameFill();
    // Hands the saved document to the user's mail program (xdg-email), saving first
    // when it has changes or no file; says so when there is no mail program.
    void OnFileSendMail();
    // The mail program last started, while it runs.
    QProcess* MailProcess() const { return m_pMailProcess; }
    // The edition's help at topic ("inhalt", "anleitung", ...).
    void ShowHelp(const std::string& topic);
    // The help topic of the active page ("seite-<template>"); the contents without one.
    std::string ActivePageHelpTopic() const;

    CK600CfView* View() const { return m_pView; }
    plat::ui::IndicatorBar* StatusBar() const { return m_wndStatusBar; }
    QToolBar* ToolBar() const { return m_wndToolBar; }
    plat::Hwnd hwnd() const;
    plat::LResult OnMessage(unsigned msg, plat::WParam wParam, plat::LParam lParam) override;

protected:
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void T(const std::string& text) const;
    // The phone-book page's operation, when that page is active.
    void DialNameCommand(unsigned id);
    CK600CfApp& m_app;
    plat::ui::IndicatorBar* m_wndStatusBar = nullptr;
    QToolBar* m_wndToolBar = nullptr;
    CK600CfView* m_pView = nullptr;
    plat::ui::WidgetWindow* m_pWindow = nullptr;
    QPointer<QProcess> m_pMailProcess;
    bool m_bDestroyed = false;
    QPoint m_frameOffset;        // inner area's corner less the frame's
    bool m_bSizeStored = false;  // the settings held the window's size
};
