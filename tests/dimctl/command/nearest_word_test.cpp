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

}  // namespace
}  // namespace dimctl
