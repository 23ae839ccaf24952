/*
 * Pairs the items that Describe gives for two settings images, keeps the pairs whose bytes differ,
 * and decides for each what kind of difference it is. Word then makes the printed label and
 * values, so it runs last, once name, kind, words and bytes are set. The results go out as text
 * lines or as JSON. The JSON carries the words and bytes instead of the printed values, so reading
 * it back can run Word again in another language.
 */
#include "tools/dimctl/files/diff.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "tools/dimctl/files/texts.h"

namespace dimctl {

namespace {

// The prefix goes on the first byte only: 0A and FF give "0x0A FF". No bytes give an empty string.
std::string RawText(const std::vector<uint8_t>& raw) {
  std::string text;
  for (uint8_t b : raw) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%s%02X", text.empty() ? "0x" : " ", b);
    text += hex;
  }
  return text;
}

// Appends to out as it goes, so a false return can leave some bytes behind; the caller reads into
// a Difference it then throws away.
bool BytesFrom(const nlohmann::json& side, std::vector<uint8_t>& out) {
  if (!side.contains("raw") || !side["raw"].is_array()) return false;
  for (const auto& b : side["raw"]) {
    if (!b.is_number_unsigned() || b.get<unsigned>() > 0xFF) return false;
    out.push_back(static_cast<uint8_t>(b.get<unsigned>()));
  }
  return true;
}

// The kinds by their JSON names.
constexpr std::pair<FieldKind, const char*> KindNames[] = {
    {FieldKind::Setting, "setting"},   {FieldKind::NotOnModel, "notOnModel"},     {FieldKind::Internal, "internal"},
    {FieldKind::PartOff, "partOff"},   {FieldKind::SameOnScreen, "sameOnScreen"},
};

// The printed label and values from the name, the kind, the words and the
// bytes. A value that no list shows is its bytes; words that read the same
// on both sides carry their bytes too.
void Word(Difference& d, Lang lang) {
  d.field = FieldLabel(d.name, d.kind, lang);
  if (d.kind == FieldKind::NotOnModel || d.kind == FieldKind::Internal) {
    d.a = RawText(d.rawA);
    d.b = RawText(d.rawB);
    return;
  }
  d.a = d.wordsA;
  d.b = d.wordsB;
  // Without the bytes the line would show the same text on both sides: "50%" from 0x32 and "50%"
  // from 0x33 become "50% (0x32)" and "50% (0x33)".
  if (d.a == d.b) {
    d.a += " (" + RawText(d.rawA) + ")";
    d.b += " (" + RawText(d.rawB) + ")";
  }
}

}  // namespace

std::vector<Difference> Compare(const SettingsImage& a, const SettingsImage& b, const Labels& labels) {
  // Items are paired by index alone, so this counts on Describe listing the same fields in the
  // same order for both images.
  const std::vector<Item> left = Describe(a, labels);
  const std::vector<Item> right = Describe(b, labels);
  std::vector<Difference> out;
  for (size_t i = 0; i < left.size() && i < right.size(); ++i) {
    const Item& x = left[i];
    const Item& y = right[i];
    if (x.raw == y.raw) continue;
    // A marker that only follows its step being switched on or off.
    if (x.usual && y.usual) continue;
    Difference d;
    d.record = x.record;
    d.part = x.part;
    d.where = x.where;
    d.name = x.field;
    d.wordsA = x.value;
    d.wordsB = y.value;
    d.rawA = x.raw;
    d.rawB = y.raw;
    // Place, name and kind come from the left item; only the words and bytes are taken from both.
    d.kind = x.kind;
    // A field shown on either side stays a Setting. This test goes before the next one, so a field
    // shown on neither side is PartOff even when its words agree.
    if (d.kind == FieldKind::Setting && !x.shown && !y.shown) d.kind = FieldKind::PartOff;
    if (d.kind == FieldKind::Setting && x.value == y.value) d.kind = FieldKind::SameOnScreen;
    // Has to follow the two kind changes above, since the label and the choice between words and
    // bytes depend on the kind.
    Word(d, labels.lang);
    out.push_back(std::move(d));
  }
  // What the engineer sets first; the rest after it, each part in order.
  std::stable_partition(out.begin(), out.end(), [](const Difference& d) { return d.OnScreen(); });
  return out;
}

size_t NotOnScreen(const std::vector<Difference>& differences) {
  return static_cast<size_t>(std::count_if(differences.begin(), differences.end(),
                                           [](const Difference& d) { return !d.OnScreen(); }));
}

std::string NotOnScreenNote(const std::vector<Difference>& differences, Lang lang) {
  const size_t n = NotOnScreen(differences);
  return n ? texts::Fill(texts::NotOnScreenCount.In(lang), {std::to_string(n)}) : "";
}

std::string DifferenceLine(const Difference& d) { return d.where + " " + d.field + ": " + d.a + " -> " + d.b; }

nlohmann::json DifferenceJson(const Difference& d, const char* sideA, const char* sideB) {
  using nlohmann::json;
  // The part is a step in a schedule and a band in the external inputs.
  const bool schedule = d.record >= 1;
  // Stays "setting" for a kind that has no row in KindNames; reading falls back to the same kind.
  const char* kind = "setting";
  for (const auto& [k, name] : KindNames)
    if (k == d.kind) kind = name;
  // Parts count from 0 here and from 1 in the JSON: record 2, part 2 is schedule 2, step 3, while
  // record 0, part 2 is band 3 with schedule and step null. Part -1 leaves both step and band
  // null.
  json j = {{"record", d.record},
            {"schedule", schedule ? json(d.record) : json(nullptr)},
            {"step", schedule && d.part >= 0 ? json(d.part + 1) : json(nullptr)},
            {"band", !schedule && d.part >= 0 ? json(d.part + 1) : json(nullptr)},
            {"where", d.where},
            {"field", d.name},
            {"kind", kind},
            {"onScreen", d.OnScreen()}};
  j[sideA] = {{"value", d.wordsA}, {"raw", d.rawA}};
  j[sideB] = {{"value", d.wordsB}, {"raw", d.rawB}};
  return j;
}

bool DifferenceFromJson(const nlohmann::json& j, const char* sideA, const char* sideB, Lang lang, Difference& d) {
  if (!j.is_object() || !j.contains(sideA) || !j.contains(sideB) || !j[sideA].is_object() || !j[sideB].is_object())
    return false;
  // Filled apart from d, so a refused object leaves the caller's value as it was.
  Difference out;
  out.record = j.value("record", 0);
  // Undoes the +1 of DifferenceJson: step 3 becomes part 2, and null or a missing key becomes -1,
  // the record itself.
  const auto part = [&](const char* key) { return j.contains(key) && j[key].is_number() ? j[key].get<int>() - 1 : -1; };
  out.part = out.record >= 1 ? part("step") : part("band");
  out.where = j.value("where", "");
  out.name = j.value("field", "");
  const std::string kind = j.contains("kind") && j["kind"].is_string() ? j["kind"].get<std::string>() : "setting";
  for (const auto& [k, name] : KindNames)
    if (kind == name) out.kind = k;
  out.wordsA = j[sideA].value("value", "");
  out.wordsB = j[sideB].value("value", "");
  if (!BytesFrom(j[sideA], out.rawA) || !BytesFrom(j[sideB], out.rawB)) return false;
  // Only the label and the printed values are made anew in lang; where, name and the words stay as
  // the JSON had them.
  Word(out, lang);
  d = std::move(out);
  return true;
}

std::string DifferenceText(const std::vector<Difference>& differences) {
  std::string text;
  for (const Difference& d : differences) text += DifferenceLine(d) + "\n";
  return text;
}

}  // namespace dimctl
