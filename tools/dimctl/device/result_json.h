// A device verb's result as JSON (docs/dimctl-json.md): the entry of one port
// in `--json` output, which is also what a many-port run's child reports to
// its parent. Every key is there for every verb; what a verb has no value
// for is null.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "tools/dimctl/device/job.h"

namespace dimctl {

// Which side of a verify is which, in its differences (the text prints the
// device's value first, then the file's).
constexpr const char* FileSide = "file";
constexpr const char* DeviceSide = "device";

nlohmann::json ResultJson(const Job& job, const JobResult& r);
// false when the text is no result entry; the differences worded in lang.
bool ResultFromJson(const std::string& text, JobResult& r, Lang lang);

}  // namespace dimctl
