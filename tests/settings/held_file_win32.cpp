/*
 * Opens an existing file with share mode 0, so other attempts to open it fail until the handle is
 * closed.
 */
#include <windows.h>

#include "held_file.h"

HeldFile::HeldFile(const std::string& path)
    : handle_(reinterpret_cast<intptr_t>(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))),
      held_(reinterpret_cast<HANDLE>(handle_) != INVALID_HANDLE_VALUE) {}

HeldFile::~HeldFile() {
  if (held_) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}
