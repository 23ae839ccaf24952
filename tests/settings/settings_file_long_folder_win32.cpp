// Saving where the folder path is too long for GetTempFileNameA (more than
// MAX_PATH - 14 characters) but the target itself still fits the path limit.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fake_dialog.h"
#include "settings/random_records.h"
#include "settings/records.h"
#include "settings/settings_file.h"
#include "settings/temp_dir.h"
#include "ui/file_commands.h"

namespace {

using Image = std::vector<uint8_t>;

Image ImageBytes(const SettingsImage& image) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&image);
  return Image(bytes, bytes + SettingsFileSize);
}

// The names in folder, found with the platform's own calls.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  const HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    if (std::strcmp(found.cFileName, ".") != 0 && std::strcmp(found.cFileName, "..") != 0)
      names.push_back(found.cFileName);
  } while (FindNextFileA(find, &found));
  FindClose(find);
  return names;
}

class LongFolder : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef _WIN64
    GTEST_SKIP() << "the same calls as the 32-bit build, which runs these";
#endif
  }
  // A folder of exactly length characters under the temporary one, made of
  // components of at most 100 characters.
  std::string MakeFolder(size_t length) {
    std::string folder = dir_.Path().string();
    while (folder.size() < length) {
      const size_t part = length - folder.size() - 1 < 100 ? length - folder.size() - 1 : 100;
      folder += "\\" + std::string(part, 'd');
      if (!CreateDirectoryA(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return "";
    }
    return folder.size() == length ? folder : "";
  }
  TempDir dir_;
  FakeDialog owner_;
  FakeCursor cursor_;
};

TEST_F(LongFolder, SaveWorksWhereverThePlainCreateWould) {
  struct Case { size_t folder; const char* name; } cases[] = {
      {MAX_PATH - 14 + 1, "a.SDT"},
      {250, "abcd.SDT"},
      {MAX_PATH - 1 - 6, "a.SDT"},  // the target is MAX_PATH - 1 characters long
      {MAX_PATH - 1 - 4, "a.b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.folder << " + " << c.name);
    const std::string folder = MakeFolder(c.folder);
    ASSERT_FALSE(folder.empty());
    const std::string target = folder + "\\" + c.name;
    // The platform takes the target itself: the save must too.
    const HANDLE plain =
        CreateFileA(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(plain, INVALID_HANDLE_VALUE);
    CloseHandle(plain);
    DeleteFileA(target.c_str());

    for (bool existed : {false, true}) {
      const SettingsImage image = RandomRecords(existed ? 11 : 12).Image();
      if (existed) WriteBytes(target, Image(500, 0x11));
      HoldSettings(image);
      owner_.boxes.clear();
      SaveSettingsToPath(target, owner_, cursor_);
      EXPECT_TRUE(owner_.boxes.empty()) << owner_.boxes.front();
      EXPECT_EQ(ReadBytes(target), ImageBytes(image));
      EXPECT_EQ(Names(folder), std::vector<std::string>{c.name}) << "no scratch file left";
    }
    SettingsImage back;
    SetUnset(back);
    EXPECT_TRUE(ReadSettingsFile(target, back).Ok());
    DeleteFileA(target.c_str());
  }
}

// Files already there under the names the scratch file might take are
// neither used nor touched.
TEST_F(LongFolder, ScratchNamesThatAreTakenAreLeftAlone) {
  const std::string folder = MakeFolder(MAX_PATH - 1 - 4);
  ASSERT_FALSE(folder.empty());
  // A one-character name leaves sixteen candidates: fifteen are taken.
  const std::string target = folder + "\\x";
  const Image own(3, 0x5A);
  for (char c : std::string("0123456789abcde")) WriteBytes(folder + "\\" + c, own);
  const SettingsImage image = RandomRecords(13).Image();
  HoldSettings(image);
  SaveSettingsToPath(target, owner_, cursor_);
  EXPECT_TRUE(owner_.boxes.empty()) << owner_.boxes.front();
  EXPECT_EQ(ReadBytes(target), ImageBytes(image));
  for (char c : std::string("0123456789abcde")) EXPECT_EQ(ReadBytes(folder + "\\" + c), own) << c;
  EXPECT_EQ(Names(folder).size(), 16u);
}

// A Shift-JIS name whose second byte is a backslash (表 is 0x95 0x5C): the
// folder is the one the name is in, not a cut through the character.
TEST_F(LongFolder, DoubleByteNameEndingInABackslashByteIsSavedInItsFolder) {
  if (GetACP() != 932) GTEST_SKIP() << "needs the Japanese ANSI code page";
  const std::string target = dir_.Path().string() + "\\\x95\x5C.SDT";
  const SettingsImage image = RandomRecords(14).Image();
  HoldSettings(image);
  SaveSettingsToPath(target, owner_, cursor_);
  EXPECT_TRUE(owner_.boxes.empty()) << owner_.boxes.front();
  EXPECT_EQ(ReadBytes(target), ImageBytes(image));
  EXPECT_EQ(Names(dir_.Path().string()), std::vector<std::string>{"\x95\x5C.SDT"});
}

}  // namespace
