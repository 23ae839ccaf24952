/*
 * Matches the controllers of a site with the entries of a backup folder's site.json, by name, and
 * loads the settings file each entry points to. Failures come at two levels. A site.json that
 * cannot be used ends the call with a message, while trouble with one controller is kept in its
 * own BackupFile and the rest go on. The caller must therefore check each state even when the
 * returned text is empty.
 */
#include "tools/dimctl/site/restore.h"

#include <map>
#include <nlohmann/json.hpp>

#include "tools/dimctl/files/file_reasons.h"
#include "tools/dimctl/platform/console.h"
#include "tools/dimctl/platform/path_names.h"
#include "tools/dimctl/platform/path_text.h"
#include "tools/dimctl/platform/text_file.h"
#include "tools/dimctl/site/texts.h"

namespace dimctl {

std::string ReadBackupFolder(const std::string& folder, const Site& site, Lang lang, std::vector<BackupFile>& files) {
  using nlohmann::json;
  const std::string path = JoinPath(folder, "site.json");
  const std::string shown = ArgText(path);
  std::string text;
  // A file too large to read is reported as not being a usable site.json, without looking for a
  // reason in the system.
  switch (ReadTextFile(path, text)) {
    case TextFileError::None: break;
    case TextFileError::TooLarge: return texts::Fill(texts::SiteJsonNotJson.In(lang), {shown});
    default: return texts::Fill(texts::SiteJsonUnreadable.In(lang), {shown, OpenFailureReason(path, lang)});
  }
  // With exceptions off, malformed text gives a discarded value, which the next line tests.
  const json j = json::parse(text, nullptr, false);
  if (j.is_discarded()) return texts::Fill(texts::SiteJsonNotJson.In(lang), {shown});
  // A controller is its name; an entry without one (edited by hand) names nothing.
  std::map<std::string, const json*> named;
  // The map points into j, so j must stay alive and unchanged while named is used. When a name
  // occurs twice, emplace keeps the first entry.
  if (j.is_object() && j.contains("controllers") && j["controllers"].is_array())
    for (const json& c : j["controllers"])
      if (c.is_object() && c.contains("name") && c["name"].is_string()) named.emplace(c["name"].get<std::string>(), &c);

  // One slot per controller, in the site's order. Old contents are replaced, so a slot the loop
  // skips reads NotInBackup.
  files.assign(site.controllers.size(), {});
  bool any = false;
  for (size_t i = 0; i < site.controllers.size(); ++i) {
    BackupFile& f = files[i];
    const auto at = named.find(site.controllers[i].name);
    if (at == named.end()) continue;
    // Being named is enough: a folder whose entries all lack a file is still usable, and each slot
    // says why nothing was loaded.
    any = true;
    const json& entry = *at->second;
    // null where the backup of it failed.
    if (!entry.contains("file") || !entry["file"].is_string()) {
      f.state = BackupFile::State::NotBackedUp;
      continue;
    }
    const std::string name = entry["file"].get<std::string>();
    // Set before the name is checked, so that a message about a refused name can still show it.
    f.shown = JoinPath(ArgText(folder), name);
    std::string file;
    if (!PathText(name, file)) {
      f.state = BackupFile::State::Unloadable;
      f.why = texts::NotAFileName.In(lang);
      continue;
    }
    const std::string filePath = JoinPath(folder, file);
    const FileResult loaded = ReadSettingsFile(filePath, f.image);
    f.state = loaded.Ok() ? BackupFile::State::Loaded : BackupFile::State::Unloadable;
    if (!loaded.Ok()) f.why = LoadFailureText(filePath, loaded, lang);
  }
  return any ? "" : texts::Fill(texts::SiteJsonNoController.In(lang), {shown});
}

}  // namespace dimctl
