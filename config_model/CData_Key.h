// One programmable key: its kind and the fields of every kind. Key i is filed in
// the section "Key_" and i as eight hexadecimal digits; transfer block 0x80 with
// the key's index. User-interface thread only.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "CData.h"

class CData_Key : public CData {
public:
    static constexpr uint8_t BLOCK_ID = 0x80;
    static constexpr int MACRO_CODES = 13;
    static constexpr int MACRONAME_MAX = 20;
    static constexpr int MACROSTRUCT_SIZE = MACRONAME_MAX + MACRO_CODES;  // 33

    // Key kinds (KeyUse).
    enum : int {
        KEY_DIAL = 1,
        KEY_LINE,
        KEY_EXT,
        KEY_MSN,
        KEY_VARIANT_ALL,
        KEY_VARIANT_TEAM,
        KEY_TEAMLOGOUT,
        KEY_ANNOUNCE,
        KEY_ANNOUNCE_LOOK,
        KEY_INTERCOM,
        KEY_INTERCOM_LOOK,
        KEY_CHEF,
        KEY_SEC,
        KEY_DIALFILTER,
        KEY_AWS,
        KEY_DIRECTCALL,
        KEY_VMAIL,
        KEY_MACRO,  // 18
    };

    CData_Key();
    // Stores the index and renames the section.
    void SetIndex(int i) { SetIndexAndName(i, "Key"); }

    // Every field of the kinds, all 13 macro codes included; not the macro image
    // and not LogOutKeyMsnId.
    bool operator==(const CData& other) const override;
    // Reading starts from the defaults (index kept). Returns 1.
    int MoveFile(int direction, int context) override;
    // Block 0x80; the part is ignored.
    int MoveBlock(int DataDir, std::span<uint8_t> buffer, int part) override;
    // 0 the key's label, 1 its kind, 2 the kind's value; others the base's.
    std::string GetText(int column) const override;

    // (n / 10) in the high nibble, (n mod 10) in the low one; and back.
    static uint8_t ToBcd(int n) { return uint8_t((n / 10) << 4 | (n % 10)); }
    static int FromBcd(uint8_t b) { return (b >> 4) * 10 + (b & 0x0F); }

    // The file form of the macro: name (zero-ended when shorter than 20), codes.
    std::array<uint8_t, MACROSTRUCT_SIZE> MacroStruct;
    int KeyUse = KEY_DIAL;
    int DialKeyUse = 1;  // 1 MSN, 2 DTMF, 3 KEYPAD
    int AwsKeyUse = 2;   // 1 FIX, 2 DELAY, 3 BUSY
    std::string DialKeyMsn;
    std::string LineKeyMsn;
    std::string MsnKeyMsn;
    std::string VariantKeyMsnTeam = "00";
    std::string LogOutKeyMsnTeam = "00";
    std::string AnnounceKeyMsnInt;
    std::string IntercomKeyMsnInt;
    std::string ChefKeyMsnInt;
    std::string SecKeyMsnInt;
    std::string AwsMsnExt;
    std::string VMailPin;
    std::string MacroName;
    std::array<uint8_t, MACRO_CODES> MacroCodes;
    int ExtKeyChannel = 0x11;  // port in the high nibble, B-channel in the low one
    int MsnKeyMsnId = 0;
    int AwsMsnId = 1;
    int VMailMsnId = 1;
    int HosTraPort = 0;
    int HosTraBChannel = 0;
    int LogOutKeyMsnId = 1;  // carried in the block only: not filed, not compared

private:
    int Build(std::span<uint8_t> buffer) const;
    int Decode(std::span<const uint8_t> block);
    void DecodePayload(CBlockReader& r);
    void CheckReceived();
    std::string KindText() const;
    std::string ValueText() const;
};
