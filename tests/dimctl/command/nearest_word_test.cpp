// The verb a mistyped word is taken for: a slip of one or two letters, in
// any ASCII case, never a word that shares little with any verb.
#include "tools/dimctl/command/nearest_word.h"

#include <gtest/gtest.h>

namespace dimctl {
namespace {

TEST(NearestWord, ASlipOfAtMostTwoLettersAndHalfTheWord) {
  const std::vector<std::string> verbs = {"show", "diff", "export", "import", "report", "read", "write",
                                          "verify", "clock", "correction", "version", "site"};
  const struct {
    const char* typed;
    const char* nearest;
  } cases[] = {
      {"raed", "read"},          // two letters swapped
      {"red", "read"},           // one left out
      {"reaad", "read"},         // one too many
      {"verfy", "verify"},
      {"vresoin", "version"},    // two swaps
      {"corection", "correction"},
      {"READ", "read"},          // case
      {"Sit", "site"},
      {"shwo", "show"},
      {"rite", "write"},         // write and site are both one off: the first in the table
      {"repotr", "report"},
      {"exprot", "export"},
      {"xyzzy", ""},
      {"verifyyyy", ""},         // three off
      {"rd", ""},                // two off, but the whole of half the word
      {"a", ""},
      {"", ""},
      {"--jobs", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(NearestWord(c.typed, verbs), c.nearest) << c.typed;
  EXPECT_EQ(NearestWord("rd", {"read"}), "");
  EXPECT_EQ(NearestWord(std::string(10000, 'r'), verbs), "");
}

// A slip in Japanese is a character, not the bytes of one in UTF-8.
TEST(NearestWord, CountsCharactersNotBytes) {
  const std::vector<std::string> headings = {"名前", "ポート", "機種", "光色", "設定ファイル", "備考"};
  const struct {
    const char* typed;
    const char* nearest;
  } cases[] = {
      {"名称", "名前"},
      {"ボート", "ポート"},
      {"ポト", "ポート"},
      {"設定ファイヤ", "設定ファイル"},
      {"光", ""},        // one character: half the word is none
      {"色温度", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(NearestWord(c.typed, headings), c.nearest) << c.typed;
}

}  // namespace
}  // namespace dimctl
