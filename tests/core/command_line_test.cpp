// The program's arguments as Windows and a user give them, read from the text after the program's
// name (the program's file name only matters when that text is empty), as one table.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/command_line.hpp"

namespace mv::app {
namespace {

constexpr std::optional<std::uint32_t> kNone = std::nullopt;
constexpr char kExe[] = "C:\\Program Files\\Murkveil\\murkveil.exe";

struct Case {
  const char* arguments;
  Mode mode;
  std::optional<std::uint32_t> window = kNone;
  const char* programFile = kExe;
  std::vector<std::uint32_t> numbers = {};
};

const char* Name(Mode mode) {
  switch (mode) {
    case Mode::Default: return "default";
    case Mode::Lock: return "lock";
    case Mode::SignIn: return "sign-in";
    case Mode::Configure: return "configure";
    case Mode::Preview: return "preview";
    case Mode::Guard: return "guard";
    case Mode::Relock: return "relock";
    case Mode::Forged: return "forged";
    case Mode::Invalid: return "invalid";
  }
  return "?";
}

void PrintTo(const Case& c, std::ostream* os) {
  *os << ::testing::PrintToString(std::string(c.arguments)) << " of " << c.programFile;
}

class CommandLineTable : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLineTable, GivesTheModeAndTheHandle) {
  const CommandLine line = ParseCommandLine(GetParam().arguments, GetParam().programFile);
  EXPECT_STREQ(Name(line.mode), Name(GetParam().mode));
  EXPECT_EQ(line.window, GetParam().window);
  EXPECT_EQ(line.numbers, GetParam().numbers);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineTable,
    ::testing::Values(
        // No argument: the "Setup" rules, or the settings for a screen saver's file.
        Case{"", Mode::Default}, Case{"   \t ", Mode::Default},
        Case{"", Mode::Configure, kNone, "C:\\Windows\\murkveil.scr"},
        Case{"  ", Mode::Configure, kNone, "C:\\WINDOWS\\MURKVE~1.SCR"},
        Case{"", Mode::Default, kNone, "C:\\saver.scr\\murkveil.exe"},
        Case{"", Mode::Default, kNone, "scr"},
        // The lock, in both cases and with both prefixes; quotes and blanks around it.
        Case{"/s", Mode::Lock}, Case{"/S", Mode::Lock}, Case{"-s", Mode::Lock},
        Case{"-S", Mode::Lock}, Case{"  /s  ", Mode::Lock}, Case{"\"/s\"", Mode::Lock},
        Case{"/s", Mode::Lock, kNone, "C:\\Windows\\murkveil.scr"},
        Case{"/s:1", Mode::Invalid}, Case{"/s 1", Mode::Invalid}, Case{"/s /s", Mode::Invalid},
        Case{"/save", Mode::Invalid}, Case{"s", Mode::Invalid}, Case{"/", Mode::Invalid},
        Case{"//s", Mode::Invalid}, Case{"\\s", Mode::Invalid},
        // The settings alone, with or without the owner's handle.
        Case{"/c", Mode::Configure}, Case{"/C", Mode::Configure}, Case{"-c", Mode::Configure},
        Case{"/c:123", Mode::Configure, 123u}, Case{"/C:0", Mode::Configure, 0u},
        Case{"/c 123", Mode::Configure, 123u}, Case{"/c\t 00042", Mode::Configure, 42u},
        Case{"/c:4294967295", Mode::Configure, 4294967295u},
        Case{"\"/c:123\"", Mode::Configure, 123u},
        Case{"/c:", Mode::Invalid}, Case{"/c:zzz", Mode::Invalid}, Case{"/c:-1", Mode::Invalid},
        Case{"/c:+5", Mode::Invalid}, Case{"/c:4294967296", Mode::Invalid},
        Case{"/c zzz", Mode::Invalid}, Case{"/c:1 2", Mode::Invalid},
        Case{"/c 1 2", Mode::Invalid}, Case{"/c /s", Mode::Invalid},
        // The preview: the next text is the handle; one that is not a number reads as none.
        Case{"/p 123", Mode::Preview, 123u}, Case{"/P 4294967295", Mode::Preview, 4294967295u},
        Case{"-p:77", Mode::Preview, 77u}, Case{"/p 0", Mode::Preview, 0u},
        Case{"/p \"123\"", Mode::Preview, 123u},
        Case{"/p", Mode::Preview}, Case{"/p zzz", Mode::Preview},
        Case{"/p 4294967296", Mode::Preview}, Case{"/p 99999999999999999999", Mode::Preview},
        Case{"/p -1", Mode::Preview}, Case{"/p 12x", Mode::Preview}, Case{"/p:", Mode::Preview},
        Case{"/p /s", Mode::Preview}, Case{"/p 123 456", Mode::Invalid},
        // The guardian's own: exactly three decimal numbers.
        Case{"/guard 120 484 7", Mode::Guard, kNone, kExe, {120, 484, 7}},
        Case{"-GUARD 0 0 4294967295", Mode::Guard, kNone, kExe, {0, 0, 4294967295u}},
        Case{"/relock 96 484 0", Mode::Relock, kNone, kExe, {96, 484, 0}},
        // Any other shape of them is no one's: refused without the usage message.
        Case{"/guard", Mode::Forged}, Case{"/guard 1 2", Mode::Forged},
        Case{"/guard 1 2 3 4", Mode::Forged}, Case{"/guard 1 x 3", Mode::Forged},
        Case{"/guard:1 2 3", Mode::Forged}, Case{"/relock 1 2 4294967296", Mode::Forged},
        Case{"/relock", Mode::Forged}, Case{"-RELOCK:5", Mode::Forged},
        Case{"/guardx 1 2 3", Mode::Invalid},
        // The lock at a sign-in: exactly one folder, never empty.
        Case{"/signin C:\\Logs", Mode::SignIn}, Case{"-SIGNIN \"C:\\My logs\\\"", Mode::SignIn},
        Case{"/signin", Mode::Invalid}, Case{"/signin \"\"", Mode::Invalid},
        Case{"/signin:C:\\Logs", Mode::Invalid}, Case{"/signin C:\\a C:\\b", Mode::Invalid},
        // Anything else, a program's path among it (the text never holds the program's name).
        Case{"junk", Mode::Invalid}, Case{"/x", Mode::Invalid}, Case{"/a", Mode::Invalid},
        Case{"/?", Mode::Invalid}, Case{"/s /c", Mode::Invalid},
        Case{"\"C:\\Program Files\\Murkveil\\murkveil.scr\" /s", Mode::Invalid},
        Case{"C:\\Windows\\murkveil.scr /s", Mode::Invalid}),
    [](const auto& info) { return std::to_string(info.index); });

// The folder a sign-in's lock works in is the one its value named, blanks and a closing
// backslash kept (the value quotes it).
TEST(CommandLine, SignInTakesItsFolderWhole) {
  EXPECT_EQ(ParseCommandLine("/signin \"C:\\My logs\\\"", kExe).folder, "C:\\My logs\\");
  EXPECT_EQ(ParseCommandLine("/signin \"C:\\\"", kExe).folder, "C:\\");
  EXPECT_EQ(ParseCommandLine("/signin C:\\a C:\\b", kExe).folder, "");
}

TEST(CommandLine, KeepsEveryArgumentAsGivenWithoutItsQuotes) {
  EXPECT_EQ(ParseCommandLine(" /S  \"two words\"\tjunk ", kExe).arguments,
            (std::vector<std::string>{"/S", "two words", "junk"}));
  EXPECT_EQ(ParseCommandLine("\"\"", kExe).arguments, std::vector<std::string>{""});
  EXPECT_EQ(ParseCommandLine("\"\"", kExe).mode, Mode::Invalid);
  EXPECT_EQ(ParseCommandLine("", kExe).arguments, std::vector<std::string>{});
}

}  // namespace
}  // namespace mv::app
