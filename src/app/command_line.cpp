#include "app/command_line.hpp"

#include <algorithm>
#include <iterator>

namespace mv::app {
namespace {

// What an argument takes after its name.
enum class Handle {
  None,      // nothing
  Optional,  // a handle after ":" or a blank, or nothing; a handle that is not a number is an error
  Required,  // the next text is the handle, whatever it is; one that is not a number reads as none
};

struct Argument {
  std::string_view name;  // lower case
  Mode mode;
  Handle handle;
  std::size_t numbers = 0;  // decimal numbers that must follow, each an argument of its own
  bool folder = false;      // a folder must follow, as the next argument
};

// The process, the event and the system state that the guardian and the locks it brings back
// pass on to each other.
constexpr std::size_t kGuardNumbers = 3;

// Every argument the program knows, one row each.
constexpr Argument kArguments[] = {
    {"s", Mode::Lock, Handle::None},
    {"signin", Mode::SignIn, Handle::None, 0, true},
    {"c", Mode::Configure, Handle::Optional},
    {"p", Mode::Preview, Handle::Required},
    {"guard", Mode::Guard, Handle::None, kGuardNumbers},
    {"relock", Mode::Relock, Handle::None, kGuardNumbers},
};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameWithoutCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return Lower(x) == Lower(y); });
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Blanks separate the arguments; double quotes keep blanks inside one and are dropped.
std::vector<std::string> SplitArguments(std::string_view text) {
  std::vector<std::string> arguments;
  std::string current;
  bool inArgument = false, quoted = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      inArgument = true;
    } else if (IsBlank(c) && !quoted) {
      if (inArgument) arguments.push_back(std::move(current));
      current.clear();
      inArgument = false;
    } else {
      current += c;
      inArgument = true;
    }
  }
  if (inArgument) arguments.push_back(std::move(current));
  return arguments;
}

// Decimal digits only, at most 32 bits.
std::optional<std::uint32_t> ParseHandle(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > UINT32_MAX) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

const Argument* Find(std::string_view name) {
  const auto found = std::find_if(std::begin(kArguments), std::end(kArguments),
                                  [&](const Argument& a) { return SameWithoutCase(a.name, name); });
  return found == std::end(kArguments) ? nullptr : &*found;
}

bool IsScreenSaverFile(std::string_view path) {
  constexpr std::string_view kExtension = ".scr";
  return path.size() >= kExtension.size() &&
         SameWithoutCase(path.substr(path.size() - kExtension.size()), kExtension);
}

}  // namespace

CommandLine ParseCommandLine(std::string_view text, std::string_view programFile) {
  CommandLine line;
  line.arguments = SplitArguments(text);
  const std::vector<std::string>& arguments = line.arguments;
  if (arguments.empty()) {
    if (IsScreenSaverFile(programFile)) line.mode = Mode::Configure;
    return line;
  }
  const auto invalid = [&line](Mode mode = Mode::Invalid) {
    line.mode = mode;
    line.window.reset();
    line.numbers.clear();
    return line;
  };

  const std::string_view first = arguments[0];
  if (first.size() < 2 || (first[0] != '/' && first[0] != '-')) return invalid();
  const std::string_view body = first.substr(1);
  const std::size_t colon = body.find(':');
  const Argument* argument = Find(body.substr(0, colon));
  if (!argument) return invalid();
  line.mode = argument->mode;

  std::size_t used = 1;
  if (argument->folder) {
    if (colon != std::string_view::npos || arguments.size() != 2 || arguments[1].empty()) {
      return invalid();
    }
    line.folder = arguments[1];
    return line;
  }
  if (argument->numbers > 0) {
    if (colon != std::string_view::npos || arguments.size() != 1 + argument->numbers) {
      return invalid(Mode::Forged);
    }
    for (std::size_t i = 1; i < arguments.size(); ++i) {
      const auto number = ParseHandle(arguments[i]);
      if (!number) return invalid(Mode::Forged);
      line.numbers.push_back(*number);
    }
    return line;
  }
  std::optional<std::string_view> handleText;
  if (colon != std::string_view::npos) {
    handleText = body.substr(colon + 1);
  } else if (arguments.size() > 1 &&
             (argument->handle == Handle::Required ||
              (argument->handle == Handle::Optional && ParseHandle(arguments[1])))) {
    handleText = arguments[1];
    used = 2;
  }
  if (handleText) {
    if (argument->handle == Handle::None) return invalid();
    line.window = ParseHandle(*handleText);
    if (!line.window && argument->handle == Handle::Optional) return invalid();
  }
  if (used < arguments.size()) return invalid();
  return line;
}

}  // namespace mv::app
