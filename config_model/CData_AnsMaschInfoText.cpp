/*
 * Stores a set of yes/no flags about the announcements and texts of the answering machine, and
 * moves them to and from a file section or in from a received block. Both ways use the same
 * boolean converters, so a decoded record matches what filing it would give. Decoding fills a copy
 * and takes it over only when the whole block could be read.
 */
#include "CData_AnsMaschInfoText.h"

#include <cstdio>

#include "CData_FileKeys.h"
#include "CData_Types.h"
#include "ReceivedValues.h"

CData_AnsMaschInfoText::CData_AnsMaschInfoText() {
    SetName("AnsMaschInfoText");
}
CData_AnsMaschInfoText::~CData_AnsMaschInfoText() = default;

bool CData_AnsMaschInfoText::operator==(const CData& other) const {
    auto* o = dynamic_cast<const CData_AnsMaschInfoText*>(&other);
    if (!o || !CData::operator==(other)) return false;
    for (int i = 0; i < 10; ++i)
        if (Announce[i] != o->Announce[i]) return false;
    for (int i = 0; i < 5; ++i)
        if (InfoText[i] != o->InfoText[i]) return false;
    return EndText == o->EndText && FullAbText == o->FullAbText;
}

int CData_AnsMaschInfoText::MoveFile(int direction, int) {
    using namespace filekeys;
    char key[24];
    for (int i = 0; i < 10; ++i) {
        // Keys count from 1 and the array from 0, so Announce[0] is filed as Announce1 and
        // Announce[9] as Announce10.
        std::snprintf(key, sizeof key, "Announce%d", i + 1);
        MoveInt(direction, m_strName, key, Announce[i], BoolToStr, StrToBool);
    }
    MoveInt(direction, m_strName, "FullAbText", FullAbText, BoolToStr, StrToBool);
    MoveInt(direction, m_strName, "EndText", EndText, BoolToStr, StrToBool);
    for (int i = 0; i < 5; ++i) {
        std::snprintf(key, sizeof key, "InfoText%d", i + 1);
        MoveInt(direction, m_strName, key, InfoText[i], BoolToStr, StrToBool);
    }
    return 1;
}

int CData_AnsMaschInfoText::MoveBlock(int DataDir, std::span<uint8_t> buffer, int part) {
    switch (DataDir) {
        case DATADIR_DECODE: {
            CBlockReader r(buffer);
            // No index is checked, since the configuration holds a single record of this kind.
            if (!r.Header(BLOCK_ID)) return 0;
            // Starting from a copy keeps the base part, name and index included, when the copy is
            // assigned back.
            CData_AnsMaschInfoText in(*this);
            for (int& a : in.Announce) r.Byte(a);
            // The order is that of the block: ten announcements, EndText, FullAbText, five info
            // texts, 17 values in all. MoveFile has the two single flags the other way round,
            // which does not matter there because keys are found by name.
            r.Byte(in.EndText), r.Byte(in.FullAbText);
            for (int& t : in.InfoText) r.Byte(t);
            // Returning here leaves the present flags untouched when the block is too short.
            if (!r.Result()) return 0;
            // Received flags are held to what the file would make of them.
            for (int& a : in.Announce) RefileValue(a, BoolToStr, StrToBool);
            for (int& t : in.InfoText) RefileValue(t, BoolToStr, StrToBool);
            RefileValue(in.EndText, BoolToStr, StrToBool);
            RefileValue(in.FullAbText, BoolToStr, StrToBool);
            *this = in;
            return r.Result();
        }
        case DATADIR_DATA:
            return 0;  // the telephone reports it; never sent
        case DATADIR_REQUEST:
            return BlockBuildRequest(buffer, BLOCK_ID);
        default:
            return CData::MoveBlock(DataDir, buffer, part);
    }
}
