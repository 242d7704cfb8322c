#pragma once
// The program's arguments, as Windows starts a screen saver and as a user types them: a name after
// "/" or "-" in either case, and for some a window's handle in decimal after ":" or a blank.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mv::app {

enum class Mode {
  Default,  // no argument: "Setup" decides
  Lock,     // /s: straight to the lock screen
  // /signin FOLDER: the lock again at a sign-in after a restart ended one, in the current folder
  // that lock had (where its logs are), since Windows starts it in a folder of its own choosing
  SignIn,
  Configure,  // /c, /c:HWND: the settings dialog alone
  Preview,    // /p HWND: the style drawn inside that window
  Guard,      // the program's own: the guardian of a lock (its process, event, system state)
  Relock,     // the program's own: a lock brought back by its guardian (the guardian, event, state)
  // The program's own arguments in a shape it never gives them (typed by hand): no usage message,
  // since nothing of Murkveil's needs one
  Forged,
  Invalid,  // anything else
};

struct CommandLine {
  Mode mode = Mode::Default;
  // The handle given with /c or /p. For /p it is nullopt when it was missing or not a decimal
  // number of 32 bits; for /c such a handle makes the line invalid.
  std::optional<std::uint32_t> window;
  // The folder given with /signin.
  std::string folder;
  // The decimal numbers that follow the guardian's own arguments.
  std::vector<std::uint32_t> numbers;
  // Every argument as it was given, quotes removed: what the message about an invalid line lists.
  std::vector<std::string> arguments;
};

// `arguments` is the command line after the program's name, as WinMain receives it. A program file
// whose name ends in ".scr", started with no argument, is asked for its settings: Windows starts a
// screen saver that way from its "Configure" command.
CommandLine ParseCommandLine(std::string_view arguments, std::string_view programFile);

// Whether a run of this mode goes straight to the lock, or guards one.
constexpr bool StartsLocked(Mode mode) {
  return mode == Mode::Lock || mode == Mode::SignIn || mode == Mode::Relock || mode == Mode::Guard;
}

}  // namespace mv::app
