#include "CEdit_Filter.h"

#include <QLineEdit>

#include "CData_CharSet.h"
#include "CData_Types.h"
#include "Cp1252.h"
#include "TextCodec.h"
#include "UiServices.h"

namespace {

// A character that no filter keeps stands for one the code page lacks.
constexpr char kNoCode = '\x01';

std::string screenText(const QString& text) {
    std::string out;
    for (char32_t cp : text.toUcs4()) {
        int c = plat::Cp1252FromCodePoint(cp);
        out += c < 0 ? kNoCode : char(c);
    }
    return out;
}

}  // namespace

bool CEdit_Filter::OnChar(int ch) {
    if (ch == 8 || (ch > 0 && IsCharAllowed(static_cast<unsigned char>(ch)))) return true;
    plat::ui::MessageBeep(plat::ui::MB_OK);
    return false;
}

void CEdit_Filter::OnUpdate() {
    QLineEdit* edit = LineEdit();
    if (!edit) return;
    std::string text = screenText(edit->text());
    std::string filtered;
    Filter(filtered, text);
    if (filtered.size() >= text.size()) return;
    // Setting the text changes it again; that pass finds nothing to drop.
    edit->setText(plat::cp1252ToQString(filtered));
    plat::ui::MessageBeep(plat::ui::MB_OK);
}

bool CEdit_Msn::IsCharAllowed(unsigned char c) const {
    return IsDialDigit(c);
}

void CEdit_Msn::Filter(std::string& out, std::string_view text) const {
    StrToMsnStr(out, text);
}

bool CEdit_Name::IsCharAllowed(unsigned char c) const {
    return CData_CharSet::IsAllowedChar(c, CHARSET_NAME);
}

void CEdit_Name::Filter(std::string& out, std::string_view text) const {
    StrToNameStr(out, text);
}

bool CEdit_Num::IsCharAllowed(unsigned char c) const {
    return IsDigit(c);
}

void CEdit_Num::Filter(std::string& out, std::string_view text) const {
    StrToNumStr(out, text);
}

bool CEdit_PayMult::IsCharAllowed(unsigned char c) const {
    return IsDigitOrComma(c);
}

void CEdit_PayMult::Filter(std::string& out, std::string_view text) const {
    StrToPayMultStr(out, text);
}
