// Keys of the list pages: Return anywhere on the page edits the selected row,
// Escape is swallowed so that it does not close the sheet.
#pragma once

#include <functional>

class QWidget;

void InstallListPageKeys(QWidget* page, std::function<void()> edit);
