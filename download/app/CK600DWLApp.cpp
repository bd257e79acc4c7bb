#include "CK600DWLApp.h"

#include "CAboutDlg.h"
#include "CMainFrame.h"
#include "Trace.h"

DwlAppFlags ParseSwitches(const std::vector<std::string>& args) {
    // The arguments as one line, searched for each switch's text wherever it
    // stands; the program's own path is not among them.
    std::string line;
    for (const std::string& a : args) line += a + " ";
    const auto has = [&line](const char* sw) { return line.find(sw) != std::string::npos; };
    DwlAppFlags f;
    f.m_bServerMode = has("/SERVERMODE");
    f.m_bLogFile = f.m_bServerMode;
    f.m_bChecksum = has("/CHECKSUM");
    f.m_bStatistics = has("/STATISTICS");
    f.m_bCheckVersion = !has("/DONTCHECKVERSION");
    f.m_bCheckType = !has("/DONTCHECKTYPE");
    f.m_bCheckSeriel = !has("/DONTCHECKSERIEL");
    // "/DONTCHECKOEM" and "/DONTCHECKCOUNTRY" change nothing: those checks are off.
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
