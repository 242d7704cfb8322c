#pragma once
// Failures nobody is told of leave a trace: one line to the debugger (OutputDebugString) and, when
// the environment variable MURKVEIL_LOG names a file, appended there in UTF-8. A line says what
// failed and the system's error; it never holds a password or anything typed, so `what` is the
// program's own words (a path at most).
#include <string_view>

namespace mv::base {

// What failed, with the system's error of the moment (GetLastError); the error is left as it was.
void LogFailure(std::string_view what);
// What failed, with the error given (a Win32 error code; 0: none).
void LogFailure(std::string_view what, unsigned long error);

}  // namespace mv::base
