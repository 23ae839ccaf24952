// Field-level differences between two settings images, in words, as `dimctl
// diff` and the device verbs' verify print them.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "settings/settings_file.h"
#include "tools/dimctl/files/labels.h"

namespace dimctl {

struct Difference {
  int record = 0;       // 0 external inputs, 1-5 schedule n
  int part = -1;        // step 0-9 or band 0-3 (as DomainFault), -1 the record
  std::string where;    // "スケジュール２ ステップ３"
  std::string field;    // "リング部調光値"
  std::string a, b;     // both values in words (with their bytes when the words agree)
  std::string wordsA, wordsB;       // the words alone
  std::vector<uint8_t> rawA, rawB;  // the bytes the field stands for
};

// Every field whose bytes differ, in the window's order. Two values that read
// the same in words (a globe level under --model 0) carry their bytes too.
std::vector<Difference> Compare(const SettingsImage& a, const SettingsImage& b, const Labels& labels);

// One difference: "スケジュール２ ステップ３ リング部調光値: 50% -> 消灯".
std::string DifferenceLine(const Difference& d);
// Each of them on a line of its own.
std::string DifferenceText(const std::vector<Difference>& differences);
// The two headers that say which side is which, as diff -u names them:
// "--- A\n+++ B\n".
std::string SidesText(const std::string& a, const std::string& b);

// One difference as JSON (docs/dimctl-json.md): where it is, the field, and
// each side's value in words and bytes under the side's name ("a"/"b" for
// diff, "file"/"device" for verify). And back, for a many-port run.
nlohmann::json DifferenceJson(const Difference& d, const char* sideA, const char* sideB);
bool DifferenceFromJson(const nlohmann::json& j, const char* sideA, const char* sideB, Difference& d);

}  // namespace dimctl
