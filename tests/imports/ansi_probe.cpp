// Imports ANSI text functions on purpose: the import check must see them.
#include <windows.h>

int main() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  return MessageBoxA(nullptr, path, "probe", MB_OK) == 0;
}
