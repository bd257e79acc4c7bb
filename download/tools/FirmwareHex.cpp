/*
 * Makes sample bank contents and turns them into Intel HEX text. Sample fills the banks with a
 * pattern that is the same for the same seed, then has PutVersion lay the release texts and the
 * version block over the end of bank 0. ToHex walks the banks in order and writes each line
 * through Record. No state is kept between calls; everything travels in the Image.
 */
#include "FirmwareHex.h"

#include <algorithm>
#include <cstdio>

#include "DwlData.h"

namespace fwhex {

namespace {

void Record(std::string& out, uint8_t type, unsigned address, const uint8_t* data, size_t n) {
    uint8_t sum = uint8_t(n + (address >> 8) + address + type);
    char buf[16];
    std::snprintf(buf, sizeof buf, ":%02X%04X%02X", unsigned(n), address & 0xFFFF, type);
    out += buf;
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, "%02X", data[i]);
        out += buf;
        sum = uint8_t(sum + data[i]);
    }
    // The last byte is the negative of the sum, so that all bytes of a record add up to 0 modulo
    // 256. The page record of bank 2 sums to 2 + 4 + 1 = 7 and ends in F9.
    std::snprintf(buf, sizeof buf, "%02X\r\n", uint8_t(-sum));
    out += buf;
}

}  // namespace

std::string ToHex(const Image& image) {
    std::string out;
    if (!image.name.empty()) out += ">" + image.name + "<>" + std::to_string(image.oem) + "<\r\n";
    for (int b = 0; b < kBanks; ++b) {
        const std::vector<uint8_t>& bank = image.banks[size_t(b)];
        if (bank.empty()) continue;
        // Two banks share a 64 KB page. Bank 5 gets page 2 and segment 0x0800, which counts in
        // units of 16 bytes and so means offset 0x8000. The data addresses then start at 0 in
        // every bank.
        const uint8_t page[2] = {0, uint8_t(b / 2)};
        Record(out, 0x04, 0, page, 2);
        const uint8_t segment[2] = {uint8_t(b % 2 ? 0x08 : 0x00), 0};
        Record(out, 0x02, 0, segment, 2);
        const size_t n = std::min<size_t>(bank.size(), kBankSize);
        for (size_t at = 0; at < n; at += 32) {
            // Whole chunks are tested, so 0xFF bytes inside a mixed chunk are still written.
            const size_t len = std::min<size_t>(32, n - at);
            if (std::all_of(bank.begin() + long(at), bank.begin() + long(at + len),
                            [](uint8_t v) { return v == 0xFF; }))
                continue;
            Record(out, 0x00, unsigned(at), bank.data() + at, len);
        }
    }
    Record(out, 0x01, 0, nullptr, 0);
    return out;
}

void PutVersion(Image& image, const CVersionInfo& version, const std::string& release1, const std::string& release2) {
    std::vector<uint8_t>& bank0 = image.banks[0];
    // Keeps what the bank holds, pads a short one and makes room for the fixed offsets below.
    bank0.resize(kBankSize, 0xFF);
    std::fill(bank0.begin() + dwl::RELEASE_OFFSET_1, bank0.end(), 0xFF);
    std::copy_n(release1.begin(), std::min<size_t>(release1.size(), 8), bank0.begin() + dwl::RELEASE_OFFSET_1);
    // Closes the text with a zero. "01.02.03" uses all 8 places, so its zero lands at offset 8; a
    // longer text is cut.
    bank0[dwl::RELEASE_OFFSET_1 + std::min<size_t>(release1.size(), 8)] = 0;
    std::copy_n(release2.begin(), std::min<size_t>(release2.size(), 6), bank0.begin() + dwl::RELEASE_OFFSET_2);
    bank0[dwl::RELEASE_OFFSET_2 + std::min<size_t>(release2.size(), 6)] = 0;
    version.Build(std::span<uint8_t>(bank0.data() + dwl::VERSION_OFFSET, kBankSize - dwl::VERSION_OFFSET));
}

Image Sample(int count, const CVersionInfo& version, uint32_t seed, int lastUsed) {
    Image image;
    // The xorshift steps below would stay at 0 forever when started with 0, so seed 0 behaves like
    // seed 1.
    uint32_t x = seed ? seed : 1;
    for (int b = 0; b < std::clamp(count, 0, kBanks); ++b) {
        std::vector<uint8_t>& bank = image.banks[size_t(b)];
        bank.assign(kBankSize, 0xFF);
        // Bank 0 ignores lastUsed and stops where PutVersion's area begins. In the other banks a
        // lastUsed of 99 fills bytes 0 to 99.
        const int end = b == 0 ? dwl::RELEASE_OFFSET_1 : std::clamp(lastUsed + 1, 0, kBankSize);
        for (int i = 0; i < end; ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            bank[size_t(i)] = uint8_t(x);
        }
        // The pattern can happen to end in 0xFF; the last used byte would then not be where
        // lastUsed says.
        if (b > 0 && end > 0 && bank[size_t(end - 1)] == 0xFF) bank[size_t(end - 1)] = 0x00;
    }
    if (count > 0) PutVersion(image, version, "01.02.03", "R1");
    return image;
}

CVersionInfo SampleVersion(uint8_t phoneType, uint8_t oemType, const std::string& versionText,
                           std::array<uint8_t, 4> dbVersion) {
    CVersionInfo v;
    v.PhoneType = phoneType;
    v.OemType = oemType;
    v.LcrSupport = 0;
    v.SerialNo = "";
    v.VersionText = versionText;
    v.Release = "";
    v.Country = 1;
    v.OemString = "";
    v.DbVersion = dbVersion;
    return v;
}

}  // namespace fwhex
