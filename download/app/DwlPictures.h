// The program's own pictures, drawn in code: the window icon and the frames
// of the about box's clip.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <vector>

QIcon DwlIcon();
// 6 frames of 100 x 100: a chip taking the firmware, bar by bar.
std::vector<QPixmap> DwlClipFrames();
