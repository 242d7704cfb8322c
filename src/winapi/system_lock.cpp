#include "winapi/system_lock.hpp"

#include <windows.h>

namespace mv::winapi {

void SetSystemKeys(bool Enabled) {
  DWORD previous = 0;
  SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, Enabled ? 0 : static_cast<UINT>(-1), &previous, 0);
}

void EnableTaskbar(bool Enabled) {
  if (HWND taskbar = FindWindowA("Shell_traywnd", "")) EnableWindow(taskbar, Enabled ? TRUE : FALSE);
}

}  // namespace mv::winapi
