#pragma once
// The common controls' library, loaded the first time one of its calls is made rather than at the
// program's start: a start that goes straight to the lock shows none of its controls before the
// lock is up.
#include <windows.h>
#include <commctrl.h>

namespace mv::ui {

// InitCommonControlsEx, SetWindowSubclass, RemoveWindowSubclass and DefSubclassProc, through the
// library loaded on first use. The manifest's version of the library is the one loaded.
bool InitCommonControlClasses(DWORD classes);
bool SetSubclass(HWND window, SUBCLASSPROC proc, UINT_PTR id);
bool RemoveSubclass(HWND window, SUBCLASSPROC proc, UINT_PTR id);
LRESULT DefSubclass(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

}  // namespace mv::ui
