#include "tools/dimctl/files/file_reasons.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/dimctl/files/texts.h"
#include "tools/dimctl/platform/console.h"
#include "tools/dimctl/platform/file_identity.h"
#include "tools/dimctl/platform/path_names.h"
#include "tools/dimctl/platform/text_file.h"

namespace dimctl {

std::string OneLineText(const std::string& text) {
  std::string line;
  for (char c : text) {
    if (c == '\r') continue;
    line += c == '\n' ? ' ' : c;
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

std::string LoadFailureText(const std::string& path, const FileResult& result, Lang lang) {
  // The box says only that the read failed; a missing or forbidden file says why.
  return OneLineText(FileErrorText(result)) + SettingsOpenFailureReason(path, result, lang);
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
