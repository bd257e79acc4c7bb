/*
 * Converts a telephone's version block to a record and back, and turns its codes and version text
 * into display values. Parsing fills a local record field by field in block order and copies it
 * over the object only once every read has succeeded; building writes the same fields in the same
 * order. The display names and the version number are derived after a successful parse and are not
 * written back, so a change to a raw field leaves them as they were.
 */
#include "CVersionInfo.h"

#include <cctype>
#include <charconv>

#include "CData_Block.h"
#include "CData_Version.h"

namespace {

// A length byte within maxLen, then that many bytes as they stand.
bool ReadText(CBlockReader& r, std::string& out, int maxLen) {
    // The length is one byte, so at most 255 bytes arrive and the 256-byte buffer holds them
    // whatever limit the caller passes.
    uint8_t len = 0;
    if (!r.Byte(len) || len > maxLen) return false;
    uint8_t bytes[256];
    if (!r.Bytes(bytes, len)) return false;
    out.assign(reinterpret_cast<const char*>(bytes), len);
    return true;
}

}  // namespace

int CVersionInfo::Parse(std::span<const uint8_t> block) {
    CVersionInfo in;
    // Identifier and sub-identifier are not looked at: a firmware image may
    // carry other bytes there.
    CBlockReader r(block);
    // The chain stops at the first read that fails, so the order of the calls is the order of the
    // fields. An LcrSupport above 1 refuses the whole block. The single bytes skipped before
    // Country and DbVersion are those that Build writes as 01 and 04; their values are not
    // compared.
    const bool ok = r.Skip(2) && r.Byte(in.PhoneType) && r.Byte(in.OemType) && r.Byte(in.LcrSupport) &&
                    in.LcrSupport <= 1 && ReadText(r, in.SerialNo, CData_Version::SERIALNO_MAX) &&
                    ReadText(r, in.VersionText, CData_Version::VERSION_MAX) &&
                    ReadText(r, in.Release, CData_Version::RELEASE_MAX) && r.Skip(1) && r.Byte(in.Country) &&
                    ReadText(r, in.OemString, CData_Version::OEMSTRING_MAX) && r.Skip(1) &&
                    r.Bytes(in.DbVersion.data(), 4);
    if (!ok) {
        *this = CVersionInfo();
        return 0;
    }
    in.PhoneTypeName = PhoneTypeToName(in.PhoneType);
    in.OemTypeName = OemTypeToName(in.OemType);
    in.CountryName = CountryToName(in.Country);
    // The first character is the version's letter ("V2.10").
    in.Version = in.VersionText.empty() ? 0.0f : VersionTextToNumber(std::string_view(in.VersionText).substr(1));
    *this = in;
    return 1;
}

// Writes the text form of the version, not the number. The writer's result is looked at only once,
// at the end.
int CVersionInfo::Build(std::span<uint8_t> out) const {
    CBlockWriter w(out);
    w.Header(CData_Version::BLOCK_ID, BLOCK_KIND_DATA);
    w.Byte(PhoneType);
    w.Byte(OemType);
    w.Byte(LcrSupport);
    w.Text(SerialNo, CData_Version::SERIALNO_MAX);
    w.Text(VersionText, CData_Version::VERSION_MAX);
    w.Text(Release, CData_Version::RELEASE_MAX);
    w.Byte(0x01);
    w.Byte(Country);
    w.Text(OemString, CData_Version::OEMSTRING_MAX);
    w.Byte(0x04);
    w.Bytes(DbVersion.data(), 4);
    return w.Result();
}

std::string PhoneTypeToName(uint8_t code) {
    switch (code) {
        case 0:
            return "K600";
        case 1:
            return "K610";
        case 2:
            return "K620";
        case 16:
            return "KV600";
        case 17:
            return "KV610";
        case 18:
            return "KV620";
        default:
            return "Unknown Telephone Type";
    }
}

std::string OemTypeToName(uint8_t code) {
    static const char* const names[] = {"Zarnu", "LuMBA", "Dumeska", "Borvanis", "Grimola"};
    return code < std::size(names) ? names[code] : "Unknown OEM Type";
}

std::string CountryToName(uint8_t code) {
    static const char* const names[] = {"Kein Land",  "Deutschland", "Holland",          "Groß Britannien",
                                        "Belgien",    "Italien",     "Dänemark",         "Spanien",
                                        "Schweden",   "Südafrika",   "Frankreich",       "Portugal",
                                        "Österreich", "Schweiz",     "Tschecheslowakei", "Slowenien"};
    // Code 255 lies far beyond the table, so it is taken before the range check would call it
    // unknown.
    if (code == 255) return "International";
    return code < std::size(names) ? names[code] : "Unknown Country";
}

float VersionTextToNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Digits and one point only: no exponents, hexadecimal or words.
    size_t end = i;
    bool point = false;
    // The first point is accepted and a second one ends the number: "2.10.3" is read as "2.10" and
    // gives 2.1.
    while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || (text[end] == '.' && !point))) {
        point = point || text[end] == '.';
        ++end;
    }
    float value = 0.0f;
    // With no digit found the range is empty or a lone point; from_chars reports an error and the
    // result is 0. The sign was taken off before, because from_chars does not accept a plus.
    if (std::from_chars(text.data() + i, text.data() + end, value, std::chars_format::fixed).ec != std::errc())
        return 0.0f;
    return negative ? -value : value;
}
