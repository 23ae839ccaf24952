#include "settings/settings_file.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int RecordSize = static_cast<int>(BlockSize);
constexpr int RecordCount = 1 + ScheduleCount;

constexpr const char* WriteErrorTitle = "File Write Error";
constexpr const char* OpenErrorTitle = "File Open Error";
constexpr const char* CreateFailedText = "設定ファイルの書き込みに失敗しました";
constexpr const char* OpenFailedText = "設定ファイルの読み込みに失敗しました";
constexpr const char* SystemWriteText =
    "システムファイルの書き込みに失敗しました。\n\n　データサイズ=%dbyte\n　書込みサイズ=%dbyte";
constexpr const char* ScheduleWriteText =
    "スケジュールファイルの書き込みに失敗しました。\n\n　データサイズ=%dbyte\n　書込みサイズ=%dbyte";
constexpr const char* SystemReadText =
    "システムファイルの読み込みに失敗しました。\n\n　データサイズ=%dbyte\n　読込みサイズ=%dbyte";
constexpr const char* ScheduleReadText =
    "スケジュールファイルの読み込みに失敗しました。\n\n　データサイズ=%dbyte\n　読込みサイズ=%dbyte";

void ShowSizeBox(Dialog& owner, const char* format, int moved, const char* title) {
  char text[256];
  std::snprintf(text, sizeof text, format, RecordSize, moved);
  owner.ShowBox(text, title, BoxOk);
}

// The records in file order.
const uint8_t* RecordBytes(int index) {
  return index == 0 ? Bytes(g_externalInputBlock) : Bytes(g_scheduleTable[index - 1]);
}

}  // namespace

void SaveSettingsToPath(const std::string& path, Dialog& owner, Cursor& cursor, SettingsFileIo& io) {
  // Written beside the target, so a rename on the same disk puts it in place.
  const std::string scratch = path + ".tmp";
  // A target that another program holds fails now, as creating it would.
  if (!io.CanReplace(path)) {
    owner.ShowBox(CreateFailedText, WriteErrorTitle, BoxOk);
    return;
  }
  auto file = io.Create(scratch);
  if (!file) {
    owner.ShowBox(CreateFailedText, WriteErrorTitle, BoxOk);
    return;
  }
  cursor.ShowWait();
  for (int i = 0; i < RecordCount; ++i) {
    const int written = file->Write(RecordBytes(i), RecordSize);
    if (written < RecordSize) {
      ShowSizeBox(owner, i == 0 ? SystemWriteText : ScheduleWriteText, written, WriteErrorTitle);
      file.reset();
      io.Remove(scratch);
      cursor.ShowArrow();
      return;
    }
  }
  const bool closed = file->Close();
  if (!closed || !io.Replace(scratch, path)) {
    io.Remove(scratch);
    owner.ShowBox(CreateFailedText, WriteErrorTitle, BoxOk);
  }
  cursor.ShowArrow();
}

int LoadSettingsFromPath(const std::string& path, Dialog& owner, Cursor& cursor, SettingsFileIo& io) {
  cursor.ShowWait();
  auto file = io.OpenForReading(path);
  if (!file) {
    cursor.ShowArrow();
    owner.ShowBox(OpenFailedText, OpenErrorTitle, BoxOk);
    return 0;
  }
  // Read whole before anything is replaced: a short file changes no record.
  uint8_t image[SettingsFileSize];
  for (int i = 0; i < RecordCount; ++i) {
    const int read = file->Read(image + i * RecordSize, RecordSize);
    if (read < RecordSize) {
      ShowSizeBox(owner, i == 0 ? SystemReadText : ScheduleReadText, read, OpenErrorTitle);
      file.reset();
      cursor.ShowArrow();
      return 0;
    }
  }
  file.reset();
  std::memcpy(Bytes(g_externalInputBlock), image, BlockSize);
  for (int i = 0; i < ScheduleCount; ++i)
    std::memcpy(Bytes(g_scheduleTable[i]), image + (i + 1) * RecordSize, BlockSize);
  cursor.ShowArrow();
  return 1;
}
