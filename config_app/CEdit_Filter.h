// Edits that let through only the characters of one value type: a typed
// character outside the set is dropped with the error beep; every change of
// the text (typed, pasted, dropped) runs the type's text filter, and when that
// drops anything the filtered text is put back with the beep. Bound to an edit
// of a template with the dialog's data exchange. User-interface thread only.
#pragma once

#include <string>
#include <string_view>

#include "EditControl.h"

// What the four edits share: the typing check and the text filter.
class CEdit_Filter : public plat::ui::EditControl {
protected:
    bool OnChar(int ch) override;
    void OnUpdate() override;
    // A character of the set (backspace is always taken).
    virtual bool IsCharAllowed(unsigned char c) const = 0;
    // The text filter of the value type (CData_Types).
    virtual void Filter(std::string& out, std::string_view text) const = 0;
};

// Dial digits: 0 to 9, "*" and "#".
class CEdit_Msn : public CEdit_Filter {
protected:
    bool IsCharAllowed(unsigned char c) const override;
    void Filter(std::string& out, std::string_view text) const override;
};

// The telephone's name set.
class CEdit_Name : public CEdit_Filter {
protected:
    bool IsCharAllowed(unsigned char c) const override;
    void Filter(std::string& out, std::string_view text) const override;
};

// Digits 0 to 9.
class CEdit_Num : public CEdit_Filter {
protected:
    bool IsCharAllowed(unsigned char c) const override;
    void Filter(std::string& out, std::string_view text) const override;
};

// Charge multiplier: at most four digits and one comma, not in front.
class CEdit_PayMult : public CEdit_Filter {
protected:
    bool IsCharAllowed(unsigned char c) const override;
    void Filter(std::string& out, std::string_view text) const override;
};
