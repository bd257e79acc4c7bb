#include "CData_MsnPara.h"

#include <cstdio>

#include "CAppData.h"
#include "CData_CharSet.h"
#include "CData_FileExRam.h"
#include "CData_Types.h"
#include "ReceivedValues.h"
#include "ResourceLibrary.h"

namespace {
// Each key is read into a buffer of this size.
constexpr size_t READ_BUFFER = 30;
}  // namespace

CData_MsnPara::CData_MsnPara() {
    SetName("MsnPara");
}

bool CData_MsnPara::operator==(const CData& other) const {
    const auto* o = dynamic_cast<const CData_MsnPara*>(&other);
    return o && CData::operator==(other) && Loud == o->Loud && Melody == o->Melody && LoudIntern == o->LoudIntern &&
           MelodyIntern == o->MelodyIntern && PayCounter == o->PayCounter && Msn == o->Msn && Txt == o->Txt &&
           MsnAws == o->MsnAws && CallDelectionNo == o->CallDelectionNo && TaxLimit == o->TaxLimit;
}

int CData_MsnPara::MoveFile(int direction, int) {
    CData_FileExRam& file = CData::File();
    const std::string& section = GetSectionName();
    const bool intern = AppData().m_bPropMsnIntern;
    std::string text;
    auto putText = [&](const char* key) { file.PutString(section, key, text); };
    if (direction != MOVEFILE_READ) {
        LoudToStr(Loud, text), putText("Loud");
        MelodyToStr(Melody, text), putText("Melody");
        if (intern) {
            LoudToStr(LoudIntern, text), putText("LoudIntern");
            MelodyToStr(MelodyIntern, text), putText("MelodyIntern");
        }
        PayCounterToStr(PayCounter, text), putText("PayCounter");
        file.PutString(section, "Msn", Msn);
        file.PutString(section, "Txt", Txt);
        file.PutString(section, "MsnAws", MsnAws);
        file.PutString(section, "CallDelectionNo", CallDelectionNo);
        TaxLimitToStr(TaxLimit, text), putText("TaxLimit");
        return 1;
    }
    int index = m_nIndex;
    *this = CData_MsnPara();
    SetIndex(index);
    char v[READ_BUFFER];
    auto get = [&](const char* key) -> std::string_view {
        file.GetString(section, key, "", v, sizeof v);
        return v;
    };
    StrToLoud(Loud, get("Loud"));
    StrToMelody(Melody, get("Melody"));
    if (intern) {
        StrToLoud(LoudIntern, get("LoudIntern"));
        StrToMelody(MelodyIntern, get("MelodyIntern"));
    }
    StrToPayCounter(PayCounter, get("PayCounter"));
    StrToMsnExt(Msn, get("Msn"));
    StrToTxt(Txt, get("Txt"));
    StrToMsnExt(MsnAws, get("MsnAws"));
    StrToMsnExt(CallDelectionNo, get("CallDelectionNo"));
    StrToTaxLimit(TaxLimit, get("TaxLimit"));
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
    int high = 0, low = 0;
    if (r.Byte(Melody) && r.Byte(Loud) && (!intern || (r.Byte(MelodyIntern) && r.Byte(LoudIntern))) &&
        r.U32(PayCounter) && r.Text(Msn, MSN_MAX) && r.Text(Txt, TXT_MAX, CHARSET_NAME) && r.Text(MsnAws, MSN_MAX) &&
        tax && r.Text(CallDelectionNo, MSN_MAX) && r.Skip(1) && r.Byte(high) && r.Byte(low))
        TaxLimit = high << 8 | low;
    // Values the MSN dialog uses as slider and list positions, and the texts
    // through the file's conversions.
    RefileValue(Loud, LoudToStr, StrToLoud);
    RefileValue(Melody, MelodyToStr, StrToMelody);
    if (intern) {
        RefileValue(LoudIntern, LoudToStr, StrToLoud);
        RefileValue(MelodyIntern, MelodyToStr, StrToMelody);
    }
    RefileText(Msn, StrToMsnExt);
    RefileText(Txt, StrToTxt);
    RefileText(MsnAws, StrToMsnExt);
    if (tax) RefileText(CallDelectionNo, StrToMsnExt);
    return r.Result();
}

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
        case 10: {
            std::string limit = number("%01d", TaxLimit);
            return limit == "0" ? plat::loadResString(219) : limit;
        }
        default:
            return CData::GetText(column);
    }
}
