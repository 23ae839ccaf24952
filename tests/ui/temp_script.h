// A resource script written to a fresh temporary folder, for tests that need
// templates of their own.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

class TempScript {
 public:
  TempScript() {
    dir_ = std::filesystem::temp_directory_path() / ("dim_rc_" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(dir_);
  }
  ~TempScript() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  TempScript(const TempScript&) = delete;
  TempScript& operator=(const TempScript&) = delete;

  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  std::string Dir() const { return dir_.string(); }

 private:
  std::filesystem::path dir_;
};
