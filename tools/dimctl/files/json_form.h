// The settings as JSON a person can read and edit: periods "MM-DD", times
// "hh:mm", levels in percent or "off"/"linked"/"none", colour slots 1 and 2,
// null or "--" for what is unset, and whatever else keeps the six records
// exact (the step markers and the device's bytes, written only when they do
// not hold their usual value; a part that is off but holds bytes behind its
// first one, byte for byte).
// docs/settings-json.md describes the format.
#pragma once

#include <string>

#include "settings/domain.h"
#include "settings/rules.h"
#include "settings/settings_file.h"
#include "tools/dimctl/command/texts.h"

namespace dimctl {

constexpr const char* JsonFormatName = "dimctl-settings/1";

std::string ToJson(const SettingsImage& image);

// Where and why a JSON text does not make a settings image.
struct JsonError {
  std::string path;     // "schedules[1].steps[0].ring"; empty for the text as a whole
  std::string message;
};

// Parses the text into image (which is replaced only on success). Checks the
// form and the types, whose faults it words in lang; the domain of the values
// is FindDomainFault's.
bool FromJson(const std::string& text, SettingsImage& image, JsonError& error, Lang lang);

// The JSON path of a field outside its domain, and of the value that breaks a
// rule (the first such value in the record the rule was met in).
std::string FaultPath(const DomainFault& fault);
std::string RulePath(const SettingsImage& image, const SetRuleFailure& failure);

}  // namespace dimctl
