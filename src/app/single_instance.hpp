#pragma once
// One lock per logon session. A lock that is up is known by the lock itself, never by a name that
// any program could create first: a window of the lock screen's class, shown, covering the virtual
// screen, in a process whose program file is a Murkveil program, from whatever folder or spelling
// of a folder it runs.
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace mv::app {

// The path as the file system resolves it: links, junctions, substituted drives, short names and
// case as they are on the disk. The full path as given when the file cannot be opened.
std::string FinalPath(std::string_view path);

// Whether two paths lead to one file or folder.
bool SameFile(std::string_view a, std::string_view b);

// This program's own file under any name, or a file whose version resource names the product.
bool IsMurkveilProgram(std::string_view programFile);

// The program file of a running process; empty when it cannot be asked.
std::string ProgramFileOf(DWORD pid);

struct LockUp {
  HWND window = nullptr;
  DWORD pid = 0;
  ULONGLONG started = 0;  // the process's creation time, in 100 ns units
};

// The locks of Murkveil up now in other processes of this session.
std::vector<LockUp> OtherLocksUp();

// When two locks are up at once, the one whose process started first stays and the other gives
// way; processes started in the same instant are taken in the order of their ids.
bool ComesFirst(const LockUp& lock, ULONGLONG started, DWORD pid);

// This process's creation time, as LockUp::started holds it.
ULONGLONG ProcessStarted(HANDLE process);

}  // namespace mv::app
