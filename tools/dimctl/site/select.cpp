/*
 * Turns a comma-separated list into one flag per controller, then drops the controllers left
 * unflagged. The list is split at every comma and neighbouring pieces are rejoined until they
 * match a name by its NameKey. The first piece that starts no match ends the search with a fault.
 */
#include "tools/dimctl/site/select.h"

#include "tools/dimctl/command/nearest_word.h"
#include "tools/dimctl/site/site_name.h"

namespace dimctl {
namespace {

std::string Trimmed(const std::string& text) {
  const size_t start = text.find_first_not_of(" \t");
  if (start == std::string::npos) return "";
  return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

std::vector<std::string> Pieces(const std::string& list) {
  std::vector<std::string> pieces;
  for (size_t start = 0;;) {
    const size_t comma = list.find(',', start);
    // Empty pieces are kept: "a,,b" gives three and an empty list gives one, which is how
    // ChooseOnly comes to report EmptyName.
    pieces.push_back(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return pieces;
    start = comma + 1;
  }
}

}  // namespace

OnlyChoice ChooseOnly(const std::string& list, const std::vector<SiteController>& controllers) {
  OnlyChoice choice;
  choice.chosen.assign(controllers.size(), false);
  std::vector<std::string> keys;
  for (const SiteController& c : controllers) keys.push_back(NameKey(c.name));
  auto find = [&](const std::string& name) {
    const std::string key = NameKey(name);
    for (size_t i = 0; i < keys.size(); ++i)
      if (keys[i] == key) return i;
    return keys.size();
  };
  const std::vector<std::string> pieces = Pieces(list);
  for (size_t i = 0; i < pieces.size();) {
    size_t taken = 0, found = keys.size();
    std::string joined;
    // Goes on past a match so that the longest wins: with controllers "A" and "A,B", the list
    // "A,B" sets taken to 1, then to 2.
    for (size_t j = i; j < pieces.size(); ++j) {
      joined += (j > i ? "," : "") + pieces[j];
      const std::string name = Trimmed(joined);
      if (name.empty()) continue;
      if (const size_t at = find(name); at < keys.size()) {
        found = at;
        taken = j - i + 1;
      }
    }
    if (taken) {
      choice.chosen[found] = true;
      i += taken;
      continue;
    }
    choice.name = Trimmed(pieces[i]);
    if (choice.name.empty()) {
      choice.fault = OnlyFault::EmptyName;
      return choice;
    }
    choice.fault = OnlyFault::UnknownName;
    const std::string near = NearestWord(NameKey(choice.name), keys);
    // near is a folded key; its index leads back to the name as the site spells it.
    for (size_t k = 0; k < keys.size() && !near.empty(); ++k)
      if (keys[k] == near) {
        choice.nearest = controllers[k].name;
        break;
      }
    return choice;
  }
  return choice;
}

void KeepChosen(const OnlyChoice& choice, Site& site) {
  std::vector<SiteController> kept;
  // Flags go by position, so site.controllers must still be the list ChooseOnly was given, in the
  // same order.
  for (size_t i = 0; i < site.controllers.size(); ++i)
    if (choice.chosen[i]) kept.push_back(site.controllers[i]);
  site.controllers = std::move(kept);
}

}  // namespace dimctl
