/*
 * Starts the program: the command line becomes a set of flags, the stored settings add to them,
 * and the main frame is built on references to both. InitInstance has to run first, as the frame
 * and the about box it serves exist from there on.
 */
#include "CK600DWLApp.h"

#include "CAboutDlg.h"
#include "CMainFrame.h"
#include "Trace.h"

DwlAppFlags ParseSwitches(const std::vector<std::string>& args) {
    DwlAppFlags f;
    for (const std::string& a : args) {
        if (a == "/SERVERMODE") {
            f.m_bServerMode = true;
            f.m_bLogFile = true;
        } else if (a == "/CHECKSUM") {
            f.m_bChecksum = true;
        } else if (a == "/STATISTICS") {
            f.m_bStatistics = true;
        } else if (a == "/DONTCHECKVERSION") {
            f.m_bCheckVersion = false;
        } else if (a == "/DONTCHECKTYPE") {
            f.m_bCheckType = false;
        } else if (a == "/DONTCHECKSERIEL") {
            f.m_bCheckSeriel = false;
        }
        // "/DONTCHECKOEM" and "/DONTCHECKCOUNTRY" change nothing: those checks are off.
    }
    return f;
}

plat::Settings DwlProfile() {
    return plat::Settings("zarnu", "Flashdesk");
}

CK600DWLApp::CK600DWLApp() : m_profile(DwlProfile()) {}

// The frame is declared after the flags and the settings and so is destroyed before them; its
// destructor still writes the window rectangle to the settings.
CK600DWLApp::~CK600DWLApp() = default;

bool CK600DWLApp::InitInstance(const std::vector<std::string>& args) {
    const bool enableUsb = m_profile.getInt("Connection", "EnableUSB", 0) != 0;
    m_flags = ParseSwitches(args);
    m_nTraceLevel = m_profile.getInt("Debug", "Level", 0);
    if (m_nTraceLevel == 0) m_profile.setInt("Debug", "Level", 0);
    // Set after ParseSwitches, whose result replaces the whole structure and would put this flag
    // back to false.
    m_flags.m_bEnableUSB = enableUsb;
    if (!enableUsb) m_profile.setInt("Connection", "EnableUSB", 0);
    TraceLine("K600DWL", "InitInstance() server mode " + std::to_string(m_flags.m_bServerMode));

    m_pMainWnd = std::make_unique<CMainFrame>(m_flags, m_profile);
    m_pMainWnd->SetAboutHandler([this] { OnAppAbout(); });
    if (!m_pMainWnd->Create()) return false;
    m_pMainWnd->show();
    return true;
}

void CK600DWLApp::OnAppAbout() {
    CAboutDlg dlg(m_pMainWnd.get());
    dlg.exec();
}
