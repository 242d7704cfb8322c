// What the release test asks of Windows itself, from a second process: a file's version
// resource, a shortcut's target, and a run of the program's settings dialog driven by button
// clicks. It prints what it finds, one "name=value" line each; the test judges the values.
//
//   release_probe version FILE        the fixed version numbers and the version texts
//   release_probe link FILE.lnk       the shortcut's target, arguments, working folder and hotkey
//   release_probe open FILE.lnk       starts the shortcut's target with its arguments in its
//                                     working folder, as the Start menu does, and prints the first
//                                     window it shows: the settings dialog is left with Cancel,
//                                     the lock screen is unlocked with the empty password
//   release_probe settings EXE [BOX]  starts EXE in its folder, waits for the settings dialog,
//                                     (clicks the check box captioned BOX, prints its new state,
//                                     presses Apply and waits until Apply is disabled again,) then
//                                     leaves with Cancel
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <objbase.h>
#include <shlobj.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "driver.hpp"

namespace {

using namespace std::chrono_literals;

int Fail(const std::string& what) {
  std::fprintf(stderr, "release_probe: %s\n", what.c_str());
  return 1;
}

std::string Utf8(const wchar_t* text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  return out;
}

int Version(const char* file) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(file, &ignored);
  if (size == 0) return Fail(std::string("no version resource in ") + file);
  std::vector<char> data(size);
  if (!GetFileVersionInfoA(file, 0, size, data.data())) return Fail("GetFileVersionInfo failed");

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &length) || !fixed)
    return Fail("no fixed version information");
  std::printf("FixedFileVersion=%u.%u.%u.%u\n", HIWORD(fixed->dwFileVersionMS),
              LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS),
              LOWORD(fixed->dwFileVersionLS));
  std::printf("FixedProductVersion=%u.%u.%u.%u\n", HIWORD(fixed->dwProductVersionMS),
              LOWORD(fixed->dwProductVersionMS), HIWORD(fixed->dwProductVersionLS),
              LOWORD(fixed->dwProductVersionLS));

  // The texts stand in the block of the first language the resource declares.
  struct Translation {
    WORD language, codePage;
  };
  Translation* translations = nullptr;
  if (!VerQueryValueA(data.data(), "\\VarFileInfo\\Translation",
                      reinterpret_cast<void**>(&translations), &length) ||
      length < sizeof(Translation))
    return Fail("no translation table");
  char block[64];
  std::snprintf(block, sizeof block, "\\StringFileInfo\\%04x%04x\\", translations->language,
                translations->codePage);
  for (const char* name : {"ProductName", "FileVersion", "ProductVersion", "OriginalFilename",
                           "FileDescription", "LegalCopyright", "CompanyName"}) {
    char* value = nullptr;
    if (VerQueryValueA(data.data(), (std::string(block) + name).c_str(),
                       reinterpret_cast<void**>(&value), &length) &&
        value)
      std::printf("%s=%s\n", name, value);
  }
  return 0;
}

// A shortcut's hotkey as its properties show it: "Ctrl+Alt+L"; empty for none.
std::string HotkeyText(WORD hotkey) {
  if (hotkey == 0) return "";
  const BYTE modifiers = HIBYTE(hotkey), key = LOBYTE(hotkey);
  std::string text;
  if (modifiers & HOTKEYF_CONTROL) text += "Ctrl+";
  if (modifiers & HOTKEYF_SHIFT) text += "Shift+";
  if (modifiers & HOTKEYF_ALT) text += "Alt+";
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
    return text + static_cast<char>(key);
  return text + "0x" + std::to_string(key);
}

struct Shortcut {
  std::string target, arguments, workingDirectory;
  WORD hotkey = 0;
};

std::optional<Shortcut> ReadShortcut(const char* file) {
  if (FAILED(CoInitialize(nullptr))) return std::nullopt;
  std::optional<Shortcut> shortcut;
  IShellLinkW* link = nullptr;
  IPersistFile* persist = nullptr;
  wchar_t path[MAX_PATH];
  MultiByteToWideChar(CP_ACP, 0, file, -1, path, MAX_PATH);
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                 reinterpret_cast<void**>(&link))) &&
      SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist))) &&
      SUCCEEDED(persist->Load(path, STGM_READ))) {
    shortcut.emplace();
    wchar_t text[MAX_PATH * 2] = L"";
    link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
    shortcut->target = Utf8(text);
    text[0] = L'\0';
    link->GetArguments(text, MAX_PATH * 2);
    shortcut->arguments = Utf8(text);
    text[0] = L'\0';
    link->GetWorkingDirectory(text, MAX_PATH);
    shortcut->workingDirectory = Utf8(text);
    link->GetHotkey(&shortcut->hotkey);
  }
  if (persist) persist->Release();
  if (link) link->Release();
  CoUninitialize();
  return shortcut;
}

int Link(const char* file) {
  const std::optional<Shortcut> shortcut = ReadShortcut(file);
  if (!shortcut) return Fail(std::string("cannot read the shortcut ") + file);
  std::printf("Target=%s\n", shortcut->target.c_str());
  std::printf("Arguments=%s\n", shortcut->arguments.c_str());
  std::printf("WorkingDirectory=%s\n", shortcut->workingDirectory.c_str());
  std::printf("Hotkey=%s\n", HotkeyText(shortcut->hotkey).c_str());
  return 0;
}

bool Click(HWND button) {
  DWORD_PTR ignored = 0;
  return SendMessageTimeoutA(button, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored) != 0;
}

int Settings(const std::string& exe, const std::string& box) {
  // Started in its own folder, as the Start-menu shortcut starts it.
  const auto slash = exe.find_last_of("\\/");
  mv::e2e::ChildProcess program;
  if (!program.Start(exe, "", slash == std::string::npos ? "." : exe.substr(0, slash))) {
    return Fail("cannot start " + exe);
  }
  HWND dialog = program.WaitForWindow(mv::e2e::Visible(mv::e2e::kSettingsDialog));
  if (!dialog) return Fail("no settings dialog");
  std::printf("SettingsDialog=%s\n", mv::e2e::ClassOf(dialog).c_str());

  HWND applyButton = mv::e2e::ChildWithText(dialog, "Apply");
  HWND cancel = mv::e2e::ChildWithText(dialog, "Cancel");
  if (!applyButton || !cancel) return Fail("the dialog lacks Apply or Cancel");
  if (!box.empty()) {
    HWND check = mv::e2e::ChildWithText(dialog, box);
    if (!check) return Fail("no box \"" + box + "\" in the dialog");
    if (IsWindowEnabled(applyButton)) return Fail("Apply enabled before any change");
    if (!Click(check)) return Fail("the box did not take the click");
    std::printf("Box=%ld\n", static_cast<long>(SendMessageA(check, BM_GETCHECK, 0, 0)));
    if (!mv::e2e::WaitUntil([&] { return IsWindowEnabled(applyButton) != 0; }, 5s))
      return Fail("Apply not enabled by a change");
    if (!Click(applyButton)) return Fail("Apply did not take the click");
    if (!mv::e2e::WaitUntil([&] { return IsWindowEnabled(applyButton) == 0; }, 5s))
      return Fail("Apply still enabled after saving");
    std::printf("Applied=yes\n");
  }
  if (!Click(cancel)) return Fail("Cancel did not take the click");
  const auto code = program.WaitForExit();
  if (!code) return Fail("no exit after Cancel");
  std::printf("ExitCode=%lu\n", *code);
  return 0;
}

int Open(const char* file) {
  const std::optional<Shortcut> shortcut = ReadShortcut(file);
  if (!shortcut) return Fail(std::string("cannot read the shortcut ") + file);
  mv::e2e::ChildProcess program;
  if (!program.Start(shortcut->target, shortcut->arguments, shortcut->workingDirectory)) {
    return Fail("cannot start " + shortcut->target);
  }
  const auto dialog = mv::e2e::Visible(mv::e2e::kSettingsDialog);
  const auto lock = mv::e2e::Visible(mv::e2e::kLockScreenWindow);
  HWND first = program.WaitForWindow([&](HWND w) { return dialog(w) || lock(w); });
  if (!first) return Fail("neither the settings dialog nor the lock screen");
  std::printf("FirstWindow=%s\n", mv::e2e::ClassOf(first).c_str());
  if (dialog(first)) {
    HWND cancel = mv::e2e::ChildWithText(first, "Cancel");
    if (!cancel || !Click(cancel)) return Fail("Cancel did not take the click");
  } else {
    // A key brings up "Login" with an empty box, and Return tries the empty password.
    if (!mv::e2e::TypeText(first, "q")) return Fail("the lock screen took no key");
    HWND login = program.WaitForWindow(mv::e2e::Visible(mv::e2e::WithClass("MurkveilLogin")), 5s);
    if (!login || !mv::e2e::PressKey(login, VK_RETURN)) return Fail("no \"Login\" to unlock");
  }
  const auto code = program.WaitForExit();
  if (!code) return Fail("no exit");
  std::printf("ExitCode=%lu\n", *code);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  _setmode(_fileno(stdout), _O_BINARY);  // "\n" lines, whatever reads them
  const std::string command = argc > 1 ? argv[1] : "";
  if (argc == 3 && command == "version") return Version(argv[2]);
  if (argc == 3 && command == "link") return Link(argv[2]);
  if (argc == 3 && command == "open") return Open(argv[2]);
  if ((argc == 3 || argc == 4) && command == "settings")
    return Settings(argv[2], argc == 4 ? argv[3] : "");
  std::fprintf(
      stderr,
      "usage: release_probe version FILE | link FILE.lnk | open FILE.lnk | settings EXE [BOX]\n");
  return 2;
}
