// Paths put together as text: the platform's separator between a folder and
// a name (Windows writes '\'), either one read where the folder ends.
#include <gtest/gtest.h>

#include <string>

#include "tools/dimctl/platform/path_names.h"

namespace {

TEST(PathNames, JoinsWithTheSeparatorGivenAndReadsBoth) {
  struct Case {
    std::string dir, name;
    char separator;
    std::string joined;
  } cases[] = {
      {"C:\\site", "backups", '\\', "C:\\site\\backups"},
      {"C:\\site\\backups", "2026-12-26T081500", '\\', "C:\\site\\backups\\2026-12-26T081500"},
      {"C:/site", "backups", '\\', "C:/site\\backups"},  // the folder as the user typed it
      {"C:\\site\\", "a.SDT", '\\', "C:\\site\\a.SDT"},
      {"C:\\site/", "a.SDT", '\\', "C:\\site/a.SDT"},
      {"C:\\", "a.SDT", '\\', "C:\\a.SDT"},
      {"\\\\server\\share", "a.SDT", '\\', "\\\\server\\share\\a.SDT"},
      {".", "COM3.SDT", '\\', ".\\COM3.SDT"},
      {"", "a.SDT", '\\', "a.SDT"},
      {"site", "D:\\other\\a.SDT", '\\', "D:\\other\\a.SDT"},
      {"site", "\\other\\a.SDT", '\\', "\\other\\a.SDT"},
      {"site", "/other/a.SDT", '\\', "/other/a.SDT"},
      {"site", "a.SDT", '/', "site/a.SDT"},
      {"/srv/site", "backups", '/', "/srv/site/backups"},
      {"/srv/site/", "backups", '/', "/srv/site/backups"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dimctl::JoinPath(c.dir, c.name, c.separator), c.joined) << c.dir << " + " << c.name;
}

TEST(PathNames, JoinsWithThePlatformsSeparator) {
  EXPECT_EQ(dimctl::JoinPath("site", "a.SDT"), std::string("site") + dimctl::PathSeparator + "a.SDT");
  EXPECT_EQ(dimctl::FolderOf(dimctl::JoinPath("site", "a.SDT")), "site");
}

}  // namespace
