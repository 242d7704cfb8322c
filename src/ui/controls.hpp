#pragma once
// Child controls placed in twips inside their container.
#include <windows.h>

#include <string>

#include "ui/units.hpp"

namespace mv::ui {

// The dialog font: the system's stand-in for MS Sans Serif 8.25 pt; made once, never freed.
HFONT ControlFont();

// Creates a child control at a twip rectangle of its parent's inner area, in the dialog font.
HWND CreateControl(HWND parent, const char* className, const std::string& text, DWORD style,
                   TwipRect twips, int id, DWORD exStyle = 0);

// The outer size in pixels of a window whose inner area is the given size in twips.
SIZE OuterSizeForClient(int widthTwips, int heightTwips, DWORD style, DWORD exStyle);

}  // namespace mv::ui
