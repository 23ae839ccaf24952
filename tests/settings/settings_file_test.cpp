/*
 * Saves and loads the 384-byte settings file in a real temporary folder and checks four things
 * after each call: the bytes on disk, the records held in the globals, the boxes shown and the
 * cursor changes. The fixture fills the globals with a known image, so a test can tell a load that
 * changed nothing from one that took the file. Two wrappers around the platform's file layer let a
 * save fail at a chosen write or at the final replace, and let a test see the scratch file. A few
 * tests go below the dialog functions to the plain read and write calls, where an image and an
 * error code take the place of globals and boxes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "fake_dialog.h"
#include "held_file.h"
#include "settings/records.h"
#include "ui/file_commands.h"
#include "settings/temp_dir.h"
#include "settings/random_records.h"
#include "settings/accepted_records.h"

namespace {

using Image = std::vector<uint8_t>;

// A sound image of its own for each seed.
Image Pattern(uint8_t seed) {
  // Tests build the same seed twice and compare the results, so the image must depend on nothing
  // but the seed.
  const SettingsImage image = RandomRecords(seed).Image();
  const auto* bytes = reinterpret_cast<const uint8_t*>(&image);
  return Image(bytes, bytes + SettingsFileSize);
}

// The struct's memory is taken as the file layout, so an image changed field by field can be
// written out as a file.
Image FileBytes(const SettingsImage& image) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&image);
  return Image(bytes, bytes + SettingsFileSize);
}

// Puts an image into the globals: the external inputs from offset 0, schedule i from 64 * (i + 1),
// so the last of the five starts at 320. The image must hold all 384 bytes, as memcpy does not
// check its length.
void SetRecords(const Image& image) {
  std::memcpy(Bytes(g_externalInputBlock), image.data(), BlockSize);
  for (int i = 0; i < ScheduleCount; ++i) std::memcpy(Bytes(g_scheduleTable[i]), image.data() + 64 * (i + 1), BlockSize);
}

// The reverse of SetRecords, in the same order, so the result can be compared directly with a
// file's bytes or a Pattern.
Image Records() {
  Image image(Bytes(g_externalInputBlock), Bytes(g_externalInputBlock) + BlockSize);
  for (int i = 0; i < ScheduleCount; ++i)
    image.insert(image.end(), Bytes(g_scheduleTable[i]), Bytes(g_scheduleTable[i]) + BlockSize);
  return image;
}

// Also the box for a failed final replace and for a target that another program holds, not just
// for a scratch file that could not be made.
const ShownBox CreateFailed{"設定ファイルの書き込みに失敗しました", "File Write Error", BoxOk};
const ShownBox OpenFailed{"設定ファイルの読み込みに失敗しました", "File Open Error", BoxOk};

class SettingsFile : public ::testing::Test {
 protected:
  // Files in the folder other than the target: a scratch file left behind.
  int Leftovers() const {
    // Counts each entry directly in the folder, subfolders included, but does not look inside
    // them.
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path()))
      if (entry.path().filename() != "settings.SDT") ++n;
    return n;
  }
  // The starting state of each test. A refused load is recognised by Records() still being equal
  // to Pattern(0x40).
  void SetUp() override { SetRecords(Pattern(0x40)); }
  // Must stay above path_, which is built from it: members are initialised in the order they are
  // declared.
  TempDir dir_;
  const std::string path_ = dir_.File("settings.SDT");
  FakeDialog owner_;
  FakeCursor cursor_;
};

TEST_F(SettingsFile, SaveRightAfterStartGivesAllFF) {
  SetUnset(g_externalInputBlock);
  for (int i = 0; i < ScheduleCount; ++i) SetUnset(g_scheduleTable[i]);
  SaveSettingsToPath(path_, owner_, cursor_);
  // Six records of 64 bytes, all unset, make 384 bytes of 0xFF. A save must accept them although
  // nothing has been entered yet.
  EXPECT_EQ(ReadBytes(path_), Image(384, 0xFF));
  EXPECT_TRUE(owner_.boxes.empty());
  EXPECT_EQ(cursor_.shown, (std::vector<std::string>{"wait", "arrow"}));
  EXPECT_EQ(Leftovers(), 0);
}

TEST_F(SettingsFile, SaveReplacesAnOlderLongerFileWithTheRecordsInFileOrder) {
  // Longer than the new content on purpose: writing over it without cutting it would leave 116 old
  // bytes at the end.
  WriteBytes(path_, Image(500, 0x11));
  SaveSettingsToPath(path_, owner_, cursor_);
  const Image saved = ReadBytes(path_);
  ASSERT_EQ(saved, Pattern(0x40));
  // Compared with the globals themselves, so the place of the first and last record in the file is
  // checked without relying on the order SetRecords uses.
  EXPECT_TRUE(std::equal(saved.begin(), saved.begin() + 64, Bytes(g_externalInputBlock)));
  EXPECT_TRUE(std::equal(saved.begin() + 320, saved.end(), Bytes(g_scheduleTable[4])));
  EXPECT_TRUE(owner_.boxes.empty());

  // Other values go in first, so the load has to bring the saved ones back for the check to pass.
  SetRecords(Pattern(0));
  EXPECT_EQ(LoadSettingsFromPath(path_, owner_, cursor_), 1);
  EXPECT_EQ(Records(), Pattern(0x40));
}

TEST_F(SettingsFile, LoadTakesTheFirst384BytesOrChangesNothing) {
  // The text names the kind of record that came up short and how much of that one record was read.
  // With 100 bytes the external inputs take 64 and the first schedule gets 36; with 383 five
  // records are whole and the last gets 63. Exactly 64 bytes therefore fails in the schedules with
  // 0 read.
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
    // Cuts the image for the short cases and pads it with 0x33 for 500, where the extra 116 bytes
    // must be ignored.
    file.resize(c.size, 0x33);
    WriteBytes(path_, file);
    const Image before = Pattern(0x40);
    // Set again in each round, since a load that succeeded has replaced the held records.
    SetRecords(before);
    owner_.boxes.clear();
    cursor_.shown.clear();

    EXPECT_EQ(LoadSettingsFromPath(path_, owner_, cursor_), c.result);
    if (c.result == 1) {
      EXPECT_EQ(Records(), Image(file.begin(), file.begin() + 384));
      EXPECT_TRUE(owner_.boxes.empty());
    } else {
      // Holds even for 383 bytes, where five whole records had been read before the shortage
      // showed: nothing may be taken over until the entire file is accepted.
      EXPECT_EQ(Records(), before);
      EXPECT_EQ(owner_.boxes, (std::vector<ShownBox>{{c.text, "File Open Error", BoxOk}}));
    }
    // The arrow must come back after a failure as well as after a success.
    EXPECT_EQ(cursor_.shown, (std::vector<std::string>{"wait", "arrow"}));
  }
}

TEST_F(SettingsFile, MissingFileIsReportedAndChangesNothing) {
  EXPECT_EQ(LoadSettingsFromPath(dir_.File("none.SDT"), owner_, cursor_), 0);
  EXPECT_EQ(owner_.boxes, std::vector<ShownBox>{OpenFailed});
  EXPECT_EQ(Records(), Pattern(0x40));
  EXPECT_EQ(cursor_.shown, (std::vector<std::string>{"wait", "arrow"}));

  owner_.boxes.clear();
  // The folder "none" does not exist, so no scratch file can be made beside the target and the
  // save ends before it writes anything.
  SaveSettingsToPath(dir_.File("none/settings.SDT"), owner_, cursor_);
  EXPECT_EQ(owner_.boxes, std::vector<ShownBox>{CreateFailed});
  EXPECT_FALSE(cursor_.Waiting());
}

TEST_F(SettingsFile, FileHeldByAnotherProgramCanBeNeitherOpenedNorSaved) {
  const Image old = Pattern(0x90);
  WriteBytes(path_, old);
  {
    // The inner scope ends the holder's life before the target's bytes are read back below.
    HeldFile held(path_);
    // Without a real hold the checks that follow would prove nothing, so the test stops here.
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
  EXPECT_EQ(Leftovers(), 0);
}

// The platform's files, except that one write stops short or the final
// replace fails.
class FaultyIo : public SettingsFileIo {
 public:
  // Counted from 0 in the order of the file: 0 is the external inputs, 1 to 5 the schedules. The
  // default -1 matches no write, as the counter starts at 0.
  int failingWrite = -1;  // index of the write that stops short
  int shortCount = 0;     // bytes that write still moves
  bool replaceFails = false;
  // Counts over the whole life of the object, so each case needs a new one.
  int writes = 0;

  std::unique_ptr<IoFile> OpenForReading(const std::string& path) override {
    return PlatformFileIo().OpenForReading(path);
  }
  std::unique_ptr<IoFile> CreateBeside(const std::string& target, std::string& name) override {
    // A failure of the platform is passed on as null; otherwise the real file is wrapped so that
    // its writes are counted here.
    auto real = PlatformFileIo().CreateBeside(target, name);
    if (!real) return nullptr;
    return std::make_unique<File>(std::move(real), *this);
  }
  bool CanReplace(const std::string& path) override { return PlatformFileIo().CanReplace(path); }
  bool Replace(const std::string& from, const std::string& to) override {
    // With replaceFails set the platform is not asked at all, so the target stays untouched and
    // the scratch file is still there for the caller to clear away.
    return !replaceFails && PlatformFileIo().Replace(from, to);
  }
  void Remove(const std::string& path) override { PlatformFileIo().Remove(path); }

 private:
  class File : public IoFile {
   public:
    // Keeps a reference to the FaultyIo, which must outlive each file it hands out.
    File(std::unique_ptr<IoFile> real, FaultyIo& io) : real_(std::move(real)), io_(io) {}
    int Read(uint8_t* bytes, int count) override { return real_->Read(bytes, count); }
    int Write(const uint8_t* bytes, int count) override {
      // Compares the index before it goes up. With failingWrite 1 the first call compares 0 and
      // passes, the second compares 1 and falls short.
      const bool fails = io_.writes++ == io_.failingWrite;
      // The shortened count goes to the real file, so those bytes do land in the scratch file and
      // the caller gets the count that was really written.
      return real_->Write(bytes, fails ? io_.shortCount : count);
    }
    bool Close() override { return real_->Close(); }

   private:
    std::unique_ptr<IoFile> real_;
    FaultyIo& io_;
  };
};

TEST_F(SettingsFile, FailedSaveLeavesTheOldFileWhole) {
  // The first three cases stop inside a record and name its kind and the bytes written. The last
  // lets all writes through and fails at the replace, which gives the general box without sizes.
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
  // Run without an old file too: a failed save must not leave a new, partial target behind either.
  for (bool existed : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "write " << c.failingWrite << (existed ? ", old file" : ", new file"));
      // Removing a path that does not exist just returns false, so the first round needs no check.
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
      // A shortage at write 0 gives 1 write and one at write 5 gives 6. When the replace fails,
      // all six records have been written before it.
      EXPECT_EQ(io.writes, c.failingWrite < 0 ? 6 : c.failingWrite + 1);  // nothing after the short one
      EXPECT_EQ(std::filesystem::exists(path_), existed);
      if (existed) {
        EXPECT_EQ(ReadBytes(path_), old);
      }
      EXPECT_EQ(Leftovers(), 0);
      EXPECT_EQ(cursor_.shown, (std::vector<std::string>{"wait", "arrow"}));
    }
  }
}

TEST_F(SettingsFile, OutOfDomainFileIsRefusedAndChangesNothing) {
  // Schedule n starts at 64 * n with four period bytes, then steps of six bytes, so step 10 of
  // schedule 3 starts at 192 + 4 + 54 and its minute is one further. Both kinds of bad time are
  // covered: 0x9A and 0x0A hold a digit that is not decimal, while 0x24 is sound BCD but past hour
  // 23.
  struct Case { const char* name; int offset; uint8_t value; const char* record; const char* field; } cases[] = {
      {"schedule 1 step 1 hour 0x9A", 64 + 4, 0x9A, "スケジュール１", "ステップ１ 設定時刻（時）"},
      {"schedule 3 step 10 minute 0x60", 192 + 4 + 54 + 1, 0x60, "スケジュール３", "ステップ１０ 設定時刻（分）"},
      {"schedule 2 ring level 103", 128 + 4 + 6 + 3, 103, "スケジュール２", "ステップ２ リング部調光値"},
      {"schedule 5 colour slot 0xC4", 320 + 4 + 5, 0xC4, "スケジュール５", "ステップ１ グローブ部光色"},
      {"schedule 4 start month 0x13", 256, 0x13, "スケジュール４", "適用期間 開始月"},
      {"schedule 4 end day 0x00", 256 + 3, 0x00, "スケジュール４", "適用期間 終了日"},
      {"external threshold 0xC0", 2, 0xC0, "外部入力", "調光入力変化量 閾値"},
      {"external contact band 2 end minute 0x5A", 16 + 3, 0x5A, "外部入力", "接点入力 時間帯２ 終了時刻（分）"},
      {"schedule 1 step 2 hour 0x0A", 64 + 4 + 6, 0x0A, "スケジュール１", "ステップ２ 設定時刻（時）"},
      {"schedule 2 step 10 colour slot 2", 128 + 4 + 54 + 5, 0x02, "スケジュール２", "ステップ１０ グローブ部光色"},
      {"external contact band 2 end hour 0x24", 16 + 2, 0x24, "外部入力", "接点入力 時間帯２ 終了時刻（時）"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsImage image = RandomRecords(7).Image();
    // Every record enabled with its first step set, so the field counts.
    for (ScheduleBlock& b : image.schedules.blocks) {
      // 1 January to 31 December in BCD. The period is set, so the schedule counts as on and its
      // steps are checked.
      b.period = {0x01, 0x01, 0x12, 0x31};
      // Steps 1, 2 and 10 are set because the cases above put their faults in those; their hours
      // rise from 8 over 9 to 23.
      b.steps[0] = {0x08, 0x00, StepMarker, 50, 50, 0};
      b.steps[1] = {0x09, 0x00, StepMarker, 50, 50, 0};
      b.steps[9] = {0x23, 0x00, StepMarker, 50, 50, 0};
    }
    // Bytes 16 to 19 of the external inputs, a band from 8:00 to 9:00 whose end hour or end minute
    // a case then spoils.
    image.inputs.contactBands[1] = {0x08, 0x00, 0x09, 0x00};
    auto* bytes = reinterpret_cast<uint8_t*>(&image);
    // Spoils exactly one byte of an otherwise sound image, so the box must name that field and no
    // other.
    bytes[c.offset] = c.value;
    WriteBytes(path_, Image(bytes, bytes + SettingsFileSize));
    owner_.boxes.clear();

    EXPECT_EQ(LoadSettingsFromPath(path_, owner_, cursor_), 0);
    EXPECT_EQ(Records(), Pattern(0x40));
    char value[8];
    std::snprintf(value, sizeof value, "0x%02X", c.value);
    const std::string text = std::string("設定ファイルの内容に誤りがあります。\n\n　レコード=") + c.record +
                             "\n　項目=" + c.field + "\n　値=" + value;
    // One box for one fault, naming the record, the field and the value as two hex digits.
    EXPECT_EQ(owner_.boxes, (std::vector<ShownBox>{{text, "File Open Error", BoxOk}}));
  }
}

// Behind a part that is off anything may stay, but a colour slot 0xCF: it
// would travel as the unset character 0xFF, which breaks the block's DataSum,
// and no device gives it back.
TEST_F(SettingsFile, AColourSlotThatWouldTravelAsUnsetIsRefusedAlsoWhereTheRestIsFree) {
  for (bool scheduleOn : {true, false}) {
    SCOPED_TRACE(scheduleOn);
    SettingsImage image = AcceptedBase();
    // The hour is unset, so step 5 is off in both rounds; the minute and the levels behind it are
    // leftovers that may stay.
    image.schedules[0].steps[4] = {UnsetByte, 0x30, StepMarker, 50, 50, 0xCF};
    // An unset start month turns off the whole schedule, not just the step.
    if (!scheduleOn) image.schedules[0].period.startMonth = UnsetByte;
    WriteBytes(path_, FileBytes(image));
    owner_.boxes.clear();
    EXPECT_EQ(LoadSettingsFromPath(path_, owner_, cursor_), 0);
    EXPECT_EQ(Records(), Pattern(0x40));
    ASSERT_EQ(owner_.boxes.size(), 1u);
    // Looks for the field and value alone, in either round the same: index 4 is shown as step 5.
    EXPECT_NE(owner_.boxes[0].text.find("ステップ５ グローブ部光色\n　値=0xCF"), std::string::npos)
        << owner_.boxes[0].text;
  }
}

// A damaged stick or another tool's file: random schedules behind a sound
// external-input record.
TEST_F(SettingsFile, RandomBytesBehindASoundRecordAreRefused) {
  // The standard fixes the numbers mt19937 gives for a seed, so each run tests the same 200 files.
  std::mt19937 random(3);
  int refused = 0;
  for (int round = 0; round < 200; ++round) {
    // The first 64 bytes stay 0xFF, the unset record that is accepted, so a refusal must come from
    // the schedules behind it.
    Image file(SettingsFileSize, 0xFF);
    for (size_t i = 64; i < file.size(); ++i) file[i] = static_cast<uint8_t>(random());
    WriteBytes(path_, file);
    owner_.boxes.clear();
    if (LoadSettingsFromPath(path_, owner_, cursor_) == 0) ++refused;
    EXPECT_EQ(Records(), Pattern(0x40));
  }
  EXPECT_EQ(refused, 200);
}

// The caller's image, not only the held records: a refused read must not
// have started to fill it. Its bytes differ from the file's everywhere.
TEST_F(SettingsFile, RefusedReadLeavesTheCallersImageAsItWas) {
  // A faultAt of -1 leaves the bytes as they are. 320 + 3 is the end day of the last schedule, so
  // that fault is met after nearly everything else has been found good.
  struct Case { const char* name; size_t size; int faultAt; FileError error; } cases[] = {
      {"short in the external inputs", 40, -1, FileError::SystemRead},
      {"short in schedule 1", 100, -1, FileError::ScheduleRead},
      {"short in schedule 5", 383, -1, FileError::ScheduleRead},
      {"schedule 5 end day 0x00", 384, 320 + 3, FileError::OutOfDomain},
  };
  const Image sound = Pattern(0x90);
  Image other(sound.size());
  // The complement differs from the original in each bit, 0x12 becoming 0xED for example, so even
  // a single copied byte would show.
  std::transform(sound.begin(), sound.end(), other.begin(), [](uint8_t b) { return static_cast<uint8_t>(~b); });
  auto imageBytes = [](const SettingsImage& image) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&image);
    return Image(bytes, bytes + SettingsFileSize);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Image file = sound;
    if (c.faultAt >= 0) file[static_cast<size_t>(c.faultAt)] = 0x00;
    file.resize(c.size);
    WriteBytes(path_, file);
    SettingsImage caller;
    std::memcpy(&caller, other.data(), sizeof caller);

    EXPECT_EQ(ReadSettingsFile(path_, caller).error, c.error);
    EXPECT_EQ(imageBytes(caller), other);
  }
  // The same starting image is filled by the sound file, which shows that the refusals above, and
  // not a read that writes nothing, kept it unchanged.
  WriteBytes(path_, sound);
  SettingsImage caller;
  std::memcpy(&caller, other.data(), sizeof caller);
  ASSERT_TRUE(ReadSettingsFile(path_, caller).Ok());
  EXPECT_EQ(imageBytes(caller), sound);
}

// Records what the platform's files are asked for, and looks at the scratch
// file while it is still there.
class WatchedIo : public SettingsFileIo {
 public:
  // Kept after the save, when the file of that name is gone, so the test can still ask where it
  // was.
  std::string scratch;
  bool scratchExisted = false;
  std::unique_ptr<IoFile> OpenForReading(const std::string& path) override {
    return PlatformFileIo().OpenForReading(path);
  }
  std::unique_ptr<IoFile> CreateBeside(const std::string& target, std::string& name) override {
    auto file = PlatformFileIo().CreateBeside(target, name);
    scratch = name;
    // Looked up right after creation, since a successful save moves the file to the target's name.
    scratchExisted = file && std::filesystem::exists(name);
    return file;
  }
  bool CanReplace(const std::string& path) override { return PlatformFileIo().CanReplace(path); }
  bool Replace(const std::string& from, const std::string& to) override { return PlatformFileIo().Replace(from, to); }
  void Remove(const std::string& path) override { PlatformFileIo().Remove(path); }
};

// In the target's own folder, so the final rename stays on one disk and in
// a folder the user may write to; a folder beside it would do neither.
TEST_F(SettingsFile, ScratchFileIsMadeInTheTargetsOwnFolder) {
  const std::filesystem::path folder = dir_.Path() / "sub";
  std::filesystem::create_directory(folder);
  const std::string target = (folder / "settings.SDT").string();
  WatchedIo io;
  SaveSettingsToPath(target, owner_, cursor_, io);
  EXPECT_TRUE(owner_.boxes.empty());
  ASSERT_TRUE(io.scratchExisted) << io.scratch;
  // Compares the folders on disk and not the spelling of their paths, so two ways of writing one
  // folder count as equal.
  EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::path(io.scratch).parent_path(), folder)) << io.scratch;
  EXPECT_EQ(ReadBytes(target), Pattern(0x40));
  EXPECT_FALSE(std::filesystem::exists(io.scratch));
  // The subfolder itself is the one entry found; what lies in it is not counted.
  EXPECT_EQ(Leftovers(), 1) << "only the folder";
}

TEST_F(SettingsFile, EverySoundImageSavesAndOpensToTheSameBytes) {
  for (uint32_t seed = 0; seed < 500; ++seed) {
    SCOPED_TRACE(seed);
    // Every fourth also over the whole domain: unset fields of parts that
    // are on, and parts that are off with bytes behind them.
    RandomRecords random(1000 + seed);
    std::vector<SettingsImage> images = {random.Image()};
    // 125 of the 500 seeds add a second image, which makes 625 round trips.
    if (seed % 4 == 0) images.push_back(random.WideImage());
    for (const SettingsImage& image : images) {
      // Checks the generator first, so an unsound image is not taken for a fault in saving or
      // loading.
      ASSERT_FALSE(FindDomainFault(image).Found());
      ASSERT_TRUE(WriteSettingsFile(path_, image).Ok());
      SettingsImage back;
      // Starts from unset bytes, so a read that leaves something out cannot pass on values from
      // the round before.
      SetUnset(back);
      ASSERT_TRUE(ReadSettingsFile(path_, back).Ok());
      ASSERT_EQ(std::memcmp(&image, &back, sizeof image), 0);
    }
  }
}

TEST_F(SettingsFile, SaveLeavesAFileNamedLikeAScratchFileAlone) {
  const Image own(10, 0x5A);
  // Takes a likely scratch name in advance. The save must neither overwrite this file nor remove
  // it when clearing up.
  WriteBytes(path_ + ".tmp", own);
  SaveSettingsToPath(path_, owner_, cursor_);
  EXPECT_TRUE(owner_.boxes.empty());
  EXPECT_EQ(ReadBytes(path_ + ".tmp"), own);
  EXPECT_EQ(ReadBytes(path_), Pattern(0x40));
  // The one leftover is the file made above.
  EXPECT_EQ(Leftovers(), 1);
}

TEST_F(SettingsFile, SaveWritesATargetWhoseNameIsAsLongAsTheSystemAllows) {
  // The longest name a folder entry takes here (Windows: within its path
  // limit); a scratch name made longer than the target could not be created.
  size_t longest = 0;
  // Tried from the longest down; the first name that can really be created is used.
  for (size_t n : {255, 240, 200, 150}) {
#ifdef _WIN32
    // 259 characters and the closing null fill the 260 of the classic Windows path limit.
    if (dir_.File("").size() + n > 259) continue;
#endif
    // Four characters are kept for the extension, so the full name has exactly n.
    std::string name(n - 4, 'a');
    name += ".SDT";
    WriteBytes(dir_.File(name), {1});
    if (std::filesystem::exists(dir_.File(name))) {
      longest = n;
      std::filesystem::remove(dir_.File(name));
      break;
    }
  }
  ASSERT_GT(longest, 0u);
  const std::string target = dir_.File(std::string(longest - 4, 'a') + ".SDT");
  SaveSettingsToPath(target, owner_, cursor_);
  // The message is evaluated just when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(owner_.boxes.empty()) << owner_.boxes.front();
  EXPECT_EQ(ReadBytes(target), Pattern(0x40));
}

}  // namespace
