// Which announcements and info texts the answering machine holds (block 0xA3,
// section "AnsMaschInfoText_00000000"). The telephone reports them; the program
// only requests and decodes this block and never sends it.
#pragma once

#include "CData.h"

class CData_AnsMaschInfoText : public CData {
public:
    static constexpr uint8_t BLOCK_ID = 0xA3;

    CData_AnsMaschInfoText();
    ~CData_AnsMaschInfoText() override;
    CData_AnsMaschInfoText(const CData_AnsMaschInfoText&) = default;
    CData_AnsMaschInfoText& operator=(const CData_AnsMaschInfoText&) = default;

    bool operator==(const CData& other) const override;
    int MoveFile(int direction, int context) override;
    int MoveBlock(int DataDir, std::span<uint8_t> buffer, int part) override;
    void SetIndex(int index) { SetIndexAndName(index, "AnsMaschInfoText"); }

    int Announce[10] = {};  // Announce1 .. Announce10
    int InfoText[5] = {};   // InfoText1 .. InfoText5
    int EndText = 0;
    int FullAbText = 0;
};
