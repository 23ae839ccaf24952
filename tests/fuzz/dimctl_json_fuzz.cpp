// dimctl's JSON import: any text through FromJson, then the checks the import
// makes (domain, rules) and the export back.
//
// Invariants: a text that is refused leaves the image as it was and says why;
// one that is taken and lies in every field's domain exports to a text that
// imports to the same 384 bytes; a domain fault and a rule failure each name
// a JSON path.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "settings/domain.h"
#include "settings/rules.h"
#include "settings/settings_file.h"
#include "tests/fuzz/fuzz_check.h"
#include "tools/dimctl/files/json_form.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  SettingsImage before;
  std::memset(&before, 0x5A, sizeof before);
  SettingsImage image = before;
  dimctl::JsonError error;
  if (!dimctl::FromJson(text, image, error, dimctl::Lang::Ja)) {
    FUZZ_CHECK(std::memcmp(&image, &before, sizeof image) == 0);
    FUZZ_CHECK(!error.message.empty());
    return 0;
  }
  if (const DomainFault fault = FindDomainFault(image); fault.Found()) {
    FUZZ_CHECK(!dimctl::FaultPath(fault).empty());
    return 0;
  }
  if (const SetRuleFailure failure = CheckSettings(image.inputs, image.schedules); failure.id != RuleId::None)
    FUZZ_CHECK(!dimctl::RulePath(image, failure).empty());

  SettingsImage again;
  SetUnset(again);
  FUZZ_CHECK(dimctl::FromJson(dimctl::ToJson(image), again, error, dimctl::Lang::Ja));
  FUZZ_CHECK(std::memcmp(&again, &image, sizeof image) == 0);
  return 0;
}
