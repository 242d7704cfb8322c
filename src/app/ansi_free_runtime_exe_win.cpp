// GCC's start-up code and its thread library call five ANSI functions, with ASCII names or none.
// Defined here, their import slots lead to the W functions instead, so that the program imports
// no ANSI text function at all and the import table shows it.
#if defined(__MINGW32__) && defined(__i386__)
#include <windows.h>

#include "base/utf8.hpp"

namespace {

std::wstring WideName(LPCSTR name) { return name ? mv::base::Wide(name) : std::wstring(); }
LPCWSTR OrNull(const std::wstring& name, LPCSTR original) {
  return original ? name.c_str() : nullptr;
}

HMODULE WINAPI ModuleHandle(LPCSTR name) {
  const std::wstring wide = WideName(name);
  return GetModuleHandleW(OrNull(wide, name));
}
HMODULE WINAPI Library(LPCSTR name) {
  const std::wstring wide = WideName(name);
  return LoadLibraryW(OrNull(wide, name));
}
HANDLE WINAPI Event(LPSECURITY_ATTRIBUTES security, BOOL manual, BOOL set, LPCSTR name) {
  const std::wstring wide = WideName(name);
  return CreateEventW(security, manual, set, OrNull(wide, name));
}
HANDLE WINAPI Semaphore(LPSECURITY_ATTRIBUTES security, LONG initial, LONG most, LPCSTR name) {
  const std::wstring wide = WideName(name);
  return CreateSemaphoreW(security, initial, most, OrNull(wide, name));
}
void WINAPI DebugText(LPCSTR text) {
  const std::wstring wide = WideName(text);
  OutputDebugStringW(wide.c_str());
}

}  // namespace

extern "C" {
// The slots' own names: the import library would otherwise bring the ANSI functions' ones.
void* importGetModuleHandleA __asm__("__imp__GetModuleHandleA@4") =
    reinterpret_cast<void*>(&ModuleHandle);
void* importLoadLibraryA __asm__("__imp__LoadLibraryA@4") = reinterpret_cast<void*>(&Library);
void* importCreateEventA __asm__("__imp__CreateEventA@16") = reinterpret_cast<void*>(&Event);
void* importCreateSemaphoreA __asm__("__imp__CreateSemaphoreA@16") =
    reinterpret_cast<void*>(&Semaphore);
void* importOutputDebugStringA __asm__("__imp__OutputDebugStringA@4") =
    reinterpret_cast<void*>(&DebugText);
}
#endif
