// The download program's application: the switches of the command line, the
// settings of the current user and the main frame. User-interface thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "DownloadMachine.h"
#include "Settings.h"

class CMainFrame;

// The flags every panel reads.
struct DwlAppFlags : DownloadSwitches {
    bool m_bCheckOem = false;      // never compared
    bool m_bCheckSeriel = true;    // "/DONTCHECKSERIEL"; guards nothing
    bool m_bCheckCountry = false;  // never compared
    bool m_bEnableUSB = false;     // Connection\EnableUSB
};

// The switches, each found as text anywhere in the arguments, case-sensitive
// ("/CHECKSUM/STATISTICS" is both). Arguments start behind the program name.
DwlAppFlags ParseSwitches(const std::vector<std::string>& args);

// The program's settings: "zarnu\Flashdesk".
plat::Settings DwlProfile();

class CK600DWLApp {
public:
    CK600DWLApp();
    ~CK600DWLApp();

    // Flags, settings and the frame, shown. False when the frame cannot be made.
    bool InitInstance(const std::vector<std::string>& args);
    void OnAppAbout();

    CMainFrame* MainFrame() const { return m_pMainWnd.get(); }
    plat::Settings& Profile() { return m_profile; }

    DwlAppFlags m_flags;
    int m_nTraceLevel = 0;

private:
    plat::Settings m_profile;
    std::unique_ptr<CMainFrame> m_pMainWnd;
};
