// --only: which controllers a list of names chooses.
#include <gtest/gtest.h>

#include "tools/dimctl/site/select.h"

namespace {

using dimctl::OnlyFault;

TEST(SiteOnly, NamesAreComparedWithoutCaseAndMayHoldACommaButNeverEmpty) {
  std::vector<dimctl::SiteController> site;
  for (const char* name : {"North", "Park", "Park, East", "CAFÉ", "南広場"}) {
    site.emplace_back();
    site.back().name = name;
  }
  const struct {
    const char* list;
    OnlyFault fault;
    std::vector<bool> chosen;
    const char* name;     // the name refused
    const char* nearest;  // and the name offered for it
  } cases[] = {
      {"north", OnlyFault::None, {1, 0, 0, 0, 0}, "", ""},
      {"南広場,NORTH", OnlyFault::None, {1, 0, 0, 0, 1}, "", ""},
      {" café , north,north", OnlyFault::None, {1, 0, 0, 1, 0}, "", ""},
      // The longest name the pieces make: "Park, East" is one name, not Park and East.
      {"park, east", OnlyFault::None, {0, 0, 1, 0, 0}, "", ""},
      {"park,PARK, EAST,park", OnlyFault::None, {0, 1, 1, 0, 0}, "", ""},
      {"park,east", OnlyFault::UnknownName, {}, "east", ""},
      {"north,nrth", OnlyFault::UnknownName, {}, "nrth", "North"},
      {"Parc", OnlyFault::UnknownName, {}, "Parc", "Park"},
      {"north,,park", OnlyFault::EmptyName, {}, "", ""},
      {"north,", OnlyFault::EmptyName, {}, "", ""},
      {"", OnlyFault::EmptyName, {}, "", ""},
  };
  for (const auto& c : cases) {
    const dimctl::OnlyChoice choice = dimctl::ChooseOnly(c.list, site);
    EXPECT_EQ(choice.fault, c.fault) << c.list;
    if (c.fault == OnlyFault::None) EXPECT_EQ(choice.chosen, c.chosen) << c.list;
    EXPECT_EQ(choice.name, c.name) << c.list;
    EXPECT_EQ(choice.nearest, c.nearest) << c.list;
  }
}

}  // namespace
