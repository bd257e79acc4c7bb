/*
 * Moves values between dialog controls and variables, in the direction fixed by
 * m_bSaveAndValidate, so one sequence of calls serves both loading and storing. Each method gets
 * its widget through control(), which returns null once failed_ is set; that is how the first
 * refusal silences all later calls. Storing checks the input before it writes, so a refused value
 * leaves its variable unchanged, while those stored by earlier calls keep their new values.
 * Callers therefore ask Failed() after the last call.
 */
#include "DataExchange.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QRadioButton>
#include <limits>

#include "Controls.h"
#include "TemplateLoader.h"
#include "TextCodec.h"
#include "UiServices.h"

namespace plat::ui {

namespace {

// Blanks, an optional sign, digits, blanks; nothing else.
bool parseInteger(const std::string& text, bool allowMinus, int64_t& out) {
    // Example: " -12 " gives -12, while "1 2", "+" and an empty text are refused. out is written
    // only on success.
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        if (negative && !allowMinus) return false;
        ++i;
    }
    size_t digits = 0;
    int64_t v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
        v = v * 10 + (text[i] - '0');
        // Stopping just above the 32-bit range keeps v far from overflow, however many digits
        // follow. 4294967296 itself still passes, so the callers check their own range afterwards.
        if (v > int64_t(std::numeric_limits<uint32_t>::max()) + 1) return false;
    }
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (digits == 0 || i != text.size()) return false;
    out = negative ? -v : v;
    return true;
}

}  // namespace

QWidget* DataExchange::control(int id) {
    if (failed_) return nullptr;
    return controlById(root_, id);
}

void DataExchange::Bind(int id, Control& c) {
    QWidget* w = control(id);
    // The comparison lets the same call run for loading and storing without attaching twice.
    if (w && c.Widget() != w) c.Attach(w);
}

void DataExchange::Fail(QWidget* c, const std::string& text) {
    if (failed_) return;
    // Set before the message appears, so further calls on this object do nothing while it is open.
    failed_ = true;
    MessageBox(root_, text, {}, MB_OK | MB_ICONEXCLAMATION);
    if (c) {
        c->setFocus(Qt::OtherFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(c)) edit->selectAll();
    }
}

std::string DataExchange::TooLongText(int maxChars) {
    return "Bitte geben Sie nicht mehr als " + std::to_string(maxChars) + " Zeichen ein.";
}

std::string DataExchange::IntText(int64_t low, int64_t high, bool ranged, bool isUnsigned) {
    if (ranged)
        return "Bitte geben Sie eine ganze Zahl von " + std::to_string(low) + " bis " + std::to_string(high) + " ein.";
    return isUnsigned ? "Bitte geben Sie eine positive ganze Zahl ein." : "Bitte geben Sie eine ganze Zahl ein.";
}

void DataExchange::Text(int id, std::string& value, int maxChars) {
    QWidget* w = control(id);
    if (!w) return;
    auto* edit = qobject_cast<QLineEdit*>(w);
    if (!m_bSaveAndValidate) {
        // The limit has to be set before the text, because setText cuts at the current maximum
        // length. A widget that is not a line edit gives null here and is only checked when
        // storing.
        LimitText(edit, maxChars, value);
        SetControlText(w, value);
        return;
    }
    std::string text = ControlText(w);
    if (maxChars >= 0 && cp1252ToQString(text).size() > maxChars) {
        Fail(w, TooLongText(maxChars));
        return;
    }
    value = text;
}

void DataExchange::Int(int id, int& value) {
    Int(id, value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

void DataExchange::Int(int id, int& value, int low, int high) {
    QWidget* w = control(id);
    if (!w) return;
    if (!m_bSaveAndValidate) {
        SetControlText(w, std::to_string(value));
        return;
    }
    // With the full int range the refusal names no bounds; otherwise a text that is no number is
    // also answered with low and high.
    bool ranged = low != std::numeric_limits<int>::min() || high != std::numeric_limits<int>::max();
    int64_t v = 0;
    if (!parseInteger(ControlText(w), true, v) || v < int64_t(std::numeric_limits<int>::min()) ||
        v > int64_t(std::numeric_limits<int>::max())) {
        Fail(w, IntText(low, high, ranged, false));
        return;
    }
    // Reached only by a number that fits an int. With bounds 1 to 100, "250" gets here and is
    // refused with both bounds in the message.
    if (v < low || v > high) {
        Fail(w, IntText(low, high, true, false));
        return;
    }
    value = int(v);
}

void DataExchange::UInt(int id, uint32_t& value) {
    UInt(id, value, 0, std::numeric_limits<uint32_t>::max());
}

void DataExchange::UInt(int id, uint32_t& value, uint32_t low, uint32_t high) {
    QWidget* w = control(id);
    if (!w) return;
    if (!m_bSaveAndValidate) {
        SetControlText(w, std::to_string(value));
        return;
    }
    bool ranged = low != 0 || high != std::numeric_limits<uint32_t>::max();
    int64_t v = 0;
    // parseInteger refuses any minus sign here, even "-0"; 4294967296 gets through it and is
    // stopped by the comparison.
    if (!parseInteger(ControlText(w), false, v) || v > int64_t(std::numeric_limits<uint32_t>::max())) {
        Fail(w, IntText(low, high, ranged, true));
        return;
    }
    if (v < int64_t(low) || v > int64_t(high)) {
        Fail(w, IntText(low, high, true, true));
        return;
    }
    value = uint32_t(v);
}

void DataExchange::Check(int id, int& value) {
    auto* button = qobject_cast<QAbstractButton*>(control(id));
    if (!button) return;
    auto* box = qobject_cast<QCheckBox*>(button);
    if (!m_bSaveAndValidate) {
        // Only a check box can show the third state; on another button 2 loads as unchecked.
        if (box && value == 2) {
            box->setTristate(true);
            box->setCheckState(Qt::PartiallyChecked);
        } else {
            button->setChecked(value == 1);
        }
        return;
    }
    if (box && box->checkState() == Qt::PartiallyChecked)
        value = 2;
    else
        value = button->isChecked() ? 1 : 0;
}

void DataExchange::Radio(int firstId, int& value) {
    auto* first = qobject_cast<QAbstractButton*>(control(firstId));
    if (!first) return;
    QList<QAbstractButton*> buttons = RadioGroup(first);
    if (!m_bSaveAndValidate) {
        QButtonGroup* group = first->group();
        bool exclusive = group && group->exclusive();
        // An exclusive group keeps one button checked; clearing needs it off.
        if (exclusive) group->setExclusive(false);
        // The value is a position in the group's list, not a control id: 1 checks the second
        // button, and -1 matches no position and clears them all.
        for (int i = 0; i < buttons.size(); ++i) buttons[i]->setChecked(i == value);
        if (exclusive) group->setExclusive(true);
        return;
    }
    value = -1;
    for (int i = 0; i < buttons.size(); ++i)
        if (buttons[i]->isChecked()) {
            value = i;
            break;
        }
}

// Turns the count into a test for the general version; a negative count accepts every item.
void DataExchange::ComboIndex(int id, int& value, int validCount) {
    if (validCount < 0)
        ComboIndex(id, value, [](int) { return true; });
    else
        ComboIndex(id, value, [validCount](int i) { return i < validCount; });
}

void DataExchange::ComboIndex(int id, int& value, const std::function<bool(int)>& isValid) {
    auto* combo = qobject_cast<QComboBox*>(control(id));
    if (!combo) return;
    if (!m_bSaveAndValidate) {
        while (combo->count() > 0 && !isValid(combo->count() - 1)) combo->removeItem(combo->count() - 1);
        // Items go only from the end, so the remaining ones keep their index, which is the stored
        // value. With six items and 0, 1 and 3 valid, 5 and 4 are removed and 2 is disabled.
        for (int i = 0; i < combo->count(); ++i) EnableComboItem(combo, i, isValid(i));
        // isValid is asked again because setCurrentIndex would also select a disabled item.
        combo->setCurrentIndex(value >= 0 && value < combo->count() && isValid(value) ? value : -1);
        return;
    }
    // No selection keeps the member (the record's value).
    if (combo->currentIndex() >= 0) value = combo->currentIndex();
}

void DataExchange::ComboText(int id, std::string& value, int maxChars) {
    auto* combo = qobject_cast<QComboBox*>(control(id));
    if (!combo) return;
    if (!m_bSaveAndValidate) {
        if (combo->isEditable()) {
            // As in Text, the limit comes first, or a long value would be cut when it is shown.
            LimitText(combo->lineEdit(), maxChars, value);
            combo->setEditText(cp1252ToQString(value));
        } else {
            SelectStringExactFirst(combo, value);
        }
        return;
    }
    // A list without a selection keeps the member, as ComboIndex does.
    if (!combo->isEditable() && combo->currentIndex() < 0) return;
    // Whatever was typed is taken through the code page before it is measured and stored.
    std::string text = qStringToCp1252(combo->currentText());
    if (maxChars >= 0 && cp1252ToQString(text).size() > maxChars) {
        Fail(combo, TooLongText(maxChars));
        return;
    }
    value = text;
}

// QAbstractSlider keeps its value within its own range, so a value beyond it loads as the nearest
// end and is stored back as that.
void DataExchange::Slider(int id, int& value) {
    auto* slider = qobject_cast<QAbstractSlider*>(control(id));
    if (!slider) return;
    if (!m_bSaveAndValidate)
        slider->setValue(value);
    else
        value = slider->value();
}

void DataExchange::DateTime(int id, DateTimeValue& value) {
    auto* edit = qobject_cast<QDateTimeEdit*>(control(id));
    if (!edit) return;
    if (!m_bSaveAndValidate) {
        QDate date(value.year, value.month, value.day);
        QTime time(value.hour, value.minute, value.second);
        // Date and time are replaced separately: 30 February becomes the edit's minimum date but
        // keeps a valid time, and hour 24 becomes 0:00 on the given date.
        edit->setDateTime(QDateTime(date.isValid() ? date : edit->minimumDate(), time.isValid() ? time : QTime(0, 0)));
        return;
    }
    QDateTime dt = edit->dateTime();
    value = {dt.date().year(), dt.date().month(),  dt.date().day(),
             dt.time().hour(), dt.time().minute(), dt.time().second()};
}

void DataExchange::LimitText(QLineEdit* edit, int maxChars, const std::string& shown) {
    if (!edit || maxChars < 0) return;
    edit->setProperty("tvxLimit", maxChars);
    // With a limit of 10 and a shown text of 14 characters the edit takes 14 for now, so nothing
    // is cut.
    edit->setMaxLength(std::max<int>(maxChars, int(cp1252ToQString(shown).size())));
    // The property marks an edit that already has the handler below. A repeated call only renews
    // tvxLimit, which the handler reads afresh each time.
    if (edit->property("tvxLimitWatched").toBool()) return;
    edit->setProperty("tvxLimitWatched", true);
    // Once the text fits, the limit is the real one again.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString& text) {
        int limit = edit->property("tvxLimit").toInt();
        // Waiting until the text fits matters because setMaxLength cuts a longer one. In the
        // example, the maximum drops from 14 to 10 once the user has deleted four characters.
        if (text.size() <= limit && edit->maxLength() > limit) edit->setMaxLength(limit);
    });
}

}  // namespace plat::ui
