// The one line every site verb that reads the controllers ends with: how
// many came to what.
#pragma once

#include <string>
#include <vector>

#include "tools/dimctl/site/run.h"
#include "tools/dimctl/site/site_file.h"

namespace dimctl {

struct StateCounts {
  size_t holds = 0, differs = 0, unread = 0;
};
StateCounts CountStates(const Site& site, const std::vector<ControllerRun>& runs);

// Of the controllers apply would write (settings or clock).
struct WriteCounts {
  size_t written = 0, refused = 0, failed = 0, notWritten = 0;
};

// "制御装置 6 台: 設定どおり 4 台、違いあり 1 台、接続できず 1 台"
std::string StatesLine(const StateCounts& counts, Lang lang);
// ... then "。書き込み済み 1 台、拒否 0 台、失敗 0 台、書き込まず 0 台".
std::string ApplyLine(const StateCounts& counts, const WriteCounts& writes, Lang lang);
std::string BackupLine(size_t backedUp, size_t failed, Lang lang);

}  // namespace dimctl
