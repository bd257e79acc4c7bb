/*
 * Rebuilds the combo from the types whose flag is set, then looks for the wanted code among the
 * items.
 */
#include "PhoneTypeCombo.h"

#include <QComboBox>

#include "CAppData.h"
#include "Controls.h"
#include "ResourceLibrary.h"

int FillPhoneTypeCombo(QComboBox* combo, int type) {
    if (!combo) return -1;
    const CAppData& app = AppData();
    const struct {
        int admitted;
        unsigned string;
        int code;
    } types[] = {
        {app.m_bPropTypeK600, 170, 0},   {app.m_bPropTypeK610, 171, 1},   {app.m_bPropTypeK620, 172, 2},
        {app.m_bPropTypeKV590, 180, 20}, {app.m_bPropTypeKV600, 181, 16}, {app.m_bPropTypeKV605, 182, 19},
        {app.m_bPropTypeKV610, 183, 17}, {app.m_bPropTypeKV620, 184, 18},
    };
    combo->clear();
    for (const auto& t : types) {
        if (!t.admitted) continue;
        int i = plat::ui::AddString(combo, plat::loadResString(t.string));
        plat::ui::SetItemData(combo, i, t.code);
    }
    int selected = -1;
    // Searched by item data, because an item's index depends on which types were admitted: with
    // only codes 1 and 16 present, type 16 is at index 1.
    for (int i = 0; i < combo->count() && selected < 0; ++i)
        if (plat::ui::GetItemData(combo, i) == type) selected = i;
    combo->setCurrentIndex(selected);
    return selected;
}
