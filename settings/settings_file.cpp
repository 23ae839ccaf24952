/*
 * Moves the six settings records between memory and a file through the SettingsFileIo it is given.
 * A save writes a scratch file record by record, closes it and only then puts it in place of the
 * target. A load fills a local image, checks each field's domain and only then copies it to the
 * caller. HeldSettings and HoldSettings exchange whole images with the process's records under
 * RecordsLock. Failures travel as a FileResult, which FileErrorText and FileErrorTitle turn into
 * the message box.
 */
#include "settings/settings_file.h"

#include <cstdio>
#include <cstring>

namespace {

// Kept as int because it is passed as an IoFile count and printed with %d. 384 bytes over six
// records make it 64.
constexpr int RecordSize = static_cast<int>(BlockSize);
constexpr int RecordCount = 1 + ScheduleCount;

constexpr const char* WriteErrorTitle = "File Write Error";
constexpr const char* OpenErrorTitle = "File Open Error";
constexpr const char* CreateFailedText = "設定ファイルの書き込みに失敗しました";
constexpr const char* OpenFailedText = "設定ファイルの読み込みに失敗しました";
// In the four size messages the first %d is the record size and the second the bytes moved;
// FileErrorText must pass them in that order.
constexpr const char* SystemWriteText =
    "システムファイルの書き込みに失敗しました。\n\n　データサイズ=%dbyte\n　書込みサイズ=%dbyte";
constexpr const char* ScheduleWriteText =
    "スケジュールファイルの書き込みに失敗しました。\n\n　データサイズ=%dbyte\n　書込みサイズ=%dbyte";
constexpr const char* SystemReadText =
    "システムファイルの読み込みに失敗しました。\n\n　データサイズ=%dbyte\n　読込みサイズ=%dbyte";
constexpr const char* ScheduleReadText =
    "スケジュールファイルの読み込みに失敗しました。\n\n　データサイズ=%dbyte\n　読込みサイズ=%dbyte";
constexpr const char* DomainText = "設定ファイルの内容に誤りがあります。\n\n　レコード=%s\n　項目=%s\n　値=0x%02X";

// Index 0 is the inputs and 1 to 5 are schedules[0] to schedules[4], the same order as the members
// of SettingsImage.
const uint8_t* RecordBytes(const SettingsImage& image, int index) {
  return index == 0 ? Bytes(image.inputs) : Bytes(image.schedules[index - 1]);
}

// A null cursor is allowed and means that nothing is shown.
void Show(Cursor* cursor, bool wait) {
  if (!cursor) return;
  if (wait)
    cursor->ShowWait();
  else
    cursor->ShowArrow();
}

FileResult Failed(FileError error, int moved = 0) {
  FileResult result;
  result.error = error;
  result.moved = moved;
  return result;
}

}  // namespace

// Both under one hold: a file never mixes two versions of the records.
SettingsImage HeldSettings() {
  std::lock_guard<std::mutex> lock(RecordsLock);
  // The copy is made before the lock is released, as the return value is built before locals are
  // destroyed.
  return {g_externalInputBlock, g_scheduleTable};
}

void HoldSettings(const SettingsImage& image) {
  std::lock_guard<std::mutex> lock(RecordsLock);
  g_externalInputBlock = image.inputs;
  g_scheduleTable = image.schedules;
}

// Start bytes that are all UnsetByte read as disabled schedules and unset bands.
void SetUnset(SettingsImage& image) { std::memset(&image, UnsetByte, sizeof image); }

DomainFault FindDomainFault(const SettingsImage& image) {
  if (DomainFault f = FindDomainFault(image.inputs); f.Found()) return f;
  for (int n = 0; n < ScheduleCount; ++n)
    if (DomainFault f = FindDomainFault(image.schedules[n], n + 1); f.Found()) return f;
  return {};
}

FileResult WriteSettingsFile(const std::string& path, const SettingsImage& image, Cursor* cursor,
                             SettingsFileIo& io) {
  // A target that another program holds fails now, as creating it would.
  if (!io.CanReplace(path)) return Failed(FileError::CannotCreate);
  // A name of its own beside the target, so a rename on the same disk puts
  // it in place and no file of the user's is touched on the way.
  std::string scratch;
  auto file = io.CreateBeside(path, scratch);
  if (!file) return Failed(FileError::CannotCreate);
  Show(cursor, true);
  FileResult result;
  for (int i = 0; i < RecordCount && result.Ok(); ++i) {
    const int written = file->Write(RecordBytes(image, i), RecordSize);
    // Keeps the count of the short record only, not the total for the file. The loop condition
    // then ends the transfer.
    if (written < RecordSize) result = Failed(i == 0 ? FileError::SystemWrite : FileError::ScheduleWrite, written);
  }
  // The result must be taken here, since the destructor would discard a failed flush. Closing also
  // has to come before the rename and the removal, because Windows refuses both for a file held
  // open without sharing.
  const bool closed = file->Close();
  file.reset();
  // An earlier write error is kept; only a failed close or rename becomes CannotCreate.
  if (result.Ok() && (!closed || !io.Replace(scratch, path))) result = Failed(FileError::CannotCreate);
  if (!result.Ok()) io.Remove(scratch);
  Show(cursor, false);
  return result;
}

FileResult ReadSettingsFile(const std::string& path, SettingsImage& out, Cursor* cursor, SettingsFileIo& io) {
  Show(cursor, true);
  auto file = io.OpenForReading(path);
  if (!file) {
    Show(cursor, false);
    return Failed(FileError::CannotOpen);
  }
  // Read whole and checked before anything is replaced.
  SettingsImage image;
  uint8_t* bytes = reinterpret_cast<uint8_t*>(&image);
  FileResult result;
  for (int i = 0; i < RecordCount && result.Ok(); ++i) {
    // Record i lands at offset i * 64, which works because the image has no padding. A file of 300
    // bytes fills records 0 to 3 (256 bytes) and fails at record 4 with 44 moved.
    const int read = file->Read(bytes + i * RecordSize, RecordSize);
    if (read < RecordSize) result = Failed(i == 0 ? FileError::SystemRead : FileError::ScheduleRead, read);
  }
  file.reset();
  // After a short read part of the image is uninitialised, so its fields must not be examined.
  if (result.Ok()) {
    result.fault = FindDomainFault(image);
    if (result.fault.Found()) result.error = FileError::OutOfDomain;
  }
  if (result.Ok()) out = image;
  Show(cursor, false);
  return result;
}

std::string FileErrorText(const FileResult& result) {
  char text[512];
  switch (result.error) {
    case FileError::None: return "";
    case FileError::CannotCreate: return CreateFailedText;
    case FileError::CannotOpen: return OpenFailedText;
    case FileError::SystemWrite: std::snprintf(text, sizeof text, SystemWriteText, RecordSize, result.moved); break;
    case FileError::ScheduleWrite: std::snprintf(text, sizeof text, ScheduleWriteText, RecordSize, result.moved); break;
    case FileError::SystemRead: std::snprintf(text, sizeof text, SystemReadText, RecordSize, result.moved); break;
    case FileError::ScheduleRead: std::snprintf(text, sizeof text, ScheduleReadText, RecordSize, result.moved); break;
    case FileError::OutOfDomain:
      // The temporary strings behind c_str() live until the snprintf call has ended.
      std::snprintf(text, sizeof text, DomainText, RecordName(result.fault.record).c_str(),
                    FieldName(result.fault).c_str(), result.fault.value);
      break;
  }
  return text;
}

const char* FileErrorTitle(const FileResult& result) {
  switch (result.error) {
    case FileError::CannotCreate:
    case FileError::SystemWrite:
    case FileError::ScheduleWrite: return WriteErrorTitle;
    // Covers failures to open and read as well as OutOfDomain, which only a load produces.
    default: return OpenErrorTitle;
  }
}
