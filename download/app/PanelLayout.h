// Where the panels go in the frame's client area: rows from the left, a new
// row when the next panel no longer fits; the fitted client size is that of
// the first row's width and all rows' height.
#pragma once

#include <string>
#include <vector>

struct PanelPlace {
    int x = 0, y = 0;
};

struct PanelTiling {
    std::vector<PanelPlace> places;
    int width = 0;   // fitted client width
    int height = 0;  // fitted client height
};

// clientWidth: the client area's width now; each panel width x height.
PanelTiling TilePanelPlaces(int clientWidth, int count, int width, int height);

// The panel count typed into the dialog bar: its first two characters as a
// decimal number with an optional sign; text without digits reads as 0.
int ReadPanelCount(const std::string& text);
