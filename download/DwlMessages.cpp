/*
 * Recognises received blocks and composes outgoing ones as plain byte strings, keeping no state.
 * DwlParam and DwlChecksum read bytes beyond the end as 0, so a short block needs no length check
 * first. The builders written out here check the caller's buffer before the first write, so a
 * result of 0 leaves it as it was.
 */
#include "DwlMessages.h"

#include <cstdio>

#include "CVersionInfo.h"

bool DwlIs(std::string_view input, std::string_view constant) {
    if (input.empty()) return false;
    const size_t zero = input.find('\0');
    // Without a zero byte find gives npos and substr keeps the whole input: 05 00 07 matches the
    // constant 05, 05 07 does not.
    return input.substr(0, zero) == constant;
}

bool DwlIsReport(std::string_view input, uint8_t code) {
    return !input.empty() && uint8_t(input[0]) == code;
}

uint8_t DwlParam(std::string_view input, size_t offset) {
    return offset < input.size() ? uint8_t(input[offset]) : 0;
}

uint16_t DwlChecksum(std::string_view input) {
    return uint16_t(DwlParam(input, 1) << 8 | DwlParam(input, 2));
}

std::string DwlHex(std::string_view input) {
    std::string out;
    char hex[4];
    // unsigned char keeps bytes from 80 up positive; a signed char would be widened and FF
    // formatted as FFFFFFFF.
    for (unsigned char c : input) {
        std::snprintf(hex, sizeof hex, "%02X", c);
        if (!out.empty()) out += ' ';
        out += hex;
    }
    return out;
}

int DwlErrorStringId(uint8_t code) {
    switch (code) {
        case 1:
            return 61238;
        case 2:
            return 61239;
        case 3:
            return 61240;
        case 4:
            return 61222;
        case 5:
            return 61223;
        default:
            return 0;
    }
}

int DwlBuildDownloadRequest(std::span<const int> banks, const std::array<uint8_t, 4>& dbVersion,
                            std::span<uint8_t> out) {
    // Seven bytes besides the banks: code, count, 04 and four version bytes, so three banks make
    // 10. The count is one byte, hence the limit of 255.
    const size_t n = banks.size() + 7;
    if (banks.size() > 255 || out.size() < n) return 0;
    size_t i = 0;
    out[i++] = DWL_CODE_DOWNLOAD_REQ;
    out[i++] = uint8_t(banks.size());
    for (int b : banks) out[i++] = uint8_t(b);
    out[i++] = 0x04;
    for (uint8_t b : dbVersion) out[i++] = b;
    return int(n);
}

int DwlBuildFrame(uint8_t bank, uint8_t sequence, std::span<const uint8_t> data, std::span<uint8_t> out) {
    if (data.size() > DWL_FRAME_DATA_MAX || out.size() < data.size() + 4) return 0;
    out[0] = DWL_CODE_FRAME;
    out[1] = bank;
    out[2] = sequence;
    out[3] = uint8_t(data.size());
    for (size_t i = 0; i < data.size(); ++i) out[4 + i] = data[i];
    return int(data.size() + 4);
}

int DwlBuildDisplay(int position, std::span<uint8_t> out) {
    if (position < 0 || position > 100 || position % 10) return 0;
    char text[8];
    // Position 0 gives "00 %" and 100 gives "100 %", so the message has 6 or 7 bytes; the
    // terminating zero is not sent.
    const int n = std::snprintf(text, sizeof text, "%02d %%", position);
    if (out.size() < size_t(n) + 2) return 0;
    out[0] = DWL_CODE_DISPLAY;
    out[1] = uint8_t(n);
    for (int i = 0; i < n; ++i) out[2 + i] = uint8_t(text[i]);
    return n + 2;
}

namespace {
int Two(uint8_t code, uint8_t param, std::span<uint8_t> out) {
    if (out.size() < 2) return 0;
    out[0] = code;
    out[1] = param;
    return 2;
}
}  // namespace

int DwlBuildChecksumRequest(uint8_t bank, std::span<uint8_t> out) {
    return Two(DWL_CODE_CHKS_REQ, bank, out);
}

int DwlBuildErase(uint8_t sector, std::span<uint8_t> out) {
    return Two(DWL_CODE_ERASE, sector, out);
}

int DwlBuildVersionWrite(const CVersionInfo& version, std::span<uint8_t> out) {
    return version.Build(out);
}
