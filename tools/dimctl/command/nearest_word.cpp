#include "tools/dimctl/command/nearest_word.h"

#include <algorithm>

namespace dimctl {
namespace {

// The characters of UTF-8 text, ASCII letters in lower case: a Japanese
// word's slip is a character, not the three bytes of one. A byte that
// starts no character stands for itself.
std::vector<char32_t> Characters(const std::string& text) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const size_t more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    char32_t cp = more ? c & (0x3F >> more) : c;
    size_t k = 1;
    for (; k <= more && i + k < text.size() && (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80; ++k)
      cp = cp << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    if (k <= more) {
      cp = c | 0x110000;  // cut short: the lead byte alone, apart from every character
      k = 1;
    }
    out.push_back(cp >= 'A' && cp <= 'Z' ? cp - 'A' + 'a' : cp);
    i += k;
  }
  return out;
}

// The edits from a to b: a letter added, dropped, changed, or two
// neighbours swapped (raed -> read is one).
size_t Distance(const std::vector<char32_t>& a, const std::vector<char32_t>& b) {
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
  const std::vector<char32_t> typed = Characters(word);
  const size_t most = std::min<size_t>(2, typed.size() / 2);
  std::string nearest;
  size_t best = most + 1;
  for (const std::string& w : words) {
    const size_t d = Distance(typed, Characters(w));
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
