/*
 * Converts a name from UTF-8 through UTF-16 to the ANSI code page, sizing each result with a first
 * call before filling it.
 */
#include <windows.h>

#include "tools/dimctl/platform/path_text.h"

namespace dimctl {

bool PathText(const std::string& utf8, std::string& path) {
  if (utf8.empty()) {
    path.clear();
    return true;
  }
  const int size = static_cast<int>(utf8.size());
  const int wide = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
  // Malformed UTF-8 gives 0 here, since MB_ERR_INVALID_CHARS makes the call fail; path keeps its
  // old value on each false return.
  if (wide <= 0) return false;
  std::wstring text(static_cast<size_t>(wide), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, text.data(), wide);
  BOOL lost = FALSE;
  const int narrow = WideCharToMultiByte(CP_ACP, 0, text.data(), wide, nullptr, 0, nullptr, &lost);
  if (narrow <= 0 || lost) return false;
  std::string out(static_cast<size_t>(narrow), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), wide, out.data(), narrow, nullptr, nullptr);
  path = std::move(out);
  return true;
}

}  // namespace dimctl
