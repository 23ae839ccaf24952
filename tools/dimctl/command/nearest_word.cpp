#include "tools/dimctl/command/nearest_word.h"

#include <algorithm>

namespace dimctl {
namespace {

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The edits from a to b: a letter added, dropped, changed, or two
// neighbours swapped (raed -> read is one).
size_t Distance(const std::string& a, const std::string& b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i)
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

}  // namespace

std::string NearestWord(const std::string& word, const std::vector<std::string>& words) {
  // A long argument is no slip of a verb, and the table stays small.
  if (word.size() > 32) return "";
  const std::string typed = Lower(word);
  const size_t most = std::min<size_t>(2, typed.size() / 2);
  std::string nearest;
  size_t best = most + 1;
  for (const std::string& w : words) {
    const size_t d = Distance(typed, w);
    if (d < best) {
      best = d;
      nearest = w;
    }
  }
  return nearest;
}

std::string DidYouMean(const std::string& word, const std::vector<std::string>& words, Lang lang) {
  const std::string nearest = NearestWord(word, words);
  return nearest.empty() ? "" : texts::Fill(texts::DidYouMean.In(lang), {nearest});
}

}  // namespace dimctl
