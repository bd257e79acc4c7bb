/*
 * Moves one identity record between its fields, a section of keyword and text entries, and a
 * transfer block. Construction takes codes from the application data; file reading goes back to
 * that state and then overwrites each filed field. A block is decoded into a copy, which replaces
 * the record only when no data were missing. Texts from both sources pass the same conversions, so
 * the same lengths and character sets hold whichever way a record arrived.
 */
#include "CData_Version.h"

#include "CAppData.h"
#include "CData_CharSet.h"
#include "CData_FileExRam.h"
#include "CData_Types.h"

CData_Version::CData_Version() {
    SetName("Version");
    // An edition text that is no known keyword still gives a defined code: the conversion stores
    // its default, for the type KV600 (16).
    StrToPhoneType(PhoneType, AppData().m_strPhoneType);
    StrToOemType(OemType, AppData().m_strOem);
    StrToCountry(Country, AppData().m_strCountry);
    LcrSupport = AppData().m_bPropLcr;
}

bool CData_Version::operator==(const CData& other) const {
    // A record of another class gives a null pointer here and compares unequal before a field is
    // read.
    const auto* o = dynamic_cast<const CData_Version*>(&other);
    return o && CData::operator==(other) && PhoneType == o->PhoneType && OemType == o->OemType &&
           Country == o->Country && SerialNo == o->SerialNo && Version == o->Version && Release == o->Release &&
           OemString == o->OemString && LcrSupport == o->LcrSupport && DbVersion == o->DbVersion;
}

int CData_Version::MoveFile(int direction, int) {
    CData_FileExRam& file = CData::File();
    const std::string& section = GetSectionName();
    std::string text;
    if (direction != MOVEFILE_READ) {
        // An unknown code is filed as the default keyword while the field keeps its value, so a
        // record can change on the way through the file: an unlisted type comes back as 16.
        PhoneTypeToStr(PhoneType, text);
        file.PutString(section, "PhoneType", text);
        OemTypeToStr(OemType, text);
        file.PutString(section, "OemType", text);
        CountryToStr(Country, text);
        file.PutString(section, "Country", text);
        file.PutString(section, "SerialNo", SerialNo);
        file.PutString(section, "Version", Version);
        file.PutString(section, "Release", Release);
        file.PutString(section, "OemString", OemString);
        BoolToStr(LcrSupport, text);
        file.PutString(section, "LcrSupport", text);
        DbVersionToStr(DbVersion, text);
        file.PutString(section, "DbVersion", text);
        return 1;
    }
    *this = CData_Version();
    std::string value;
    // A missing key arrives as an empty text and takes the conversion's default, not the
    // edition's: the type becomes 16, and further down LcrSupport becomes 0 even where the
    // constructor had set 1.
    file.GetString(section, "PhoneType", "", value);
    StrToPhoneType(PhoneType, value);
    file.GetString(section, "OemType", "", value);
    StrToOemType(OemType, value);
    file.GetString(section, "Country", "", value);
    StrToCountry(Country, value);
    file.GetString(section, "SerialNo", "", value);
    StrToSerialNo(SerialNo, value);
    file.GetString(section, "Version", "", value);
    StrToVersion(Version, value);
    file.GetString(section, "Release", "", value);
    StrToRelease(Release, value);
    file.GetString(section, "OemString", "", value);
    StrToOemString(OemString, value);
    file.GetString(section, "LcrSupport", "", value);
    StrToBool(LcrSupport, value);
    file.GetString(section, "DbVersion", "", value);
    StrToDbVersion(DbVersion, value);
    return 1;
}

int CData_Version::MoveBlock(int DataDir, std::span<uint8_t> buffer, int part) {
    switch (DataDir) {
        case DATADIR_DECODE:
            return Decode(buffer);
        case DATADIR_REQUEST:
            return BlockBuildRequest(buffer, BLOCK_ID);
        case DATADIR_DATA: {
            CBlockWriter w(buffer);
            w.Header(BLOCK_ID, BLOCK_KIND_DATA);
            w.Byte(PhoneType);
            w.Byte(OemType);
            w.Byte(LcrSupport);
            w.Text(SerialNo, SERIALNO_MAX);
            w.Text(Version, VERSION_MAX, CHARSET_NAME);
            w.Text(Release, RELEASE_MAX);
            // Decode expects this byte at the same place and stops at a different one. The order
            // of fields and fixed bytes here and there must change together.
            w.Byte(0x01);
            w.Byte(Country);
            w.Text(OemString, OEMSTRING_MAX, CHARSET_NAME);
            w.Byte(0x04);
            w.U32(DbVersion);
            return w.Result();
        }
        default:
            return CData::MoveBlock(DataDir, buffer, part);
    }
}

int CData_Version::Decode(std::span<const uint8_t> block) {
    CBlockReader r(block);
    if (!r.Header(BLOCK_ID)) return 0;
    // Fields are stored as they are read: a wrong length marker leaves the ones
    // before it in the record, and the transfer counts the block as failed. A
    // block cut short changes nothing.
    CData_Version in(*this);
    (void)(r.Byte(in.PhoneType) && r.Byte(in.OemType) && r.Byte(in.LcrSupport) && r.Text(in.SerialNo, SERIALNO_MAX) &&
           r.Text(in.Version, VERSION_MAX, CHARSET_NAME) && r.Text(in.Release, RELEASE_MAX) && r.Expect(0x01) &&
           r.Byte(in.Country) && r.Text(in.OemString, OEMSTRING_MAX, CHARSET_NAME) && r.Expect(0x04) &&
           r.U32(in.DbVersion));
    if (r.Missing()) return 0;
    // Runs on the copy before the assignment, so the record itself does not take over an
    // unrepaired text.
    in.CheckReceived();
    *this = in;
    return r.Result();
}

void CData_Version::CheckReceived() {
    // The type, edition and country codes stay as the telephone sent them: they
    // identify it, and the file names an unknown code by its default keyword.
    StrToSerialNo(SerialNo, std::string(SerialNo));
    // The conversion gets a copy because it writes the very string it would otherwise be reading.
    // Passing c_str() also ends the text at its first zero byte.
    StrToVersion(Version, std::string(Version).c_str());
    StrToRelease(Release, std::string(Release).c_str());
    StrToOemString(OemString, std::string(OemString).c_str());
}
