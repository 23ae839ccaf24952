/*
 * Opens an existing file and takes an exclusive flock on it, kept until the descriptor closes.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "held_file.h"

HeldFile::HeldFile(const std::string& path) : handle_(open(path.c_str(), O_RDWR | O_CLOEXEC)), held_(false) {
  held_ = handle_ >= 0 && flock(static_cast<int>(handle_), LOCK_EX | LOCK_NB) == 0;
}

HeldFile::~HeldFile() {
  if (handle_ >= 0) close(static_cast<int>(handle_));
}
