#include "tools/dimctl/files/file_reasons.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/dimctl/files/labels.h"
#include "tools/dimctl/files/texts.h"
#include "tools/dimctl/platform/console.h"
#include "tools/dimctl/platform/file_identity.h"
#include "tools/dimctl/platform/path_names.h"
#include "tools/dimctl/platform/standard_streams.h"
#include "tools/dimctl/platform/text_file.h"

namespace dimctl {

std::string OneLineText(const std::string& text) {
  // A line break and the indent after it (a box's blank line, its 　) become one space.
  static const std::string Ideographic = "\xE3\x80\x80";
  std::string line;
  for (size_t i = 0; i < text.size();) {
    if (text[i] != '\r' && text[i] != '\n') {
      line += text[i++];
      continue;
    }
    while (i < text.size()) {
      if (text[i] == '\r' || text[i] == '\n' || text[i] == ' ') ++i;
      else if (text.compare(i, Ideographic.size(), Ideographic) == 0) i += Ideographic.size();
      else break;
    }
    line += ' ';
  }
  return line;
}

std::string OpenFailureReason(const std::string& path, Lang lang) {
  // Asked before an open, which on a FIFO would wait for a writer.
  switch (KindOf(path)) {
    case FileKind::Folder: return texts::IsFolderReason.In(lang);
    case FileKind::Other: return texts::NotRegularFile.In(lang);
    default: break;
  }
  errno = 0;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    std::fclose(f);
    return {};
  }
  return errno != 0 ? texts::Fill(texts::SystemReason.In(lang), {std::strerror(errno)}) : std::string();
}

std::string SettingsOpenFailureReason(const std::string& path, const FileResult& result, Lang lang) {
  if (result.error != FileError::CannotOpen) return "";
  if (KindOf(path) != FileKind::Regular) return OpenFailureReason(path, lang);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return OpenFailureReason(path, lang);
  // Readable, yet refused: a settings file is opened without sharing.
  std::fclose(f);
  return texts::FileInUse.In(lang);
}

std::string OutOfRangeText(const SettingsImage& image, const DomainFault& fault, Lang lang) {
  return texts::Fill(texts::OutOfRange.In(lang), {FaultRecordText(fault, lang), FaultFieldText(fault, lang),
                                                  FaultValueText(image, fault, lang)});
}

bool LooksLikeJson(const std::string& bytes) {
  size_t i = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n')) ++i;
  return i < bytes.size() && bytes[i] == '{';
}

namespace {

// The first bytes of a file that was read (standard input's as they came).
std::string StartOf(const std::string& path) {
  if (IsStandardStream(path)) return StandardInputStart();
  std::string bytes(static_cast<size_t>(SettingsFileSize), '\0');
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return {};
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
  std::fclose(f);
  return bytes;
}

}  // namespace

std::string LoadFailureBox(const std::string& path, const FileResult& result, Lang lang) {
  // The box says only that the read failed; a missing or forbidden file says why.
  if (result.error == FileError::CannotOpen) return FileErrorText(result) + SettingsOpenFailureReason(path, result, lang);
  const std::string start = StartOf(path);
  if (LooksLikeJson(start)) return texts::Fill(texts::JsonNotSettings.In(lang), {ArgText(path)});
  if (result.error == FileError::OutOfDomain && start.size() >= sizeof(SettingsImage)) {
    SettingsImage image;
    std::memcpy(&image, start.data(), sizeof image);
    // Read again for the words: told only when it still holds the value the load met.
    const DomainFault again = FindDomainFault(image);
    if (again.record == result.fault.record && again.offset == result.fault.offset && again.value == result.fault.value)
      return OutOfRangeText(image, result.fault, lang);
  }
  return FileErrorText(result);
}

std::string LoadFailureText(const std::string& path, const FileResult& result, Lang lang) {
  return OneLineText(LoadFailureBox(path, result, lang));
}

bool CheckOutputFile(const std::string& path, Lang lang, std::string& message) {
  if (path == "-") return true;  // standard output
  const std::string folder = FolderOf(path);
  if (!folder.empty() && !IsFolder(folder)) {
    message = texts::Fill(texts::NoFolder.In(lang), {ArgText(path), ArgText(folder)});
    return false;
  }
  if (IsFolder(path) || !CanWriteTextFile(path)) {
    message = texts::Fill(texts::CannotWriteOutput.In(lang), {ArgText(path)});
    return false;
  }
  return true;
}

}  // namespace dimctl
