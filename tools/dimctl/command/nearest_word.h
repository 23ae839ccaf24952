// The verb a mistyped word was meant to be: `dimctl raed` suggests read.
#pragma once

#include <string>
#include <vector>

#include "tools/dimctl/command/texts.h"

namespace dimctl {

// The first of `words` nearest to `word`, ignoring ASCII case, when it is a
// slip away: at most two characters (of UTF-8 text) added, dropped, changed
// or swapped, and at most half of the word. "" when none is.
std::string NearestWord(const std::string& word, const std::vector<std::string>& words);

// texts::DidYouMean filled with the nearest word, or "" when none is near.
std::string DidYouMean(const std::string& word, const std::vector<std::string>& words, Lang lang);

}  // namespace dimctl
