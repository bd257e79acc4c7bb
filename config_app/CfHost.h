// What the pages and dialogs need of the program around them: the main
// frame's status panes, the four transfers, the document's save question and
// the view's reload. The application installs itself; tests install their own.
#pragma once

#include <string>

class CfHost {
public:
    virtual ~CfHost() = default;
    virtual int SetStatusText(unsigned indicatorId, const std::string& text) = 0;
    virtual int DoRxCfg() = 0;
    virtual int DoTxCfg() = 0;
    virtual int DoRxDialName() = 0;
    virtual int DoTxDialName() = 0;
    // False when the user cancelled the question.
    virtual bool SaveModified() = 0;
    // Reloads the active page from the configuration.
    virtual void MoveDataDocToView() = 0;
};

// The host in use, or null when none is installed.
CfHost* GetCfHost();
void SetCfHost(CfHost* host);
