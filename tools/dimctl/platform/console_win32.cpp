#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "tools/dimctl/platform/console.h"

namespace dimctl {

namespace {

std::wstring Wide(const std::string& text, UINT codePage) {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

std::string Narrow(const std::wstring& wide, UINT codePage) {
  if (wide.empty()) return {};
  const int n =
      WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), text.data(), n, nullptr, nullptr);
  return text;
}

// Windows' line ends for a file or pipe: Notepad before Windows 10 shows a
// file of bare LFs as one line. A CR LF already there stays one.
std::string WithCrLf(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

// A console gets the text as UTF-16, whatever its code page; a file or pipe
// gets it in the console's output code page (the ANSI one without a console),
// with CR LF, as a program run from cmd.exe would write it.
void Write(DWORD which, const std::string& text) {
  HANDLE handle = GetStdHandle(which);
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr || text.empty()) return;
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) {
    const std::wstring wide = Wide(text, CP_UTF8);
    DWORD written = 0;
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  UINT codePage = GetConsoleOutputCP();
  if (codePage == 0) codePage = GetACP();
  const std::string lines = WithCrLf(text);
  const std::string bytes = codePage == CP_UTF8 ? lines : Narrow(Wide(lines, CP_UTF8), codePage);
  DWORD written = 0;
  WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace

void Out(const std::string& text) { Write(STD_OUTPUT_HANDLE, text); }
void Err(const std::string& text) { Write(STD_ERROR_HANDLE, text); }

std::string ArgText(const std::string& arg) { return Narrow(Wide(arg, CP_ACP), CP_UTF8); }

bool LiveTerminal() {
  const char* term = std::getenv("TERM");
  if (std::getenv("NO_COLOR") || (term && std::strcmp(term, "dumb") == 0)) return false;
  HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (!GetConsoleMode(handle, &mode)) return false;
  // The redrawn lines need the console to take escapes; a console that
  // cannot (before Windows 10) gets plain lines.
  constexpr DWORD VirtualTerminal = 0x0004;  // ENABLE_VIRTUAL_TERMINAL_PROCESSING
  return (mode & VirtualTerminal) != 0 || SetConsoleMode(handle, mode | VirtualTerminal) != 0;
}

int ConsoleProcessCount() {
  DWORD processes[4];
  return static_cast<int>(GetConsoleProcessList(processes, 4));
}

void WaitForEnter() {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (GetConsoleMode(input, &mode)) {
    // The console's own line mode: Enter ends the read.
    SetConsoleMode(input, mode | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT);
    wchar_t text[64];
    DWORD got = 0;
    while (ReadConsoleW(input, text, 64, &got, nullptr) && got > 0)
      if (std::wmemchr(text, L'\n', got) || std::wmemchr(text, L'\r', got)) break;
    return;
  }
  char c = 0;
  DWORD got = 0;
  while (ReadFile(input, &c, 1, &got, nullptr) && got == 1 && c != '\n') {
  }
}

}  // namespace dimctl
