#pragma once
// Blocking the system's key combinations and the taskbar while the screen is locked.

namespace mv::winapi {

// Sets (false) or clears (true) the system's screen-saver-running flag.
void SetSystemKeys(bool Enabled);
// Enables or disables the taskbar window, when there is one.
void EnableTaskbar(bool Enabled);

}  // namespace mv::winapi
