// The telephone-type combo of the identity dialog and the basic page: the
// types that the edition admits, each with its type code as item data.
#pragma once

class QComboBox;

// Empties the combo, adds the admitted types in their fixed order and selects
// the item of type; no selection when the type has no item. Returns the index
// selected, or -1.
int FillPhoneTypeCombo(QComboBox* combo, int type);
