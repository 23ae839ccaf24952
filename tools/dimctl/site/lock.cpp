/*
 * Takes the lock that keeps two writing runs off one site, and explains on stderr when it can't.
 * HoldSite offers a JSON note about this process to the lock; if another run holds it, the text
 * that comes back is read as that run's note.
 */
#include "tools/dimctl/site/lock.h"

#include <nlohmann/json.hpp>

#include "tools/dimctl/platform/console.h"
#include "tools/dimctl/site/child.h"
#include "tools/dimctl/site/run.h"
#include "tools/dimctl/site/texts.h"

namespace dimctl {

std::string LockPath(const std::string& sitePath) { return BesideSite(sitePath, ".lock"); }

int HoldSite(const std::string& sitePath, const char* verb, Lang lang, FileLock& lock) {
  const std::string path = LockPath(sitePath);
  // The replace handler matters for a host name that is not valid UTF-8: dump would otherwise
  // throw.
  const std::string note =
      nlohmann::json{{"pid", ProcessId()}, {"host", HostName()}, {"started", IsoNow()}, {"verb", verb}}.dump(
          -1, ' ', false, nlohmann::json::error_handler_t::replace) +
      "\n";
  std::string text;
  const FileLock::Result taken = lock.Take(path, note, text);
  if (taken == FileLock::Result::Taken) return 0;
  const std::string said = std::string("dimctl site ") + verb + ": ";
  if (taken == FileLock::Result::Failed) {
    Err(said + texts::Fill(texts::SiteNotLocked.In(lang), {ArgText(path), text}) + "\n");
    return ExitUsage;
  }
  // A holder that has only just taken it may not have written its note yet.
  const nlohmann::json holder = nlohmann::json::parse(text, nullptr, false);
  // Each key is checked for its type before it is read, since get throws on a mismatch. A missing
  // host or started becomes null, fails is_string and leads to the message without a holder.
  if (holder.is_object() && holder.contains("pid") && holder["pid"].is_number_integer() &&
      holder.value("host", nlohmann::json()).is_string() && holder.value("started", nlohmann::json()).is_string())
    Err(said + texts::Fill(texts::SiteHeld.In(lang), {ArgText(sitePath), std::to_string(holder["pid"].get<long long>()),
                                                      holder["host"].get<std::string>(),
                                                      holder["started"].get<std::string>()}) +
        "\n");
  else
    Err(said + texts::Fill(texts::SiteHeldUnknown.In(lang), {ArgText(sitePath)}) + "\n");
  return ExitUsage;
}

}  // namespace dimctl
