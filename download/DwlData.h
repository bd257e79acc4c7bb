// The download program's firmware object (CData of the download program; its
// own namespace, since the configuration model has a CData of its own): one
// firmware file in Intel HEX form, optionally behind a short header, read into
// 32 banks of 32768 bytes, with the bank list, the last used offsets, the bank
// sums, the version record the image carries, and the data frames of 116
// bytes. A load builds a new image and replaces the one held only when it
// succeeded. User-interface thread; panels only read it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "CVersionInfo.h"

// Two upper-case hexadecimal digits.
std::string ByteToHex(uint8_t value);
// The byte two hexadecimal digits (0-9, A-F, a-f) spell, 0 when either is anything else.
uint8_t HexToByte(char high, char low);

namespace dwl {

enum : int {
    FRAME_OK = 0xFFFF,
    FRAME_BAD_BANK = 0xF000,
    FRAME_BAD_INDEX = 0xF001,
    FRAME_BANK_END = 0xF002,
};

constexpr int BANK_COUNT = 32;
constexpr int BANK_SIZE = 32768;
constexpr int VERSION_OFFSET = 0x7F10;  // the version block in bank 0
constexpr int RELEASE_OFFSET_1 = 0x7F00;
constexpr int RELEASE_OFFSET_2 = 0x7F09;

// A message of a load: the string id of its text (0 for a text of its own,
// LOAD_UNREADABLE when the file could not be read), the line of the file (0 for
// none) and the text as shown.
constexpr int LOAD_UNREADABLE = -1;
struct LoadMessage {
    int nStringId = 0;
    int nLine = 0;
    std::string strText;
};

class CData {
public:
    CData();

    // Loads the named file. 1 when loaded; 0 when it cannot be read or is
    // refused, and then everything held before stays as it was.
    int LoadData(const std::string& strFile);
    // The same for the file's bytes.
    int LoadImage(std::span<const uint8_t> image);

    // Copies frame uiFrame of bank nBank (at most 116 bytes) to pBuffer, which
    // holds 116, and its length to *pnLength. Codes FRAME_*.
    int ReadFrame(int nBank, unsigned uiFrame, uint8_t* pBuffer, int* pnLength) const;
    // ceil(m_nLastUsed[nBank] / 116); 0 for a bank outside 0 to 31.
    int GetNumberOfFrames(int nBank) const;
    unsigned UpdateNumberOfFrames();
    // Index of the last, short frame of a bank: 282.
    unsigned GetMaxFrames() const { return BANK_SIZE / m_uiFrameSize; }
    // The bank holds a byte other than 0xFF (also when only at offset 0, where
    // m_nLastUsed says 0): the download sends it.
    bool HasData(int nBank) const;
    bool IsLoaded() const { return m_nBankCount >= 0; }

    // The messages of the last load: a refusal (the load gave 0) or the records
    // dropped for addresses outside their bank (the load went on).
    const std::vector<LoadMessage>& GetLoadMessages() const { return m_messages; }

    std::string m_strName;     // from the header, at most 18 characters
    std::string m_strOemName;  // edition name of the header's code; empty without one
    uint8_t m_byOemType = 0;
    std::array<int, BANK_COUNT> m_bBankUsed{};
    std::array<int, BANK_COUNT> m_nLastUsed{};
    std::array<int, BANK_COUNT> m_nBankList{};       // ascending, -1 after the last
    int m_nBankCount = -1;                           // -1 until the first load
    std::array<uint32_t, BANK_COUNT> m_dwBankSum{};  // twice the byte sum of each bank
    CVersionInfo m_VersionInfo;
    unsigned m_uiFrameSize = 116;
    unsigned m_uiMaxFrames = 283;

private:
    friend class HexReader;
    const uint8_t* Bank(int nBank) const { return m_banks.data() + size_t(nBank) * BANK_SIZE; }
    void UpdateBankList();
    int ExtractVersionInfo();

    std::vector<uint8_t> m_banks;  // 32 banks of 32768 bytes once loaded
    std::array<uint8_t, BANK_COUNT> m_bHasData{};
    std::vector<LoadMessage> m_messages;
};

}  // namespace dwl
