#pragma once
// One lock at a time: a named kernel object, one per session and program folder, that exists for
// as long as a run holding it is locked. The system removes it when that run ends, however it ends.
#include <windows.h>

#include <string>
#include <string_view>

#include "ui/handles.hpp"

namespace mv::app {

class SingleLock {
 public:
  SingleLock() = default;
  SingleLock(const SingleLock&) = delete;
  SingleLock& operator=(const SingleLock&) = delete;
  ~SingleLock() { Release(); }

  // Takes the lock of the folder; false only when another run, or another SingleLock, holds it.
  // True again when this one holds it already. When the object cannot be made at all the lock goes
  // on anyway: a second lock is better than none.
  bool Take(std::string_view folder);
  void Release();
  bool Held() const { return static_cast<bool>(object_); }

 private:
  ui::KernelHandle object_;
};

// Whether a run is locked in this folder now: a second run then opens no settings dialog, which
// would hold the password and could save another.
bool LockIsUp(std::string_view folder);

// The object's name: the same for every spelling of one folder (case, short names, a relative
// path, a trailing backslash), in the session's own namespace.
std::string LockObjectName(std::string_view folder);

}  // namespace mv::app
