#include "DwlData.h"

#include <algorithm>
#include <cstdio>

#include "DwlStrings.h"
#include "UserFile.h"

std::string ByteToHex(uint8_t value) {
    char text[3];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

namespace {

// The -1 lets callers tell a bad character from the digit 0.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A file larger than this is no firmware of 32 banks in any layout of records.
constexpr size_t kMaxFileSize = 64u << 20;

// Why a file the user named was not read, for the box.
std::string Unreadable(plat::UserFileError e) {
    switch (e) {
        case plat::UserFileError::NotFound:
            return "Die Datei gibt es nicht.";
        case plat::UserFileError::NoAccess:
            return "Der Zugriff auf die Datei ist nicht erlaubt.";
        case plat::UserFileError::NotRegular:
            return "Das ist keine gewöhnliche Datei (ein Ordner, eine Pipe oder ein Gerät).";
        case plat::UserFileError::TooLarge:
            return "Die Datei ist größer als 64 MB; so groß ist keine Firmware.";
        default:
            return "Die Datei kann nicht gelesen werden.";
    }
}

constexpr size_t kMaxName = 18;

// The last message of every refused load.
const char* const kNotLoaded = "Die Datei wurde nicht geladen; die bisherige Firmware bleibt gültig.";

std::string WithLine(const std::string& text, int line) {
    return line > 0 ? text + "\nZeile " + std::to_string(line) : text;
}

}  // namespace

// A bad digit gives 0 for the whole pair, so the caller cannot tell it from "00".
uint8_t HexToByte(char high, char low) {
    const int h = HexDigit(high), l = HexDigit(low);
    return h < 0 || l < 0 ? 0 : uint8_t(h << 4 | l);
}

namespace dwl {

// Reads one image into a fresh CData: header, then the records.
class HexReader {
public:
    HexReader(std::span<const uint8_t> image, CData& out) : m_img(image), m_out(out) {}

    bool Run() { return ParseHeader() && CopyData(); }

private:
    // Counted on from the last position asked, since records are read in order.
    int LineAt(size_t pos) {
        if (pos < m_linePos) {
            m_linePos = 0;
            m_line = 1;
        }
        m_line += int(std::count(m_img.begin() + long(m_linePos), m_img.begin() + long(pos), '\n'));
        m_linePos = pos;
        return m_line;
    }

    bool Refuse(int id, const std::string& text, size_t pos) {
        m_out.m_messages.push_back({id, LineAt(pos), WithLine(text, LineAt(pos))});
        return false;
    }

    // Returns the image size when the character is not found; callers test for that value as
    // "none".
    size_t Find(uint8_t c, size_t from) const {
        const auto it = std::find(m_img.begin() + std::min(from, m_img.size()), m_img.end(), c);
        return size_t(it - m_img.begin());
    }

    // The name is the text between the first '>' and the next '<', the OEM type the number between
    // the following pair. Both are optional: without a '>' the file is accepted and the fields
    // keep their defaults.
    bool ParseHeader() {
        const size_t open = Find('>', 0);
        if (open == m_img.size()) return true;
        const size_t close = Find('<', open + 1);
        if (close - open - 1 > kMaxName)
            return Refuse(0, "Der Name im Kopf der Datei ist länger als 18 Zeichen.", open);
        m_out.m_strName.assign(m_img.begin() + open + 1, m_img.begin() + close);
        const size_t open2 = Find('>', close);
        if (open2 == m_img.size()) return true;
        const size_t close2 = Find('<', open2 + 1);
        // Only the low 8 bits of the number survive: "300" becomes 44 and "-1" becomes 255.
        m_out.m_byOemType = uint8_t(ToInt(open2 + 1, close2));
        m_out.m_strOemName = OemTypeToName(m_out.m_byOemType);
        return true;
    }

    // Leading blanks, a sign, decimal digits; stops at anything else.
    long ToInt(size_t from, size_t to) const {
        while (from < to && (m_img[from] == ' ' || m_img[from] == '\t')) ++from;
        bool negative = false;
        if (from < to && (m_img[from] == '+' || m_img[from] == '-')) negative = m_img[from++] == '-';
        unsigned long v = 0;
        // Masking at each digit keeps the value within 16 bits, so a long row of digits cannot
        // overflow.
        for (; from < to && m_img[from] >= '0' && m_img[from] <= '9'; ++from)
            v = (v * 10 + (m_img[from] - '0')) & 0xFFFF;
        return negative ? -long(v) : long(v);
    }

    // One hexadecimal pair at pos; false when cut off or not hexadecimal.
    int Pair(size_t pos) const {
        // Returns 0 to 255 for a valid pair, -2 when the image ends inside it and -1 for a bad
        // digit; CopyData reports the two failures differently.
        if (pos + 2 > m_img.size()) return -2;
        const int h = HexDigit(char(m_img[pos])), l = HexDigit(char(m_img[pos + 1]));
        return h < 0 || l < 0 ? -1 : h << 4 | l;
    }

    bool CopyData() {
        int bank = 0;  // data before any segment record goes to bank 0
        unsigned page = 0;
        size_t pos = 0;
        for (;;) {
            pos = Find(':', pos);
            if (pos == m_img.size())
                return Refuse(0, "Die Datei endet ohne den Datensatz für das Dateiende.", m_img.size());
            const size_t start = pos++;
            uint8_t rec[5 + 255];
            int n = 4;
            for (int i = 0; i < n + 1; ++i, pos += 2) {
                const int v = Pair(pos);
                if (v == -2) return Refuse(0, "Der Datensatz ist unvollständig.", start);
                if (v < 0) return Refuse(0, "Der Datensatz enthält ein ungültiges Zeichen.", start);
                rec[i] = uint8_t(v);
                if (i == 0) n = 4 + v;  // count, address, type, data; then the checksum
            }
            uint8_t sum = 0;
            for (int i = 0; i < n + 1; ++i) sum = uint8_t(sum + rec[i]);
            if (sum != 0) return Refuse(0, "Die Prüfsumme des Datensatzes ist falsch.", start);
            const int count = rec[0];
            const unsigned address = unsigned(rec[1]) << 8 | rec[2];
            const uint8_t* data = rec + 4;
            switch (rec[3]) {
                case 0x00:
                    Store(bank, address, data, count, start);
                    break;
                case 0x01:
                    return true;
                case 0x02: {
                    if (count != 2) return Refuse(0, "Der Datensatz hat eine falsche Länge.", start);
                    const int half = data[0] || data[1] ? 1 : 0;
                    bank = int(2 * page + half);
                    if (bank >= BANK_COUNT)
                        return Refuse(0,
                                      "Die Datei wählt die Bank " + std::to_string(bank) +
                                          "; ein Telefon hat nur die Bänke 0 bis 31.",
                                      start);
                    m_out.m_bBankUsed[bank] = 1;
                    break;
                }
                case 0x04:
                    if (count != 2) return Refuse(0, "Der Datensatz hat eine falsche Länge.", start);
                    page = unsigned(data[0] >> 4) << 8 | data[1];
                    break;
                default:
                    break;  // start addresses and unknown types
            }
        }
    }

    void Store(int bank, unsigned address, const uint8_t* data, int count, size_t start) {
        if (count == 0) return;
        // Data running past the end of a bank is cut, not carried into the next one. Of 16 bytes
        // at BANK_SIZE - 4, 4 are stored and 12 dropped; the load goes on with a message.
        const int stored = address >= unsigned(BANK_SIZE) ? 0 : std::min(count, int(BANK_SIZE - address));
        if (stored > 0) {
            std::copy(data, data + stored, m_out.m_banks.begin() + size_t(bank) * BANK_SIZE + address);
            m_out.m_bBankUsed[bank] = 1;
        }
        if (stored < count)
            m_out.m_messages.push_back({61236, LineAt(start), WithLine(DwlString(61236), LineAt(start))});
    }

    std::span<const uint8_t> m_img;
    CData& m_out;
    size_t m_linePos = 0;
    int m_line = 1;
};

CData::CData() {
    m_nBankList.fill(-1);
}

int CData::LoadData(const std::string& strFile) {
    // Refuses a FIFO, a directory or a device before reading; never blocks.
    std::string image;
    plat::UserFileOptions options;
    options.maxBytes = kMaxFileSize;
    const plat::UserFileError e = plat::readUserFile(strFile, &image, options);
    if (e != plat::UserFileError::None) {
        m_messages = {{LOAD_UNREADABLE, 0, "Die Datei kann nicht gelesen werden: " + strFile + "\n" + Unreadable(e)},
                      {0, 0, kNotLoaded}};
        return 0;
    }
    return LoadImage(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(image.data()), image.size()));
}

int CData::LoadImage(std::span<const uint8_t> image) {
    CData in;
    in.m_banks.assign(size_t(BANK_COUNT) * BANK_SIZE, 0xFF);
    HexReader reader(image, in);
    if (!reader.Run() || !in.ExtractVersionInfo()) {
        m_messages = std::move(in.m_messages);
        m_messages.push_back({0, 0, kNotLoaded});
        return 0;
    }
    in.UpdateNumberOfFrames();
    in.UpdateBankList();
    *this = std::move(in);
    return 1;
}

void CData::UpdateBankList() {
    m_nBankCount = 0;
    m_nBankList.fill(-1);
    for (int b = 0; b < BANK_COUNT; ++b) {
        // Lists used banks in ascending order, including those named by a segment record but left
        // without data.
        if (m_bBankUsed[b]) m_nBankList[size_t(m_nBankCount++)] = b;
        const uint8_t* p = Bank(b);
        int last = BANK_SIZE - 1;
        while (last > 0 && p[last] == 0xFF) --last;
        m_nLastUsed[b] = last;
        // A last index of 0 fits both an empty bank and one with only its first byte set, so that
        // byte decides.
        m_bHasData[b] = last > 0 || p[0] != 0xFF;
        uint32_t sum = 0;
        for (int i = 0; i < BANK_SIZE; ++i) sum += p[i];
        // Kept as twice the byte sum: the download's checksum comparison expects it.
        m_dwBankSum[b] = 2 * sum;
    }
}

int CData::ExtractVersionInfo() {
    const uint8_t* bank0 = Bank(0);
    if (!m_VersionInfo.Parse(std::span<const uint8_t>(bank0 + VERSION_OFFSET, BANK_SIZE - VERSION_OFFSET))) {
        m_messages.push_back({0, 0, "Die Datei enthält keinen gültigen Versionsblock."});
        return 0;
    }
    auto text = [&](int offset) {
        // Without a terminating zero the text ends at the end of the bank.
        const uint8_t* end = std::find(bank0 + offset, bank0 + BANK_SIZE, 0);
        return std::string(bank0 + offset, end);
    };
    m_VersionInfo.Release = text(RELEASE_OFFSET_1) + " " + text(RELEASE_OFFSET_2);
    return 1;
}

// Rounds up so that a partial last frame counts. ReadFrame checks against this stored value, so it
// must be computed again whenever the frame size changes.
unsigned CData::UpdateNumberOfFrames() {
    m_uiMaxFrames = (BANK_SIZE + m_uiFrameSize - 1) / m_uiFrameSize;
    return m_uiMaxFrames;
}

int CData::GetNumberOfFrames(int nBank) const {
    if (nBank < 0 || nBank >= BANK_COUNT) return 0;
    // Rounds up the index of the last used byte, not the byte count. With a frame size of 256,
    // index 0 gives 0, and 1 to 256 give 1.
    return int((unsigned(m_nLastUsed[size_t(nBank)]) + m_uiFrameSize - 1) / m_uiFrameSize);
}

bool CData::HasData(int nBank) const {
    return nBank >= 0 && nBank < BANK_COUNT && m_bHasData[size_t(nBank)];
}

// The buffer needs room for a full frame; buffer and length stay untouched on a bad index or bank.
int CData::ReadFrame(int nBank, unsigned uiFrame, uint8_t* pBuffer, int* pnLength) const {
    if (uiFrame > m_uiMaxFrames) return FRAME_BAD_INDEX;
    if (nBank < 0 || nBank >= BANK_COUNT || m_banks.empty()) return FRAME_BAD_BANK;
    const unsigned n = unsigned(GetNumberOfFrames(nBank));
    const unsigned from = std::min<unsigned>(uiFrame * m_uiFrameSize, BANK_SIZE);
    const unsigned len = std::min<unsigned>(m_uiFrameSize, BANK_SIZE - from);
    std::copy(Bank(nBank) + from, Bank(nBank) + from + len, pBuffer);
    *pnLength = int(len);
    // FRAME_BANK_END still comes with the bytes copied above, or with length 0 when the frame
    // starts at the bank's end. For a count of 1 in a larger bank, frames 0 and 1 return FRAME_OK
    // and frame 2 FRAME_BANK_END.
    return uiFrame <= n && uiFrame < m_uiMaxFrames ? FRAME_OK : FRAME_BANK_END;
}

}  // namespace dwl
