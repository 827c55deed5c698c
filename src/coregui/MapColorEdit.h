#pragma once
// "地図色変更": the base map's four colours asked one after another through the dialog
// service's colour chooser. A cancel anywhere leaves the colours as they were.
#include "platformgui/MapColors.h"

// True when all four were chosen; `colors` then holds them.
bool EditMapColors(MapColors& colors);
