/*
 * Converts UTF-8 text to code page 932 by way of UTF-16, calling each conversion once for the
 * length and again to fill the buffer.
 */
#include <windows.h>

#include "support/script_text.h"

// The code page the compiler's -fexec-charset=CP932 gives every literal.
constexpr UINT ProgramCodePage = 932;

std::string ScriptTextToProgram(const std::string& utf8) {
  // MultiByteToWideChar treats a source length of 0 as an error, so empty text returns early.
  if (utf8.empty()) return utf8;
  int wide = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(wide), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), wide);
  int narrow = WideCharToMultiByte(ProgramCodePage, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(narrow), '\0');
  WideCharToMultiByte(ProgramCodePage, 0, w.data(), wide, out.data(), narrow, nullptr, nullptr);
  return out;
}
