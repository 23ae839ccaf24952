// Field-level differences between two settings images, in words, as `dimctl
// diff` and the device verbs' verify print them.
#pragma once

#include <string>
#include <vector>

#include "settings/settings_file.h"
#include "tools/dimctl/labels.h"

namespace dimctl {

struct Difference {
  int record = 0;       // 0 external inputs, 1-5 schedule n
  int part = -1;        // step 0-9 or band 0-3 (as DomainFault), -1 the record
  std::string where;    // "スケジュール２ ステップ３"
  std::string field;    // "リング部調光値"
  std::string a, b;     // both values in words
};

// Every field whose bytes differ, in the window's order. Two values that read
// the same in words (a globe level under --model 0) carry their bytes too.
std::vector<Difference> Compare(const SettingsImage& a, const SettingsImage& b, const Labels& labels);

// One difference: "スケジュール２ ステップ３ リング部調光値: 50% -> 消灯".
std::string DifferenceLine(const Difference& d);
// Each of them on a line of its own.
std::string DifferenceText(const std::vector<Difference>& differences);

}  // namespace dimctl
