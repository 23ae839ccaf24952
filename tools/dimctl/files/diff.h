// Field-level differences between two settings images, in words, as `dimctl
// diff`, the device verbs' verify and the site's plan print them.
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
  std::string name;     // the field's own label: "リング部調光値", "ステップの印"
  std::string field;    // as printed, with what it is: "グローブ部調光値（この機種にはありません）"
  std::string a, b;     // both values as printed: in words, or the bytes of a value no list shows
  std::string wordsA, wordsB;       // the words alone
  std::vector<uint8_t> rawA, rawB;  // the bytes the field stands for
  FieldKind kind = FieldKind::Setting;
  bool OnScreen() const { return kind == FieldKind::Setting; }
};

// Every field whose bytes differ: the ones the window shows, in its order,
// then the ones it does not (fields the model has no use for, internal
// values, parts that are off, bytes shown in the same words), in its order.
std::vector<Difference> Compare(const SettingsImage& a, const SettingsImage& b, const Labels& labels);
// How many of them the window does not show.
size_t NotOnScreen(const std::vector<Difference>& differences);
// " (2 of them not shown on screen)", "（うち画面に表示されない値 2 個）"; "" for none.
std::string NotOnScreenNote(const std::vector<Difference>& differences, Lang lang);

// One difference: "スケジュール２ ステップ３ リング部調光値: 50% -> 消灯".
std::string DifferenceLine(const Difference& d);
// Each of them on a line of its own.
std::string DifferenceText(const std::vector<Difference>& differences);

// One difference as JSON (docs/dimctl-json.md): where it is, the field, what
// it is, and each side's value in words and bytes under the side's name
// ("a"/"b" for diff, "device"/"file" for verify). And back, for a many-port
// run, worded in lang.
nlohmann::json DifferenceJson(const Difference& d, const char* sideA, const char* sideB);
bool DifferenceFromJson(const nlohmann::json& j, const char* sideA, const char* sideB, Lang lang, Difference& d);

}  // namespace dimctl
