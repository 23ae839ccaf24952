// site restore: what a backup folder (one that site backup or site apply
// made) holds for each controller of a site, as its site.json names the
// files.
#pragma once

#include <string>
#include <vector>

#include "settings/settings_file.h"
#include "tools/dimctl/site/site_file.h"

namespace dimctl {

struct BackupFile {
  enum class State {
    Loaded,
    NotInBackup,  // site.json names no such controller
    NotBackedUp,  // named, without a file: its backup failed there
    Unloadable,   // named with a file that would not load
  };
  State state = State::NotInBackup;
  std::string shown;      // the file as the messages name it
  SettingsImage image{};  // Loaded: its records, as the backup wrote them
  std::string why;        // Unloadable: why, in the run's language
};

// The folder's file for each of the site's controllers, by its name as
// site.json has it; "" when the folder can be used, else why not (site.json
// missing, not JSON, or naming none of them), in lang.
std::string ReadBackupFolder(const std::string& folder, const Site& site, Lang lang, std::vector<BackupFile>& files);

}  // namespace dimctl
