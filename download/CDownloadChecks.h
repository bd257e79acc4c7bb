// The checks before a download (does the firmware suit the telephone that
// answered the poll?), the server-mode choice of the telephone's own firmware
// file, and the two functions through which a panel tells its operator
// something: a message box in normal mode, a line of the panel's connection
// log in server mode. One object per panel; user-interface thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "CVersionInfo.h"
#include "DwlData.h"
#include "DwlStrings.h"

// The application's switches the checks and messages read.
struct DwlSwitches {
    bool m_bCheckVersion = true;  // cleared by "/DONTCHECKVERSION"
    bool m_bCheckType = true;     // cleared by "/DONTCHECKTYPE"
    bool m_bServerMode = false;
    bool m_bLogFile = false;
};

// Who hears a panel: the person at the screen, and the panel's connection log.
class IDwlOperator {
public:
    virtual ~IDwlOperator() = default;
    // A message box with the program's title; returns the button pressed (IDOK, IDYES, IDNO).
    virtual int MessageBox(const std::string& text, unsigned style) = 0;
    // One line into the panel's connection log.
    virtual void LogWrite(const std::string& text) = 0;
};

class CDownloadChecks {
public:
    CDownloadChecks(const DwlSwitches& app, IDwlOperator& op) : m_app(app), m_op(op) {}

    // Normal mode: the message box's answer. Server mode with the log on: the
    // line is logged and the answer is IDYES; with the log off: nothing, IDOK.
    int MessageById(int id, unsigned style);
    int MessageText(const std::string& text, unsigned style);

    // 1 when the download may start; 0 when refused (the refusal has been told).
    // A telephone record that did not parse, or no firmware, is refused with 61206.
    int CheckSoftwareVersions(const dwl::CData& firmware, const CVersionInfo& phone);
    // Loads "<type hex>/<edition hex>/<type name><edition name>.hex" below the
    // current folder into a new firmware object, which replaces pData only when
    // the load succeeded. 1 when loaded; 0 after a line in the log.
    int LoadSpecificFirmware(const CVersionInfo& phone, std::unique_ptr<dwl::CData>& pData);
    // The file LoadSpecificFirmware loads for the telephone.
    static std::string SpecificFirmwarePath(const CVersionInfo& phone);

    // The panel's identity in log lines.
    int m_nPort = 1;  // 0 ISDN, 1 to 9 COMn, 11 USB
    uint8_t m_byIndex = 1;
    std::string m_strMsn;

private:
    int Message(const std::string& text, unsigned style, const char* indexTag);

    const DwlSwitches& m_app;
    IDwlOperator& m_op;
};
