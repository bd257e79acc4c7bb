// The application of the configuration program, one source for both editions:
// the configuration edition (K600Cf, resource library "Volmer_A.dll") and the
// phone-book edition (K600Pb, "Volmer_B.dll"). It binds the resource library,
// reads the edition data and settings, owns the three configurations (through
// CAppData), the document and the main frame, and runs every transfer.
// User-interface thread only; one object per run.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "CAppData.h"
#include "CK600CfDoc.h"
#include "CfHost.h"
#include "ResourceLibrary.h"

class CMainFrame;
class CK600CfView;
class QPrinter;

class CK600CfApp : public CAppData {
public:
    // resDll: the resource library's name; empty for the edition's own. The
    // program folder (m_strAppDir) becomes the program's own directory here;
    // a test may point it elsewhere before InitInstance.
    explicit CK600CfApp(bool pbEdition, std::string resDll = {});
    ~CK600CfApp() override;

    // Start-up; false ends the program. args: the command line without the program.
    bool InitInstance(const std::vector<std::string>& args);
    void ExitInstance();

    int DoDataTransfer(int type, int askSave);
    int DoRxCfg();
    int DoTxCfg();
    int DoRxDialName();
    int DoTxDialName();
    void DoKavlin();
    void DoPabx();
    void SetKavlinTitle();
    std::string GetDocName() const;
    // Field n (from 0) of the newline-separated resource string id.
    static std::string StringField(unsigned id, int n);
    // The application title (first field of string 110).
    std::string GetAppTitle() const;
    // The main window title: "<document> - <application>".
    void UpdateFrameTitle();
    void OnAppAbout();
    void OnHelp();
    void OnHelpOwn();

    void SyncViewPages() override;

    CK600CfView* GetActiveView() const;
    CK600CfDoc& Doc() { return m_doc; }
    QPrinter& Printer();
    bool IsPbBuild() const { return m_bPbBuild; }

    // The two modal steps of a transfer; a test or a demo may answer them.
    virtual int RunPinDialog();
    virtual int RunTransferDialog(int type, int linkKind);

    plat::ResourceLibrary m_hResDll;
    std::string m_strResDll;
    CMainFrame* m_pMainFrame = nullptr;
    std::vector<std::string> m_args;
    std::string m_strCmdFile;  // the document named on the command line

private:
    void T(const std::string& text) const;
    bool m_bPbBuild;
    CK600CfDoc m_doc;
    std::unique_ptr<CfHost> m_pHost;  // installed for the pages while the application lives
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<QPrinter> m_printer;
    bool m_bExited = false;
};

// The running application; null outside a run.
CK600CfApp* TheApp();
