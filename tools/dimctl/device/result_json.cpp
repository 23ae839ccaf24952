#include "tools/dimctl/device/result_json.h"

#include <cstdio>
#include <nlohmann/json.hpp>

namespace dimctl {
namespace {

using nlohmann::json;

json ClockJson(const SystemTime& t) {
  return {{"text", ClockText(t, true)}, {"year", t.wYear},     {"month", t.wMonth}, {"day", t.wDay},
          {"hour", t.wHour},            {"minute", t.wMinute}, {"second", t.wSecond}};
}

json CorrectionJson(uint8_t code) {
  char hex[4];
  std::snprintf(hex, sizeof hex, "%02X", code);
  int seconds = 0;
  return {{"code", code},
          {"hex", hex},
          {"seconds", CorrectionSeconds(code, seconds) ? json(seconds) : json(nullptr)},
          {"text", CorrectionText(code)}};
}

template <typename T>
bool Number(const json& j, const char* key, T& out, unsigned max) {
  if (!j.contains(key) || !j[key].is_number_unsigned() || j[key].get<unsigned>() > max) return false;
  out = static_cast<T>(j[key].get<unsigned>());
  return true;
}

}  // namespace

json ResultJson(const Job& job, const JobResult& r) {
  const bool hasFile = job.verb == "read" || job.verb == "write" || job.verb == "verify";
  json differences = json::array();
  for (const Difference& d : r.differences) differences.push_back(DifferenceJson(d, DeviceSide, FileSide));
  json numbers = nullptr;
  if (!r.version.empty())
    numbers = {r.versionNumbers[0], r.versionNumbers[1], r.versionNumbers[2], r.versionNumbers[3]};
  return {{"port", job.port},
          {"status", r.status},
          {"result", r.result},
          {"message", r.message},
          {"seconds", r.seconds},
          {"version", r.version},
          {"versionNumbers", numbers},
          {"file", hasFile && !job.file.empty() ? json(job.file) : json(nullptr)},
          {"set", job.verb == "clock" || job.verb == "correction" ? json(!job.set.empty()) : json(nullptr)},
          {"clock", r.hasClock ? ClockJson(r.clock) : json(nullptr)},
          {"correction", r.hasCorrection ? CorrectionJson(r.correction) : json(nullptr)},
          {"differences", differences}};
}

bool ResultFromJson(const std::string& text, JobResult& r, Lang lang) {
  const json j = json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return false;
  r.version = j.value("version", "");
  r.result = j.value("result", "");
  r.status = j.value("status", 3);
  r.message = j.value("message", "");
  r.seconds = j.value("seconds", 0.0);
  r.output = j.value("output", "");  // a site child's readings; the device verbs send none
  if (j.contains("versionNumbers") && j["versionNumbers"].is_array() && j["versionNumbers"].size() == 4)
    for (int i = 0; i < 4; ++i)
      if (j["versionNumbers"][i].is_number_unsigned()) r.versionNumbers[i] = j["versionNumbers"][i].get<uint8_t>();
  if (j.contains("clock") && j["clock"].is_object()) {
    const json& c = j["clock"];
    r.hasClock = Number(c, "year", r.clock.wYear, 9999) && Number(c, "month", r.clock.wMonth, 12) &&
                 Number(c, "day", r.clock.wDay, 31) && Number(c, "hour", r.clock.wHour, 23) &&
                 Number(c, "minute", r.clock.wMinute, 59) && Number(c, "second", r.clock.wSecond, 59);
  }
  if (j.contains("correction") && j["correction"].is_object())
    r.hasCorrection = Number(j["correction"], "code", r.correction, 0xFF);
  if (j.contains("differences") && j["differences"].is_array()) {
    for (const auto& d : j["differences"]) {
      Difference difference;
      if (DifferenceFromJson(d, DeviceSide, FileSide, lang, difference)) r.differences.push_back(std::move(difference));
    }
  }
  return true;
}

}  // namespace dimctl
