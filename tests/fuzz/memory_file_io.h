// Settings files held in memory: one file, the bytes a fuzz input gives.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "settings/settings_file_io.h"

// Hands `contents` to the code that loads settings, whatever path it asks for, through a Reader
// with its own position; creating and replacing files always fail.
class MemoryFileIo : public SettingsFileIo {
 public:
  std::vector<uint8_t> contents;

  std::unique_ptr<IoFile> OpenForReading(const std::string&) override {
    return std::make_unique<Reader>(contents);
  }
  std::unique_ptr<IoFile> CreateBeside(const std::string&, std::string&) override { return nullptr; }
  bool CanReplace(const std::string&) override { return false; }
  bool Replace(const std::string&, const std::string&) override { return false; }
  void Remove(const std::string&) override {}

 private:
  class Reader : public IoFile {
   public:
    explicit Reader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    int Read(uint8_t* out, int count) override {
      // Clamped to what is left: with 100 bytes held, a request for 384 returns 100 and the next
      // returns 0.
      const size_t n = std::min(static_cast<size_t>(count), bytes_.size() - at_);
      // An empty vector may give a null data(), which memcpy must not get even for zero bytes.
      if (n) std::memcpy(out, bytes_.data() + at_, n);
      at_ += n;
      return static_cast<int>(n);
    }
    int Write(const uint8_t*, int) override { return 0; }
    bool Close() override { return true; }

   private:
    // Refers to the owner's `contents`, so the owner must outlive the reader and not shrink them
    // below at_ meanwhile, or the subtraction in Read wraps.
    const std::vector<uint8_t>& bytes_;
    size_t at_ = 0;
  };
};
