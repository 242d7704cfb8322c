#pragma once
// The common controls' library, loaded the first time one of its calls is made rather than at the
// program's start: a start that goes straight to the lock shows none of its controls before the
// lock is up.
#include <windows.h>
#include <commctrl.h>

namespace mv::ui {

// InitCommonControlsEx, through the library loaded on first use. The manifest's version of the
// library is the one loaded.
bool InitCommonControlClasses(DWORD classes);

}  // namespace mv::ui
