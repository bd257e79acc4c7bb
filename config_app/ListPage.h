// Helpers of the pages that show a fixed table in a report list.
#pragma once

#include <functional>

class CListCtrl_RepBar;
class QWidget;

// Return anywhere on the page edits the selected row, Escape is swallowed so
// that it does not close the sheet.
void InstallListPageKeys(QWidget* page, std::function<void()> edit);

// A list wider than the page (less its margins) scrolls sideways instead of
// being cut.
void FitListWidth(CListCtrl_RepBar* list, QWidget* page, int margin);
