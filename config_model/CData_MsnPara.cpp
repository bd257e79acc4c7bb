/*
 * Holds the settings of one MSN and moves them between the members, a settings file, a transfer
 * block and the texts of a list. MoveFile pairs each member with a key and its conversions, while
 * MoveBlock writes the members in a fixed order that Decode has to follow exactly. The properties
 * m_bPropMsnIntern and m_bPropMsnTax decide whether the optional fields are part of the block, so
 * sender and receiver must agree on them. Decode also sends received volumes, melodies and texts
 * through the conversions that MoveFile uses.
 */
#include "CData_MsnPara.h"

#include <cstdio>

#include "CAppData.h"
#include "CData_CharSet.h"
#include "CData_FileKeys.h"
#include "CData_Types.h"
#include "ReceivedValues.h"
#include "ResourceLibrary.h"

CData_MsnPara::CData_MsnPara() {
    SetName("MsnPara");
}

// Compares the optional settings too, whether or not their properties are switched on.
bool CData_MsnPara::operator==(const CData& other) const {
    const auto* o = dynamic_cast<const CData_MsnPara*>(&other);
    return o && CData::operator==(other) && Loud == o->Loud && Melody == o->Melody && LoudIntern == o->LoudIntern &&
           MelodyIntern == o->MelodyIntern && PayCounter == o->PayCounter && Msn == o->Msn && Txt == o->Txt &&
           MsnAws == o->MsnAws && CallDelectionNo == o->CallDelectionNo && TaxLimit == o->TaxLimit;
}

int CData_MsnPara::MoveFile(int direction, int) {
    using namespace filekeys;
    if (direction == MOVEFILE_READ) {
        int index = m_nIndex;
        *this = CData_MsnPara();
        // The assignment replaced the index and section name with those of a fresh object; both
        // must be back before the keys below are looked up under m_strName.
        SetIndex(index);
    }
    const std::string& s = m_strName;
    MoveInt(direction, s, "Loud", Loud, LoudToStr, StrToLoud);
    MoveInt(direction, s, "Melody", Melody, MelodyToStr, StrToMelody);
    // With the property off neither key is touched, so after a read both members hold their
    // defaults, 3 and 0.
    if (AppData().m_bPropMsnIntern) {
        MoveInt(direction, s, "LoudIntern", LoudIntern, LoudToStr, StrToLoud);
        MoveInt(direction, s, "MelodyIntern", MelodyIntern, MelodyToStr, StrToMelody);
    }
    MoveInt(direction, s, "PayCounter", PayCounter, PayCounterToStr, StrToPayCounter);
    MoveText(direction, s, "Msn", Msn, StrToMsnExt);
    MoveText(direction, s, "Txt", Txt, StrToTxt);
    MoveText(direction, s, "MsnAws", MsnAws, StrToMsnExt);
    MoveText(direction, s, "CallDelectionNo", CallDelectionNo, StrToMsnExt);
    MoveInt(direction, s, "TaxLimit", TaxLimit, TaxLimitToStr, StrToTaxLimit);
    return 1;
}

int CData_MsnPara::MoveBlock(int DataDir, std::span<uint8_t> buffer, int part) {
    const bool intern = AppData().m_bPropMsnIntern;
    const bool tax = AppData().m_bPropMsnTax;
    switch (DataDir) {
        case DATADIR_DECODE:
            return Decode(buffer);
        case DATADIR_REQUEST:
            return BlockBuildRequest(buffer, BLOCK_ID, m_nIndex);
        case DATADIR_DATA: {
            CBlockWriter w(buffer);
            w.Header(BLOCK_ID, BLOCK_KIND_DATA, m_nIndex);
            // Melody goes before Loud in the block, the reverse of the order in the file.
            w.Byte(Melody);
            w.Byte(Loud);
            if (intern) {
                w.Byte(MelodyIntern);
                w.Byte(LoudIntern);
            }
            w.U32(PayCounter);  // no length byte in front of this counter
            w.Text(Msn, MSN_MAX);
            w.Text(Txt, TXT_MAX, CHARSET_NAME);
            w.Text(MsnAws, MSN_MAX);
            if (tax) {
                w.Text(CallDelectionNo, MSN_MAX);
                // Decode skips this byte unchecked and takes the two after it as the limit, high
                // byte first.
                w.Byte(0x02);
                w.Byte(TaxLimit >> 8);
                w.Byte(TaxLimit);
            }
            return w.Result();
        }
        default:
            return CData::MoveBlock(DataDir, buffer, part);
    }
}

int CData_MsnPara::Decode(std::span<const uint8_t> block) {
    const bool intern = AppData().m_bPropMsnIntern;
    const bool tax = AppData().m_bPropMsnTax;
    CBlockReader r(block);
    if (!r.Header(BLOCK_ID, m_nIndex)) return 0;
    // Into a copy: a block that fails leaves the set as it was.
    CData_MsnPara in(*this);
    int high = 0, low = 0;
    // The chain stops at the first read that fails, or at tax when the block has no limit fields.
    // Its outcome therefore says nothing about errors; r.Result() below does. A high byte of 0x27
    // and a low byte of 0x0F give 0x270F, a limit of 9999.
    if (r.Byte(in.Melody) && r.Byte(in.Loud) && (!intern || (r.Byte(in.MelodyIntern) && r.Byte(in.LoudIntern))) &&
        r.U32(in.PayCounter) && r.Text(in.Msn, MSN_MAX) && r.Text(in.Txt, TXT_MAX, CHARSET_NAME) &&
        r.Text(in.MsnAws, MSN_MAX) && tax && r.Text(in.CallDelectionNo, MSN_MAX) && r.Skip(1) && r.Byte(high) &&
        r.Byte(low))
        in.TaxLimit = high << 8 | low;
    if (!r.Result()) return 0;
    // Values the MSN dialog uses as slider and list positions, and the texts
    // through the file's conversions.
    RefileValue(in.Loud, LoudToStr, StrToLoud);
    RefileValue(in.Melody, MelodyToStr, StrToMelody);
    if (intern) {
        RefileValue(in.LoudIntern, LoudToStr, StrToLoud);
        RefileValue(in.MelodyIntern, MelodyToStr, StrToMelody);
    }
    RefileText(in.Msn, StrToMsnExt);
    RefileText(in.Txt, StrToTxt);
    RefileText(in.MsnAws, StrToMsnExt);
    if (tax) RefileText(in.CallDelectionNo, StrToMsnExt);
    *this = in;
    return r.Result();
}

// Index and melodies count from 0 inside but are shown from 1, so melody 0 appears as "1".
std::string CData_MsnPara::GetText(int column) const {
    char text[32];
    auto number = [&](const char* format, int v) {
        std::snprintf(text, sizeof text, format, v);
        return std::string(text);
    };
    switch (column) {
        case 0:
            return number("%01d", m_nIndex + 1);
        case 1:
            return Msn;
        case 2:
            return Txt;
        case 3:
            return number("%01d", Loud);
        case 4:
            return number("%01d", Melody + 1);
        case 5:
            return MsnAws;
        case 6:
            return number("% 10d", static_cast<int>(PayCounter));
        case 7:
            return number("%01d", LoudIntern);
        case 8:
            return number("%01d", MelodyIntern + 1);
        case 9:
            return CallDelectionNo;
        // The number is formatted first and then compared, so that only a limit of exactly 0 is
        // swapped for the resource text.
        case 10: {
            std::string limit = number("%01d", TaxLimit);
            return limit == "0" ? plat::loadResString(219) : limit;
        }
        default:
            return CData::GetText(column);
    }
}
