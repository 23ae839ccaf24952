// The controllers a site verb's --only names, out of the whole site.
#pragma once

#include <string>
#include <vector>

#include "tools/dimctl/site/site_file.h"

namespace dimctl {

enum class OnlyFault { None, EmptyName, UnknownName };

struct OnlyChoice {
  OnlyFault fault = OnlyFault::None;
  std::string name;          // the name that is no controller's
  std::string nearest;       // the controller's name nearest to it, or ""
  std::vector<bool> chosen;  // a flag a controller, in the site's order
};

// NAME[,NAME...], each compared as the site's names are (without case, by
// NameKey), blanks around a name left out. A name may hold a comma: the
// longest run of pieces that is a controller's name is taken first.
OnlyChoice ChooseOnly(const std::string& list, const std::vector<SiteController>& controllers);

// The chosen controllers alone, in the site's order.
void KeepChosen(const OnlyChoice& choice, Site& site);

}  // namespace dimctl
