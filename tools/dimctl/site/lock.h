// One writing run on a site at a time (apply, backup): a lock on SITE.lock
// beside the site file, whose text names the holder (process id, host, start
// time). The reading verbs (check, status, plan, report) take none.
#pragma once

#include <string>

#include "tools/dimctl/files/labels.h"
#include "tools/dimctl/platform/file_lock.h"

namespace dimctl {

// "north.csv" -> "north.lock".
std::string LockPath(const std::string& sitePath);

// 0 with the site held by lock until it ends; else ExitUsage, with who holds
// it (or why it cannot be locked) on stderr after "dimctl site VERB: ".
int HoldSite(const std::string& sitePath, const char* verb, Lang lang, FileLock& lock);

}  // namespace dimctl
