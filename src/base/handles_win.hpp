#pragma once
// Ownership of every system handle the program holds: each is closed exactly once, by its owner,
// and a selection into a device context is always undone.
#include <windows.h>
#include <unknwn.h>

#include <utility>

namespace mv::base {

// A handle that its owner closes. Move-only. `Traits` names the handle type, its empty value and
// how it is closed.
template <class Traits>
class Unique {
 public:
  using Handle = typename Traits::Handle;

  Unique() = default;
  explicit Unique(Handle handle) : handle_(handle) {}
  Unique(Unique&& other) noexcept : handle_(std::exchange(other.handle_, Traits::Empty())) {}
  Unique& operator=(Unique&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.handle_, Traits::Empty()));
    return *this;
  }
  Unique(const Unique&) = delete;
  Unique& operator=(const Unique&) = delete;
  ~Unique() { Reset(); }

  Handle Get() const { return handle_; }
  // For an interface pointer.
  Handle operator->() const { return handle_; }
  explicit operator bool() const { return handle_ != Traits::Empty(); }
  // Closes the handle held, if any, and takes this one.
  void Reset(Handle handle = Traits::Empty()) { Close(), handle_ = handle; }
  // Closes the handle now; false when there was none or closing it failed (a file's last write).
  bool Close() {
    if (handle_ == Traits::Empty()) return false;
    return Traits::Close(std::exchange(handle_, Traits::Empty()));
  }
  // For a call that writes a new handle: what was held is closed first.
  Handle* Put() {
    Reset();
    return &handle_;
  }

 private:
  Handle handle_ = Traits::Empty();
};

template <class H>
struct GdiObjectTraits {
  using Handle = H;
  static constexpr Handle Empty() { return nullptr; }
  static bool Close(Handle h) { return DeleteObject(h) != 0; }
};
// A handle whose empty value is null, closed by one call of the system.
template <class H, BOOL(WINAPI* CloseCall)(H)>
struct NullTraits {
  using Handle = H;
  static constexpr Handle Empty() { return nullptr; }
  static bool Close(Handle h) { return CloseCall(h) != 0; }
};
using DcTraits = NullTraits<HDC, DeleteDC>;
using KernelTraits = NullTraits<HANDLE, CloseHandle>;
struct FileTraits {
  using Handle = HANDLE;
  static Handle Empty() { return INVALID_HANDLE_VALUE; }
  static bool Close(Handle h) { return CloseHandle(h) != 0; }
};
struct MappedViewTraits {
  using Handle = void*;
  static constexpr Handle Empty() { return nullptr; }
  static bool Close(Handle view) { return UnmapViewOfFile(view) != 0; }
};
template <class T>
struct ComTraits {
  using Handle = T*;
  static constexpr Handle Empty() { return nullptr; }
  static bool Close(Handle p) { return p->Release(), true; }
};

// A pen, brush, bitmap or region.
template <class H>
using GdiObject = Unique<GdiObjectTraits<H>>;
// A device context the program made (CreateDC, CreateCompatibleDC).
using OwnedDc = Unique<DcTraits>;
// A process, thread, event, mutex or snapshot: null when there is none.
using KernelHandle = Unique<KernelTraits>;
// A file from CreateFile: INVALID_HANDLE_VALUE when there is none.
using FileHandle = Unique<FileTraits>;
// A view of a section (MapViewOfFile), unmapped once.
using MappedView = Unique<MappedViewTraits>;
// A COM interface pointer, released once.
template <class T>
using Com = Unique<ComTraits<T>>;

// The process and first thread that CreateProcess started, each handle closed by its owner.
struct ProcessInformation {
  KernelHandle process;
  KernelHandle thread;
  DWORD processId = 0;

  // Takes the handles CreateProcess wrote.
  static ProcessInformation Adopt(const PROCESS_INFORMATION& info) {
    ProcessInformation adopted;
    adopted.process.Reset(info.hProcess);
    adopted.thread.Reset(info.hThread);
    adopted.processId = info.dwProcessId;
    return adopted;
  }
};

// A mutex held for the life of the guard, when it could be had within the time given; one whose
// holder ended without letting it go (abandoned) is had too.
class MutexHold {
 public:
  MutexHold(HANDLE mutex, DWORD timeout) : mutex_(mutex) {
    const DWORD got = mutex ? WaitForSingleObject(mutex, timeout) : WAIT_FAILED;
    held_ = got == WAIT_OBJECT_0 || got == WAIT_ABANDONED;
  }
  MutexHold(const MutexHold&) = delete;
  MutexHold& operator=(const MutexHold&) = delete;
  ~MutexHold() {
    if (held_) ReleaseMutex(mutex_);
  }
  bool Held() const { return held_; }

 private:
  HANDLE mutex_;
  bool held_ = false;
};

// A memory device context compatible with another one.
class MemoryDc : public OwnedDc {
 public:
  explicit MemoryDc(HDC compatibleWith) : OwnedDc(CreateCompatibleDC(compatibleWith)) {}
};

// A window's device context, released with its owner: of its client area, or of the whole window
// with its frame.
class WindowDc {
 public:
  enum class Area { Client, WholeWindow };

  explicit WindowDc(HWND window, Area area = Area::Client)
      : window_(window),
        dc_(!window                ? nullptr
            : area == Area::Client ? GetDC(window)
                                   : GetWindowDC(window)) {}
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  ~WindowDc() {
    if (dc_) ReleaseDC(window_, dc_);
  }
  HDC Get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

// The screen's device context, released with its owner.
class ScreenDc {
 public:
  ScreenDc() : dc_(GetDC(nullptr)) {}
  ScreenDc(const ScreenDc&) = delete;
  ScreenDc& operator=(const ScreenDc&) = delete;
  ~ScreenDc() {
    if (dc_) ReleaseDC(nullptr, dc_);
  }
  HDC Get() const { return dc_; }

 private:
  HDC dc_;
};

// The device context of a WM_PAINT, from BeginPaint to EndPaint.
class PaintDc {
 public:
  explicit PaintDc(HWND window) : window_(window), dc_(BeginPaint(window, &paint_)) {}
  PaintDc(const PaintDc&) = delete;
  PaintDc& operator=(const PaintDc&) = delete;
  ~PaintDc() { EndPaint(window_, &paint_); }
  HDC Get() const { return dc_; }
  // The rectangle that needs painting.
  const RECT& Area() const { return paint_.rcPaint; }

 private:
  HWND window_;
  PAINTSTRUCT paint_{};
  HDC dc_;
};

// Selects an object into a device context for the life of the guard.
class Selection {
 public:
  Selection(HDC dc, HGDIOBJ object)
      : dc_(dc), old_(dc && object ? SelectObject(dc, object) : nullptr) {}
  Selection(const Selection&) = delete;
  Selection& operator=(const Selection&) = delete;
  ~Selection() {
    if (Ok()) SelectObject(dc_, old_);
  }
  bool Ok() const { return old_ && old_ != HGDI_ERROR; }

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// A hook in a hook chain (SetWindowsHookEx), taken out once.
using HookHandle = Unique<NullTraits<HHOOK, UnhookWindowsHookEx>>;

}  // namespace mv::base
