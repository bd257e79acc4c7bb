// The download program's main window: menus, tool bar, the dialog bar with the
// number of panels, 1 to 12 panels tiled in rows in the client view, the file
// open for all panels, the log switch and the question on closing.
#pragma once

#include <QMainWindow>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CK600DWLApp.h"
#include "DwlData.h"

class QAction;
class QLineEdit;
class QPushButton;
class QToolBar;
class CDownloadDlg;

// The client window, the parent of the panels; filled in the button face colour.
class CPanelView : public QWidget {
public:
    explicit CPanelView(QWidget* parent);
};

class CMainFrame : public QMainWindow {
public:
    static constexpr int kMaxPanels = 12;

    CMainFrame(DwlAppFlags& flags, plat::Settings& profile);
    ~CMainFrame() override;

    // Bars, menus, the stored rectangle and the stored number of panels.
    bool Create();
    void SetAboutHandler(std::function<void()> about) { m_about = std::move(about); }

    // Commands by id.
    void OnCommand(int id);
    void OnOkAllNew();
    void OnFileOpen();
    // Loads a firmware file for all panels and tells them (the file open
    // without its dialog); false when it was refused or not loaded.
    bool LoadFirmware(const std::string& path);
    void FitWindow();
    void OnLogFile();
    void TilePanels();
    // True when the window may close (asks while a panel is busy).
    bool OnClose();

    int PanelCount() const { return m_nPanelCount; }
    CDownloadDlg* Panel(int i) const { return m_pPanels[static_cast<size_t>(i)].get(); }
    QLineEdit* CountEdit() const { return m_pCountEdit; }
    QWidget* View() const { return m_pView; }
    QToolBar* DialogBar() const { return m_pDialogBar; }
    QAction* Action(int id) const;
    const dwl::CData* Firmware() const { return m_pData.get(); }
    int FittedWidth() const { return m_nFitWidth; }
    int FittedHeight() const { return m_nFitHeight; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    QAction* AddCommand(QMenu* menu, int id, const QString& text, const QKeySequence& key = {});
    void BuildMenus();
    void BuildToolBars();
    // A panel is busy or holds a serial or USB link: no new file, no new panels.
    bool AnyPanelBusy(bool serialOrUsbOnly) const;
    void DestroyPanels();
    void PostToPanels(unsigned code);
    // One box for the panels whose ports did not open at the last rebuild.
    void ReportOpenFailures();
    QRect ScreenArea() const;
    QSize Decoration() const;
    void KeepTitleOnScreen();
    void DestroyWindow();

    DwlAppFlags& m_flags;
    plat::Settings& m_profile;
    std::unique_ptr<dwl::CData> m_pData;  // normal mode only
    std::array<std::unique_ptr<CDownloadDlg>, kMaxPanels> m_pPanels;
    int m_nPanelCount = 0;
    int m_nPanelWidth = 0, m_nPanelHeight = 0;
    int m_nFitWidth = 0, m_nFitHeight = 0;
    bool m_bSizing = false;
    bool m_bFitPending = false;
    bool m_bFitToScreen = false;  // the next tiling picks rows that fit the screen
    bool m_bReportPending = false;
    bool m_bPlacing = false;  // fitted, the window manager's frame not yet seen
    bool m_bDestroyed = false;
    std::function<void()> m_about;
    std::vector<QAction*> m_actions;

    CPanelView* m_pView = nullptr;
    QToolBar* m_pToolBar = nullptr;
    QToolBar* m_pDialogBar = nullptr;
    QLineEdit* m_pCountEdit = nullptr;
    QPushButton* m_pOkAllNew = nullptr;
};
