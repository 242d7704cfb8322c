#pragma once
// The program's own window messages, every number given here once, so no two rooms pick the same.
// Another program can post any of them: each handler runs only what its window was waiting for.
#include <windows.h>

namespace mv::ui {

// Runs a window's activation handler once the code that activated it has finished.
inline constexpr UINT kRunActivation = WM_APP + 0x100;
// The lock screen puts itself back in its place (lock/).
inline constexpr UINT kReassert = WM_APP + 0x200;
// "Login" puts the focus back in its password box after a menu closed (lock/).
inline constexpr UINT kFocusTheBox = WM_APP + 0x300;

}  // namespace mv::ui
