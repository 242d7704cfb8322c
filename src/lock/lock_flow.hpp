#pragma once
// What the lock windows need of the program around them.

namespace mv::lock {

// The lock screen's window class. A lock up in another process is known by it
// (app/single_instance), so the lock and that search share this one name.
inline constexpr wchar_t kLockScreenClass[] = L"MurkveilLockScreen";

class LockScreen;
class Login;
class FailureMemory;

class LockFlow {
 public:
  virtual LockScreen& Screen() = 0;
  virtual Login& Dialog() = 0;
  // Closes the settings dialog, which may still be open, hidden.
  virtual void CloseSettings() = 0;
  // The failed attempts of this lock, kept across a kill of it.
  virtual FailureMemory& Failures() = 0;
  // The right password: the lock ends for good, and nothing brings it back.
  virtual void ReleaseGuardian() = 0;
  // Ends the program at once, running no further handler.
  virtual void EndProgram(int exitCode) = 0;

 protected:
  ~LockFlow() = default;
};

}  // namespace mv::lock
