// The INI reader: any text as the file, looked up for the tool's key.
//
// Invariants: the answer is the fallback or a piece of one line of the text;
// the lookup gives the same answer whatever case the names are asked in.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/ini_reader.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  constexpr std::string_view Fallback = "<none>";
  const std::string value = FindIniValue(text, "SYSINF", "TIMESECDISP", Fallback);
  if (value != Fallback) {
    FUZZ_CHECK(value.size() <= text.size());
    FUZZ_CHECK(text.find(value) != std::string_view::npos);
    FUZZ_CHECK(value.find('\n') == std::string::npos);
  }
  FUZZ_CHECK(FindIniValue(text, "sysinf", "TimeSecDisp", Fallback) == value);
  // Any section and key the text itself names.
  if (size > 2) {
    const std::string_view section = text.substr(0, size / 2);
    const std::string_view key = text.substr(size / 2);
    const std::string other = FindIniValue(text, section, key, Fallback);
    if (other != Fallback) FUZZ_CHECK(other.size() <= text.size());
  }
  return 0;
}
