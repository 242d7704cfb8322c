#pragma once
// Failures nobody is told of leave a trace: one line to the debugger (OutputDebugString) and, when
// the environment variable MURKVEIL_LOG names a file, appended there in UTF-8. A line says what
// failed, on what, and the system's error; it never holds a password or anything typed, so `what`
// and `about` are the program's own words (a path or a name at most).
#include <string_view>

namespace mv::base {

// What failed (on `about`, when given), with the system's error of the moment (GetLastError); the
// error is left as it was.
void LogFailure(std::string_view what, std::string_view about = {});
// The same with the error given (a Win32 error code; 0: none).
void LogFailureWith(unsigned long error, std::string_view what, std::string_view about = {});

}  // namespace mv::base
