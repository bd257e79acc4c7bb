// Data exchange between the controls of a built template and the members of a
// dialog or page: one call a control, in both directions. Loading sets the
// controls from the members; storing reads them back and validates. The first
// refusal shows the standard message, puts the focus on the control and ends
// the exchange (every later call does nothing); Failed() then tells. Texts are
// code page 1252. User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class QLineEdit;
class QWidget;

namespace plat::ui {

// A control object bound to a template's control for the life of the dialog
// (a filtered edit): Attach is called once with the control.
class Control {
public:
    virtual ~Control() = default;
    // False when the widget is not of the kind the object serves.
    virtual bool Attach(QWidget* widget) = 0;
    virtual QWidget* Widget() const = 0;
};

struct DateTimeValue {
    int year = 2000;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

class DataExchange {
public:
    DataExchange(QWidget* root, bool saveAndValidate) : m_bSaveAndValidate(saveAndValidate), root_(root) {}

    const bool m_bSaveAndValidate;
    bool Failed() const { return failed_; }
    QWidget* Root() const { return root_; }

    // Binds the control object to control id (once; later calls do nothing).
    void Bind(int id, Control& control);

    // An edit's text. maxChars >= 0 limits typing; storing refuses a longer
    // text, loading shows it whole (the edit then takes no more than that).
    void Text(int id, std::string& value, int maxChars = -1);
    // A number in an edit; storing refuses what is not a number or lies
    // outside [low, high].
    void Int(int id, int& value);
    void Int(int id, int& value, int low, int high);
    void UInt(int id, uint32_t& value);
    void UInt(int id, uint32_t& value, uint32_t low, uint32_t high);
    // 0 unchecked, 1 checked, 2 indeterminate.
    void Check(int id, int& value);
    // The radio group of the button firstId: index of the checked button in
    // the group's order, -1 for none (loading -1 clears the group).
    void Radio(int firstId, int& value);
    // Selected index. Loading a value without an item clears the selection;
    // storing without a selection keeps the member. validCount >= 0 is the
    // record's range: items from that index on are removed at loading.
    void ComboIndex(int id, int& value, int validCount = -1);
    // The same where the record's range has gaps: at loading, items whose
    // index is no valid value are removed from the end and disabled inside,
    // and a value that is not valid shows no selection.
    void ComboIndex(int id, int& value, const std::function<bool(int)>& isValid);
    // Combo text: an editable combo's text, else the selected item's text
    // (no selection keeps the member); loading selects the first item that
    // starts with the text (an editable combo takes the text as it is).
    void ComboText(int id, std::string& value, int maxChars = -1);
    void Slider(int id, int& value);
    void DateTime(int id, DateTimeValue& value);

    // A page's own refusal: shows text (exclamation icon), focuses control,
    // ends the exchange.
    void Fail(QWidget* control, const std::string& text);

    // The standard refusal texts.
    static std::string TooLongText(int maxChars);
    static std::string IntText(int64_t low, int64_t high, bool ranged, bool isUnsigned);

    // Limits typing into the edit to maxChars, or to the length of the text
    // it will show when that is longer.
    static void LimitText(QLineEdit* edit, int maxChars, const std::string& shown);

private:
    QWidget* control(int id);
    QWidget* root_;
    bool failed_ = false;
};

}  // namespace plat::ui
