#include "tools/dimctl/files/diff.h"

#include <cstdio>
#include <nlohmann/json.hpp>

namespace dimctl {

namespace {

std::string RawText(const std::vector<uint8_t>& raw) {
  std::string text;
  for (uint8_t b : raw) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%s%02X", text.empty() ? "0x" : " ", b);
    text += hex;
  }
  return text;
}

bool BytesFrom(const nlohmann::json& side, std::vector<uint8_t>& out) {
  if (!side.contains("raw") || !side["raw"].is_array()) return false;
  for (const auto& b : side["raw"]) {
    if (!b.is_number_unsigned() || b.get<unsigned>() > 0xFF) return false;
    out.push_back(static_cast<uint8_t>(b.get<unsigned>()));
  }
  return true;
}

}  // namespace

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
    Difference d{x.record, x.part, x.where, x.field, x.value, y.value, x.value, y.value, x.raw, y.raw};
    if (d.a == d.b) {
      d.a += " (" + RawText(x.raw) + ")";
      d.b += " (" + RawText(y.raw) + ")";
    }
    out.push_back(std::move(d));
  }
  return out;
}

std::string DifferenceLine(const Difference& d) { return d.where + " " + d.field + ": " + d.a + " -> " + d.b; }

std::string SidesText(const std::string& a, const std::string& b) { return "--- " + a + "\n+++ " + b + "\n"; }

nlohmann::json DifferenceJson(const Difference& d, const char* sideA, const char* sideB) {
  using nlohmann::json;
  // The part is a step in a schedule and a band in the external inputs.
  const bool schedule = d.record >= 1;
  json j = {{"record", d.record},
            {"schedule", schedule ? json(d.record) : json(nullptr)},
            {"step", schedule && d.part >= 0 ? json(d.part + 1) : json(nullptr)},
            {"band", !schedule && d.part >= 0 ? json(d.part + 1) : json(nullptr)},
            {"where", d.where},
            {"field", d.field}};
  j[sideA] = {{"value", d.wordsA}, {"raw", d.rawA}};
  j[sideB] = {{"value", d.wordsB}, {"raw", d.rawB}};
  return j;
}

bool DifferenceFromJson(const nlohmann::json& j, const char* sideA, const char* sideB, Difference& d) {
  if (!j.is_object() || !j.contains(sideA) || !j.contains(sideB) || !j[sideA].is_object() || !j[sideB].is_object())
    return false;
  Difference out;
  out.record = j.value("record", 0);
  const auto part = [&](const char* key) { return j.contains(key) && j[key].is_number() ? j[key].get<int>() - 1 : -1; };
  out.part = out.record >= 1 ? part("step") : part("band");
  out.where = j.value("where", "");
  out.field = j.value("field", "");
  out.wordsA = j[sideA].value("value", "");
  out.wordsB = j[sideB].value("value", "");
  if (!BytesFrom(j[sideA], out.rawA) || !BytesFrom(j[sideB], out.rawB)) return false;
  out.a = out.wordsA;
  out.b = out.wordsB;
  if (out.a == out.b) {
    out.a += " (" + RawText(out.rawA) + ")";
    out.b += " (" + RawText(out.rawB) + ")";
  }
  d = std::move(out);
  return true;
}

std::string DifferenceText(const std::vector<Difference>& differences) {
  std::string text;
  for (const Difference& d : differences) text += DifferenceLine(d) + "\n";
  return text;
}

}  // namespace dimctl
