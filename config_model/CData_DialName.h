// One phone-book entry (block 0x21, section "DialName_%08X"). MoveFile's context
// selects the file layout: 0 the current one (read and write), 1 and 2 the two
// older layouts (read only).
#pragma once

#include <string>

#include "CData.h"

enum : int {
    DIALNAME_LAYOUT_CURRENT = 0,   // "DialName_%08X" of the index
    DIALNAME_LAYOUT_NUMBERED = 1,  // "DialName_%d" of index + 1, number key "Msn"
    DIALNAME_LAYOUT_OFFSET = 2,    // "DialName_%08X" of index + 0x23000000, keys sName, sMsnExt
};

class CData_DialName : public CData {
public:
    static constexpr uint8_t BLOCK_ID = 0x21;
    static constexpr uint8_t SHORT_REQUEST = 0x20;
    static constexpr int NAMELEN_MAX = 20;
    static constexpr int MSNEXT_MAX = 26;

    CData_DialName();
    ~CData_DialName() override;
    CData_DialName(const CData_DialName&) = default;
    CData_DialName& operator=(const CData_DialName&) = default;

    bool operator==(const CData& other) const override;
    CData* NewDeepCopy() const override;
    // 1 on success; 0 when reading finds no first key in the layout's section, and
    // for writing in any layout but the current one.
    int MoveFile(int direction, int layout) override;
    int MoveBlock(int DataDir, std::span<uint8_t> buffer, int part) override;
    // 0 name, 1 number, 2 volume, 3 melody, 4 the MSN it is dialled by.
    std::string GetText(int n) const override;
    void SetIndex(int index) { SetIndexAndName(index, "DialName"); }

    int Loud = 3;        // 0..6
    int MelodyExt = 0;   // 0..21
    int MsnGo = 0;       // 0 none, k the MSN parameter set k - 1
    std::string Name;    // name set, at most 20
    std::string MsnExt;  // dial digits, at most 26
};
