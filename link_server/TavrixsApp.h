// The program Tavrixs: reads its settings, runs the server window and, while
// the event loop is idle, the scan pass; it ends once it has served a request
// and no link or port is left (unless Stay is set). One instance per session.
#pragma once

#include <memory>
#include <string>

#include "CServer_Tavrix.h"
#include "ServerSettings.h"

class TavrixsDlg;
namespace plat {
class WorkLoop;
}

class TavrixsApp {
public:
    // Starts up and runs until the end; returns the program's exit code.
    int InitInstance();
    // Reads the settings and initialises the window (InitInstance's first half).
    bool Start(TavrixsDlg& dlg);
    // Ends the window: settings written, server object destroyed.
    void Stop();

    void ProfileSettingsGet();
    void ProfileSettingsSet();

    // The scan pass and the quit rule, run whenever there may be work.
    void OnIdle();
    // The same as the work loop's pass: names what to wait for next and
    // answers whether to run again at once.
    bool OnIdle(plat::WorkLoop& loop);
    // Ends the program as its Exit button does.
    void End();

    // The thread's nice value for ThreadPriority: -2 lowest, -1 below normal,
    // 1 above normal, 2 highest, any other value normal (raising may need rights).
    static int NiceOfThreadPriority(int level);

    ServerSettings m_settings;
    unsigned m_uiRequests = 0;                  // CONNECT and LISTEN requests since the window started
    std::unique_ptr<CServer_Tavrix> m_pServer;  // none before the window's start and after its end
    unsigned m_uiTnaMsg = 0;                    // "Tavrix TNA Msg"

private:
    void QuitTaken(unsigned requestsAtPost);

    TavrixsDlg* m_pDlg = nullptr;
    bool m_bQuitPending = false;
};

TavrixsApp& theApp();
