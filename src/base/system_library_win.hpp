#pragma once
// Functions of the system's own libraries that only some starts need, loaded when first asked for
// instead of imported (an import is loaded before every start, with what it pulls in).
#include <windows.h>

namespace mv::base {

// The function `name` of the system library `library`, or null when either is missing. Only the
// system folder is searched, so a library of that name beside the program is never loaded in its
// place. The library stays loaded for the rest of the run: the caller keeps the result.
template <class Function>
Function SystemFunction(const wchar_t* library, const char* name) {
  const HMODULE module = LoadLibraryEx(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  return module ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)))
                : nullptr;
}

}  // namespace mv::base
