#include "ui/common_controls.hpp"

namespace mv::ui {
namespace {

struct Library {
  BOOL(WINAPI* initClasses)(const INITCOMMONCONTROLSEX*) = nullptr;
  BOOL(WINAPI* setSubclass)(HWND, SUBCLASSPROC, UINT_PTR, DWORD_PTR) = nullptr;
  BOOL(WINAPI* removeSubclass)(HWND, SUBCLASSPROC, UINT_PTR) = nullptr;
  LRESULT(WINAPI* defSubclass)(HWND, UINT, WPARAM, LPARAM) = nullptr;
};

// By name, or by the ordinal older versions export it under.
template <class Function>
void Find(HMODULE module, const char* name, WORD ordinal, Function& function) {
  FARPROC found = GetProcAddress(module, name);
  if (!found) found = GetProcAddress(module, MAKEINTRESOURCEA(ordinal));
  function = reinterpret_cast<Function>(reinterpret_cast<void*>(found));
}

const Library& TheLibrary() {
  static const Library library = [] {
    Library calls;
    if (HMODULE module = LoadLibrary(L"comctl32.dll")) {
      Find(module, "InitCommonControlsEx", 0, calls.initClasses);
      Find(module, "SetWindowSubclass", 410, calls.setSubclass);
      Find(module, "RemoveWindowSubclass", 412, calls.removeSubclass);
      Find(module, "DefSubclassProc", 413, calls.defSubclass);
    }
    return calls;
  }();
  return library;
}

}  // namespace

bool InitCommonControlClasses(DWORD classes) {
  const INITCOMMONCONTROLSEX wanted{sizeof wanted, classes};
  return TheLibrary().initClasses && TheLibrary().initClasses(&wanted);
}

bool SetSubclass(HWND window, SUBCLASSPROC proc, UINT_PTR id) {
  return TheLibrary().setSubclass && TheLibrary().setSubclass(window, proc, id, 0);
}

bool RemoveSubclass(HWND window, SUBCLASSPROC proc, UINT_PTR id) {
  return TheLibrary().removeSubclass && TheLibrary().removeSubclass(window, proc, id);
}

LRESULT DefSubclass(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  return TheLibrary().defSubclass ? TheLibrary().defSubclass(window, msg, wParam, lParam)
                                  : DefWindowProc(window, msg, wParam, lParam);
}

}  // namespace mv::ui
