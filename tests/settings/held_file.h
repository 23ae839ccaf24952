// Holds a file open the way another program would, sharing it with nobody.
#pragma once

#include <cstdint>
#include <string>

class HeldFile {
 public:
  explicit HeldFile(const std::string& path);
  ~HeldFile();
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  bool Held() const { return held_; }

 private:
  intptr_t handle_;
  bool held_;
};
