// The C++ library's default handler for an uncaught exception prints the exception's type,
// demangled, and its demangler alone is 42 KB of the program. The program puts its own handler in
// place as it starts (it lifts the system lock, then aborts); before that nothing is locked, and
// this one only aborts.
#include <cstdlib>

#if defined(__GLIBCXX__)

namespace __gnu_cxx {  // NOLINT(cert-dcl58-cpp): the library's own name, replaced on purpose

void __verbose_terminate_handler() {  // NOLINT(bugprone-reserved-identifier)
  std::abort();
}

}  // namespace __gnu_cxx
#endif
