/*
 * Compares two settings images by the items Describe makes of them and words each difference as
 * one line of text. Compare builds the list, which DifferenceText prints through DifferenceLine.
 */
#include "tools/dimctl/diff.h"

#include <cstdio>

namespace dimctl {

namespace {

// The bytes 0A and FF give "0x0A FF"; no bytes give an empty string.
std::string RawText(const std::vector<uint8_t>& raw) {
  std::string text;
  for (uint8_t b : raw) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%s%02X", text.empty() ? "0x" : " ", b);
    text += hex;
  }
  return text;
}

}  // namespace

// Items are paired by index, so both lists must come in the same order; extras in the longer one
// are ignored.
std::vector<Difference> Compare(const SettingsImage& a, const SettingsImage& b, const Labels& labels) {
  const std::vector<Item> left = Describe(a, labels);
  const std::vector<Item> right = Describe(b, labels);
  std::vector<Difference> out;
  for (size_t i = 0; i < left.size() && i < right.size(); ++i) {
    const Item& x = left[i];
    const Item& y = right[i];
    if (x.raw == y.raw) continue;
    // A marker that only follows its step being switched on or off.
    if (x.usual && y.usual) continue;
    Difference d{x.record, x.part, x.where, x.field, x.value, y.value};
    // Different bytes can read the same in words; the raw bytes then tell them apart.
    if (d.a == d.b) {
      d.a += " (" + RawText(x.raw) + ")";
      d.b += " (" + RawText(y.raw) + ")";
    }
    out.push_back(std::move(d));
  }
  return out;
}

std::string DifferenceLine(const Difference& d) { return d.where + " " + d.field + ": " + d.a + " -> " + d.b; }

std::string DifferenceText(const std::vector<Difference>& differences) {
  std::string text;
  for (const Difference& d : differences) text += DifferenceLine(d) + "\n";
  return text;
}

}  // namespace dimctl
