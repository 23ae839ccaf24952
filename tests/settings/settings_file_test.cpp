#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fake_dialog.h"
#include "held_file.h"
#include "settings/records.h"
#include "settings/settings_file.h"
#include "settings/temp_dir.h"

namespace {

using Image = std::vector<uint8_t>;

Image Pattern(uint8_t seed) {
  Image bytes(SettingsFileSize);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
  return bytes;
}

void SetRecords(const Image& image) {
  std::memcpy(Bytes(g_externalInputBlock), image.data(), BlockSize);
  for (int i = 0; i < ScheduleCount; ++i) std::memcpy(Bytes(g_scheduleTable[i]), image.data() + 64 * (i + 1), BlockSize);
}

Image Records() {
  Image image(Bytes(g_externalInputBlock), Bytes(g_externalInputBlock) + BlockSize);
  for (int i = 0; i < ScheduleCount; ++i)
    image.insert(image.end(), Bytes(g_scheduleTable[i]), Bytes(g_scheduleTable[i]) + BlockSize);
  return image;
}

const ShownBox CreateFailed{"設定ファイルの書き込みに失敗しました", "File Write Error", BoxOk};
const ShownBox OpenFailed{"設定ファイルの読み込みに失敗しました", "File Open Error", BoxOk};

class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override { SetRecords(Pattern(0x40)); }
  TempDir dir_;
  const std::string path_ = dir_.File("settings.SDT");
  FakeDialog owner_;
  FakeCursor cursor_;
};

TEST_F(SettingsFile, SaveRightAfterStartGivesAllFF) {
  SetUnset(g_externalInputBlock);
  for (int i = 0; i < ScheduleCount; ++i) SetUnset(g_scheduleTable[i]);
  SaveSettingsToPath(path_, owner_, cursor_);
  EXPECT_EQ(ReadBytes(path_), Image(384, 0xFF));
  EXPECT_TRUE(owner_.boxes.empty());
  EXPECT_EQ(cursor_.shown, (std::vector<std::string>{"wait", "arrow"}));
  EXPECT_FALSE(std::filesystem::exists(path_ + ".tmp"));
}

TEST_F(SettingsFile, SaveReplacesAnOlderLongerFileWithTheRecordsInFileOrder) {
  WriteBytes(path_, Image(500, 0x11));
  SaveSettingsToPath(path_, owner_, cursor_);
  const Image saved = ReadBytes(path_);
  ASSERT_EQ(saved, Pattern(0x40));
  EXPECT_TRUE(std::equal(saved.begin(), saved.begin() + 64, Bytes(g_externalInputBlock)));
  EXPECT_TRUE(std::equal(saved.begin() + 320, saved.end(), Bytes(g_scheduleTable[4])));
  EXPECT_TRUE(owner_.boxes.empty());

  SetRecords(Pattern(0));
  EXPECT_EQ(LoadSettingsFromPath(path_, owner_, cursor_), 1);
  EXPECT_EQ(Records(), Pattern(0x40));
}

TEST_F(SettingsFile, LoadTakesTheFirst384BytesOrChangesNothing) {
  struct Case { size_t size; int result; std::string text; } cases[] = {
      {384, 1, ""},
      {500, 1, ""},
      {0, 0, "システムファイルの読み込みに失敗しました。\n\n　データサイズ=64byte\n　読込みサイズ=0byte"},
      {40, 0, "システムファイルの読み込みに失敗しました。\n\n　データサイズ=64byte\n　読込みサイズ=40byte"},
      {63, 0, "システムファイルの読み込みに失敗しました。\n\n　データサイズ=64byte\n　読込みサイズ=63byte"},
      {64, 0, "スケジュールファイルの読み込みに失敗しました。\n\n　データサイズ=64byte\n　読込みサイズ=0byte"},
      {100, 0, "スケジュールファイルの読み込みに失敗しました。\n\n　データサイズ=64byte\n　読込みサイズ=36byte"},
      {383, 0, "スケジュールファイルの読み込みに失敗しました。\n\n　データサイズ=64byte\n　読込みサイズ=63byte"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    Image file = Pattern(0x90);
    file.resize(c.size, 0x33);
    WriteBytes(path_, file);
    const Image before = Pattern(0x40);
    SetRecords(before);
    owner_.boxes.clear();
    cursor_.shown.clear();

    EXPECT_EQ(LoadSettingsFromPath(path_, owner_, cursor_), c.result);
    if (c.result == 1) {
      EXPECT_EQ(Records(), Image(file.begin(), file.begin() + 384));
      EXPECT_TRUE(owner_.boxes.empty());
    } else {
      EXPECT_EQ(Records(), before);
      EXPECT_EQ(owner_.boxes, (std::vector<ShownBox>{{c.text, "File Open Error", BoxOk}}));
    }
    EXPECT_EQ(cursor_.shown, (std::vector<std::string>{"wait", "arrow"}));
  }
}

TEST_F(SettingsFile, MissingFileIsReportedAndChangesNothing) {
  EXPECT_EQ(LoadSettingsFromPath(dir_.File("none.SDT"), owner_, cursor_), 0);
  EXPECT_EQ(owner_.boxes, std::vector<ShownBox>{OpenFailed});
  EXPECT_EQ(Records(), Pattern(0x40));
  EXPECT_EQ(cursor_.shown, (std::vector<std::string>{"wait", "arrow"}));

  owner_.boxes.clear();
  SaveSettingsToPath(dir_.File("none/settings.SDT"), owner_, cursor_);
  EXPECT_EQ(owner_.boxes, std::vector<ShownBox>{CreateFailed});
  EXPECT_FALSE(cursor_.Waiting());
}

TEST_F(SettingsFile, FileHeldByAnotherProgramCanBeNeitherOpenedNorSaved) {
  const Image old = Pattern(0x90);
  WriteBytes(path_, old);
  {
    HeldFile held(path_);
    ASSERT_TRUE(held.Held());

    EXPECT_EQ(LoadSettingsFromPath(path_, owner_, cursor_), 0);
    EXPECT_EQ(owner_.boxes, std::vector<ShownBox>{OpenFailed});
    EXPECT_EQ(Records(), Pattern(0x40));
    EXPECT_FALSE(cursor_.Waiting());

    owner_.boxes.clear();
    cursor_.shown.clear();
    SaveSettingsToPath(path_, owner_, cursor_);
    EXPECT_EQ(owner_.boxes, std::vector<ShownBox>{CreateFailed});
    EXPECT_FALSE(cursor_.Waiting());
  }
  EXPECT_EQ(ReadBytes(path_), old);
  EXPECT_FALSE(std::filesystem::exists(path_ + ".tmp"));
}

// The platform's files, except that one write stops short or the final
// replace fails.
class FaultyIo : public SettingsFileIo {
 public:
  int failingWrite = -1;  // index of the write that stops short
  int shortCount = 0;     // bytes that write still moves
  bool replaceFails = false;
  int writes = 0;

  std::unique_ptr<IoFile> OpenForReading(const std::string& path) override {
    return PlatformFileIo().OpenForReading(path);
  }
  std::unique_ptr<IoFile> Create(const std::string& path) override {
    auto real = PlatformFileIo().Create(path);
    if (!real) return nullptr;
    return std::make_unique<File>(std::move(real), *this);
  }
  bool CanReplace(const std::string& path) override { return PlatformFileIo().CanReplace(path); }
  bool Replace(const std::string& from, const std::string& to) override {
    return !replaceFails && PlatformFileIo().Replace(from, to);
  }
  void Remove(const std::string& path) override { PlatformFileIo().Remove(path); }

 private:
  class File : public IoFile {
   public:
    File(std::unique_ptr<IoFile> real, FaultyIo& io) : real_(std::move(real)), io_(io) {}
    int Read(uint8_t* bytes, int count) override { return real_->Read(bytes, count); }
    int Write(const uint8_t* bytes, int count) override {
      const bool fails = io_.writes++ == io_.failingWrite;
      return real_->Write(bytes, fails ? io_.shortCount : count);
    }
    bool Close() override { return real_->Close(); }

   private:
    std::unique_ptr<IoFile> real_;
    FaultyIo& io_;
  };
};

TEST_F(SettingsFile, FailedSaveLeavesTheOldFileWhole) {
  struct Case { int failingWrite; int shortCount; bool replaceFails; ShownBox box; } cases[] = {
      {0, 10, false,
       {"システムファイルの書き込みに失敗しました。\n\n　データサイズ=64byte\n　書込みサイズ=10byte", "File Write Error", BoxOk}},
      {1, 0, false,
       {"スケジュールファイルの書き込みに失敗しました。\n\n　データサイズ=64byte\n　書込みサイズ=0byte", "File Write Error", BoxOk}},
      {5, 63, false,
       {"スケジュールファイルの書き込みに失敗しました。\n\n　データサイズ=64byte\n　書込みサイズ=63byte", "File Write Error", BoxOk}},
      {-1, 0, true, CreateFailed},
  };
  const Image old(500, 0x11);
  for (bool existed : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "write " << c.failingWrite << (existed ? ", old file" : ", new file"));
      std::filesystem::remove(path_);
      if (existed) WriteBytes(path_, old);
      FaultyIo io;
      io.failingWrite = c.failingWrite;
      io.shortCount = c.shortCount;
      io.replaceFails = c.replaceFails;
      owner_.boxes.clear();
      cursor_.shown.clear();

      SaveSettingsToPath(path_, owner_, cursor_, io);
      EXPECT_EQ(owner_.boxes, std::vector<ShownBox>{c.box});
      EXPECT_EQ(io.writes, c.failingWrite < 0 ? 6 : c.failingWrite + 1);  // nothing after the short one
      EXPECT_EQ(std::filesystem::exists(path_), existed);
      if (existed) {
        EXPECT_EQ(ReadBytes(path_), old);
      }
      EXPECT_FALSE(std::filesystem::exists(path_ + ".tmp"));
      EXPECT_EQ(cursor_.shown, (std::vector<std::string>{"wait", "arrow"}));
    }
  }
}

}  // namespace
