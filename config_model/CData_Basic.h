// The telephone's general settings and the programming PIN. Filed in the section
// "Basic"; on the line nine blocks, chosen by the part argument of MoveBlock.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "CData.h"

class CData_Basic : public CData {
public:
    // Parts of MoveBlock and their blocks.
    enum : int {
        PART_SWITCHES = 0,  // 0x30
        PART_TONES = 1,     // 0x31
        PART_LCR = 2,       // 0x32
        PART_LETTERS = 3,   // 0x33
        PART_DISPLAY = 4,   // 0x34
        PART_CHARGES = 5,   // 0x38
        PART_UNITNAME = 6,  // 0x11
        PART_SMS = 7,       // 0x40
        PART_PIN = 256,     // 0x18, built only
    };
    static constexpr uint8_t BLOCK_IDS[8] = {0x30, 0x31, 0x32, 0x33, 0x34, 0x38, 0x11, 0x40};
    static constexpr uint8_t BLOCK_ID_PIN = 0x18;
    static constexpr int PAYSTR_MAX = 6;
    static constexpr int PARKCODE_MAX = 2;
    static constexpr int DIALPRE_MAX = 4;
    static constexpr int DIRECTCALL_MAX = 26;
    static constexpr int UNITNAME_MAX = 20;
    static constexpr int SMSSERVICENO_MAX = 26;
    static constexpr int PIN_LEN = 4;

    // Defaults; the charge texts, display language and SMS number come from the
    // edition.
    CData_Basic();

    // Every field but the PIN (ToneFlag included).
    bool operator==(const CData& other) const override;
    // The 36 keys in file order; reading starts from the defaults. Returns 1.
    int MoveFile(int direction, int context) override;
    // Traces "MoveBlock()"; the part selects the block (see the enum).
    int MoveBlock(int DataDir, std::span<uint8_t> buffer, int part) override;
    // The display name of display-language code n; empty for a code without one.
    std::string GetText(int n) const override;

    // Filed, in file order.
    int DialFilterUse = 0;
    int Silence = 0;
    int LcrMode = 2;
    int DispCall = 0;
    int DispCharge = 1;
    std::string DialPre;
    std::string DialPreInt;
    std::string PayMult;
    std::string PayStr;
    std::string ParkCode = "55";
    std::string UnitName;
    std::string DirectCall;
    int LoudBox = 3;
    int LoudHand = 1;
    int LoudKnock = 3;
    int LoudAlarmCall = 3;
    int LoudSilence = 3;
    int LcrRepeat = 4;
    int PabxType = 0;
    int DialLen = 4;
    uint32_t PayCounter = 0;
    int R900 = 0;
    int AutoExt = 0;
    int ToneKnock = 1;
    int ToneError = 0;
    int ToneQuit = 0;
    int DispNumberOut = 1;
    int DispNumberIn = 1;
    int DispNumberListLed = 1;
    int LetterLarge = 0;
    int HeadSet = 0;
    int Lcr = 0;
    int PabxAtLowPower = 0;
    int FreeSpeakSilence = 0;
    int DisplayLanguage = 0;
    std::string SmsServiceNo;

    // Not filed.
    std::string PIN = "7391";
    int ToneFlag = 0;  // fourth byte of block 0x31

private:
    int Build(std::span<uint8_t> buffer, int part) const;
    int Decode(std::span<const uint8_t> block, int part);
    void DecodePayload(CBlockReader& r, std::span<const uint8_t> block, int part);
    // Received texts go through the conversions the file reader uses; values
    // that pages use as list or slider positions are held to their ranges.
    void CheckReceived(int part);
};
