/*
 * Puts standard input and output behind the same interface as files, handing any other path on to
 * PlatformFileIo. Input is read directly, and its first bytes are kept in a static string for a
 * later message. Output is gathered in a buffer that belongs to the one StreamIo, and goes out
 * only when Replace is called with the scratch name CreateBeside gave.
 */
#include "tools/dimctl/platform/standard_streams.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "tools/dimctl/platform/child_process.h"
#include "tools/dimctl/platform/console.h"

namespace dimctl {
namespace {

constexpr size_t StartKept = 512;

std::string& StdinStart() {
  static std::string start;
  return start;
}

class StdinFile : public IoFile {
 public:
  int Read(uint8_t* bytes, int count) override {
    const size_t got = std::fread(bytes, 1, static_cast<size_t>(count), stdin);
    std::string& start = StdinStart();
    // With 500 bytes kept, a read of 100 adds only the first 12.
    if (start.size() < StartKept) start.append(reinterpret_cast<const char*>(bytes), std::min(got, StartKept - start.size()));
    return static_cast<int>(got);
  }
  int Write(const uint8_t*, int) override { return 0; }
  bool Close() override { return true; }
};

// The bytes wait in the io until the replace, so a failed write sends nothing.
class StdoutFile : public IoFile {
 public:
  explicit StdoutFile(std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  int Read(uint8_t*, int) override { return 0; }
  int Write(const uint8_t* bytes, int count) override {
    bytes_.insert(bytes_.end(), bytes, bytes + count);
    return count;
  }
  bool Close() override { return true; }

 private:
  // Refers to StreamIo's buffer, since WriteTextFile destroys the file object before it calls
  // Replace, and the bytes must outlast it.
  std::vector<uint8_t>& bytes_;
};

constexpr const char* ScratchName = "<stdout>";

class StreamIo : public SettingsFileIo {
 public:
  std::unique_ptr<IoFile> OpenForReading(const std::string& path) override {
    if (!IsStandardStream(path)) return PlatformFileIo().OpenForReading(path);
    if (stdinTaken_) return nullptr;
    stdinTaken_ = true;
    SetBinaryStreams();
    return std::make_unique<StdinFile>();
  }
  std::unique_ptr<IoFile> CreateBeside(const std::string& target, std::string& name) override {
    if (!IsStandardStream(target)) return PlatformFileIo().CreateBeside(target, name);
    name = ScratchName;
    // There is one buffer for stdout, so a new write drops whatever an earlier one left unsent.
    pending_.clear();
    return std::make_unique<StdoutFile>(pending_);
  }
  bool CanReplace(const std::string& path) override {
    return IsStandardStream(path) || PlatformFileIo().CanReplace(path);
  }
  bool Replace(const std::string& from, const std::string& to) override {
    if (from != ScratchName) return PlatformFileIo().Replace(from, to);
    SetBinaryStreams();
    const bool sent = std::fwrite(pending_.data(), 1, pending_.size(), stdout) == pending_.size();
    pending_.clear();
    // The flush has to succeed as well: fwrite may only have filled the C library's buffer, and a
    // full disk or closed pipe shows up here.
    return std::fflush(stdout) == 0 && sent;
  }
  void Remove(const std::string& path) override {
    if (path == ScratchName)
      pending_.clear();
    else
      PlatformFileIo().Remove(path);
  }

 private:
  bool stdinTaken_ = false;
  std::vector<uint8_t> pending_;
};

}  // namespace

void OutJson(const std::string& text) {
  if (IsTerminal(stdout)) {
    Out(text);
    return;
  }
  SetBinaryStreams();
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

std::string StandardInputStart() { return StdinStart(); }

SettingsFileIo& StreamFileIo() {
  static StreamIo io;
  return io;
}

}  // namespace dimctl
