/*
 * Decides whether a firmware suits a telephone and loads the firmware file that belongs to a
 * telephone's type and OEM. The checks run in a fixed order and stop at the first refusal,
 * returning 0. Their questions and refusals pass through Message, which shows a box in interactive
 * use and replaces it in server mode. Loading reports its problems to the log alone.
 */
#include "CDownloadChecks.h"

#include <algorithm>

int CDownloadChecks::MessageById(int id, unsigned style) {
    return Message(DwlString(id), style, "Index");
}

int CDownloadChecks::MessageText(const std::string& text, unsigned style) {
    return Message(text, style, "Index ");
}

int CDownloadChecks::Message(const std::string& text, unsigned style, const char* indexTag) {
    if (!m_app.m_bServerMode) return m_op.MessageBox(text, style);
    if (!m_app.m_bLogFile) return IDOK;
    // Port 0 has no index to show, so the entry is marked with the MSN instead.
    if (m_nPort == 0)
        m_op.LogWrite("MSN " + m_strMsn + " " + text);
    else
        m_op.LogWrite(indexTag + ByteToHex(m_byIndex) + " " + text);
    return IDYES;
}

int CDownloadChecks::CheckSoftwareVersions(const dwl::CData& firmware, const CVersionInfo& phone) {
    const CVersionInfo& fw = firmware.m_VersionInfo;
    // A telephone whose version block did not parse is known to suit nothing.
    if (phone.PhoneTypeName.empty() || !firmware.IsLoaded()) {
        MessageById(61206, MB_ICONHAND);
        return 0;
    }
    if (m_app.m_bCheckVersion) {
        // Older firmware and equal firmware each have their own question; newer firmware passes
        // without one.
        if (fw.Version < phone.Version && MessageById(61205, MB_YESNO | MB_ICONQUESTION) != IDYES) return 0;
        if (fw.Version == phone.Version && MessageById(61244, MB_YESNO | MB_ICONQUESTION) != IDYES) return 0;
    }
    // A firmware that names no OEM is accepted for every OEM.
    if (m_app.m_bCheckType && !firmware.m_strOemName.empty() && firmware.m_strOemName != phone.OemTypeName) {
        MessageById(61206, MB_ICONHAND);
        return 0;
    }
    // Types that differ only above bit 3 take each other's firmware.
    if ((fw.PhoneType & 0x0F) != (phone.PhoneType & 0x0F)) {
        // Types 0x12 and 0x02 share the low digit 2 and do not get here; 0x12 against 0x13 does.
        MessageById(61206, MB_ICONHAND);
        return 0;
    }
    // Server mode skips this comparison altogether, so differing database versions neither ask nor
    // log there.
    if (!m_app.m_bServerMode && fw.DbVersion != phone.DbVersion &&
        MessageById(61235, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return 0;
    return 1;
}

std::string CDownloadChecks::SpecificFirmwarePath(const CVersionInfo& phone) {
    // The names come from fixed tables, so the path stays below the current folder.
    return ByteToHex(phone.PhoneType) + "/" + ByteToHex(phone.OemType) + "/" + PhoneTypeToName(phone.PhoneType) +
           OemTypeToName(phone.OemType) + ".hex";
}

int CDownloadChecks::LoadSpecificFirmware(const CVersionInfo& phone, std::unique_ptr<dwl::CData>& pData) {
    const std::string path = SpecificFirmwarePath(phone);
    // Loaded into a separate object, so a failure leaves the caller's pData as it was.
    auto next = std::make_unique<dwl::CData>();
    if (!next->LoadData(path)) {
        const auto& msgs = next->GetLoadMessages();
        // The empty test also protects front(); a failure without messages is logged as a missing
        // file.
        if (msgs.empty() || msgs.front().nStringId == dwl::LOAD_UNREADABLE)
            m_op.LogWrite("File not found: " + path);
        else
            m_op.LogWrite("File not loaded: " + path + " " + msgs.front().strText);
        return 0;
    }
    // Records dropped for addresses outside their bank: nobody sees a box here.
    size_t dropped = 0;
    // The comparison adds 1 or 0, which counts the messages with this id.
    for (const dwl::LoadMessage& m : next->GetLoadMessages()) dropped += m.nStringId == 61236;
    if (dropped) {
        std::string text = DwlString(61236);
        // Line breaks become spaces to keep the log entry on one line.
        std::replace(text.begin(), text.end(), '\n', ' ');
        m_op.LogWrite("File loaded: " + path + " " + text + " (" + std::to_string(dropped) + ")");
    }
    pData = std::move(next);
    return 1;
}
