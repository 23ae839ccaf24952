#include <windows.h>

#include <cctype>

#include "tools/dimctl/device/session.h"
#include "tools/dimctl/device/texts.h"

namespace dimctl {

namespace {

// The system's words for an error code as the serial link gives them: UTF-8
// on one line, without the full stop.
std::string SystemWords(DWORD code) {
  wchar_t* wide = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<wchar_t*>(&wide), 0, nullptr);
  std::string text;
  if (n > 0 && wide) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
    text.resize(static_cast<size_t>(bytes));
    WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(n), text.data(), bytes, nullptr, nullptr);
  }
  if (wide) LocalFree(wide);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
    text.pop_back();
  if (text.size() >= 3 && text.compare(text.size() - 3, 3, "\xE3\x80\x82") == 0) text.resize(text.size() - 3);
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return text;
}

}  // namespace

// COMn of any number goes through \\.\COMn (COM10 and up need it).
std::string DevicePathOf(const std::string& port) {
  if (port.size() > 3 && std::toupper(static_cast<unsigned char>(port[0])) == 'C' &&
      std::toupper(static_cast<unsigned char>(port[1])) == 'O' &&
      std::toupper(static_cast<unsigned char>(port[2])) == 'M')
    return "\\\\.\\COM" + port.substr(3);
  return port;
}

// A COM port that is not there at all is a name or a cable, never another program.
std::string PortOpenAdvice(const std::string& reason, Lang lang) {
  for (DWORD code : {DWORD{ERROR_FILE_NOT_FOUND}, DWORD{ERROR_PATH_NOT_FOUND}})
    if (!reason.empty() && reason == SystemWords(code)) return texts::NoSuchPortCheck.In(lang);
  return {};
}

}  // namespace dimctl
