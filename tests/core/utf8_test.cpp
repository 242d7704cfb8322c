// The program's UTF-8 and Windows' UTF-16: every code unit kept both ways, ill-formed UTF-8 known.
#include <gtest/gtest.h>

#include <string>

#include "base/utf8.hpp"
#include "base/wipe.hpp"
#include "freed_blocks.hpp"

namespace mv::base {
namespace {

std::string Utf8(const std::u16string& text) { return Utf8FromUtf16<char16_t>(text); }
std::u16string Utf16(const std::string& text) { return Utf16FromUtf8<char16_t>(text); }

struct Pair {
  const char* what;
  std::u16string utf16;
  std::string utf8;
};

TEST(Utf8, ConvertsEveryScriptAndEveryLoneSurrogateBothWays) {
  const Pair pairs[] = {
      {"ASCII", u"Murkveil 1!", "Murkveil 1!"},
      {"Latin-1 and beyond", u"M\u00FCller \u0151", "M\xC3\xBCller \xC5\x91"},
      {"Cyrillic", u"\u0430\u0431\u0432", "\xD0\xB0\xD0\xB1\xD0\xB2"},
      {"Chinese", u"\u674E", "\xE6\x9D\x8E"},
      {"a surrogate pair", u"\U0001F512", "\xF0\x9F\x94\x92"},
      {"the last code point", u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
      {"a lone high surrogate", std::u16string(1, u'\xD800') + u"a",
       "\xED\xA0\x80"
       "a"},
      {"a lone low surrogate", std::u16string(1, u'\xDFFF'), "\xED\xBF\xBF"},
      {"a high surrogate at the end", u"a" + std::u16string(1, u'\xDBFF'), "a\xED\xAF\xBF"},
      {"two highs", std::u16string{u'\xD800', u'\xD800'}, "\xED\xA0\x80\xED\xA0\x80"},
      {"the empty text", u"", ""},
  };
  for (const Pair& pair : pairs) {
    SCOPED_TRACE(pair.what);
    EXPECT_EQ(Utf8(pair.utf16), pair.utf8);
    EXPECT_EQ(Utf16(pair.utf8), pair.utf16);
  }
}

TEST(Utf8, NoTwoTextsConvertAlike) {
  // What a lossy conversion would make one: a lone surrogate and the replacement character, a
  // surrogate pair and its two halves apart.
  const std::u16string texts[] = {std::u16string(1, u'\xD800'), u"\uFFFD", u"?", u"\U00010000",
                                  std::u16string{u'\xD800', u'a', u'\xDC00'}};
  for (const auto& a : texts) {
    for (const auto& b : texts) {
      if (a != b) EXPECT_NE(Utf8(a), Utf8(b));
    }
  }
}

TEST(Utf8, KnowsWellFormedUtf8) {
  struct Case {
    const char* bytes;
    bool wellFormed;
  };
  const Case cases[] = {
      {"", true},
      {"plain", true},
      {"\xD0\xB0\xE6\x9D\x8E\xF0\x9F\x94\x92", true},
      {"\xEF\xBF\xBD", true},  // U+FFFD itself
      {"\xEF\xBB\xBF"
       "a",
       true},                       // U+FEFF
      {"M\xFCller", false},         // Windows-1252
      {"\xC0\x80", false},          // overlong
      {"\xE0\x80\xAF", false},      // overlong
      {"\xED\xA0\x80", false},      // a surrogate
      {"\xF4\x90\x80\x80", false},  // past U+10FFFF
      {"\xE6\x9D", false},          // cut short
      {"\x80", false},              // a continuation alone
      {"\xFF", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(IsUtf8(c.bytes), c.wellFormed);
  }
}

TEST(Utf8, IllFormedBytesReadAsReplacementCharacters) {
  EXPECT_EQ(Utf16("M\xFCller"), u"M\uFFFDller");
  EXPECT_EQ(Utf16("\xE6\x9D"), u"\uFFFD\uFFFD");
  EXPECT_EQ(Utf16("\xC0\x80z"), u"\uFFFD\uFFFDz");
}

TEST(Utf8, ConvertingASecretLeavesNoCopyInFreedMemory) {
  const std::string secret = "\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C, long enough";
  mv::testing::FreedBlockWatch watch(secret);
  {
    std::u16string wide = Utf16(secret);
    std::string back = Utf8(wide);
    EXPECT_EQ(back, secret);
    Wipe(back);
    wide.assign(wide.size(), u'\0');
  }
  EXPECT_EQ(watch.Holding(), 0u);
}

}  // namespace
}  // namespace mv::base
