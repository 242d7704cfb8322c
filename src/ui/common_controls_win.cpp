#include "ui/common_controls.hpp"

namespace mv::ui {

bool InitCommonControlClasses(DWORD classes) {
  using InitClasses = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
  static const InitClasses init = [] {
    HMODULE module = LoadLibrary(L"comctl32.dll");
    return module ? reinterpret_cast<InitClasses>(
                        reinterpret_cast<void*>(GetProcAddress(module, "InitCommonControlsEx")))
                  : nullptr;
  }();
  const INITCOMMONCONTROLSEX wanted{sizeof wanted, classes};
  return init && init(&wanted);
}

}  // namespace mv::ui
