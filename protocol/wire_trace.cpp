#include "protocol/wire_trace.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

using SystemClock = std::chrono::system_clock;

enum class Kind { Sent, NotSent, ReceivedByte, ReceivedFrame, Dropped, Note };

struct Entry {
  SystemClock::time_point when;
  Kind kind;
  const char* text;  // a reason or a result; always a literal
  std::vector<uint8_t> bytes;
};

// More than this many lines waiting means the file cannot keep up; the rest
// are counted, not queued, so the trace never grows the tool's memory.
constexpr size_t QueueLimit = 20000;

class Trace {
 public:
  ~Trace() { Stop(); }

  bool Start(const std::string& path, size_t maxBytes) {
    Stop();
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (!file) return false;
    std::lock_guard<std::mutex> lock(m_);
    file_ = file;
    path_ = path;
    maxBytes_ = maxBytes;
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    written_ = size > 0 ? static_cast<size_t>(size) : 0;
    stopping_ = false;
    lost_ = 0;
    try {
      writer_ = std::thread([this] { Write(); });
    } catch (const std::system_error&) {
      std::fclose(file_);
      file_ = nullptr;
      return false;
    }
    on_ = true;
    queue_.push_back({SystemClock::now(), Kind::Note, "trace started", {}});
    cv_.notify_one();
    return true;
  }

  void Stop() {
    on_ = false;
    {
      std::lock_guard<std::mutex> lock(m_);
      stopping_ = true;
      cv_.notify_one();
    }
    if (writer_.joinable()) writer_.join();
  }

  bool On() const { return on_; }

  void Add(Kind kind, const char* text, const uint8_t* bytes = nullptr, uint32_t count = 0) {
    if (!on_) return;
    Entry e{SystemClock::now(), kind, text, std::vector<uint8_t>(bytes, bytes + count)};
    std::lock_guard<std::mutex> lock(m_);
    if (queue_.size() >= QueueLimit) {
      ++lost_;
      return;
    }
    queue_.push_back(std::move(e));
    cv_.notify_one();
  }

 private:
  void Write() {
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
      cv_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      std::deque<Entry> batch;
      batch.swap(queue_);
      const size_t lost = lost_;
      lost_ = 0;
      const bool stopping = stopping_;
      lock.unlock();
      for (const Entry& e : batch) Put(Format(e));
      if (lost > 0) Put(Stamp(SystemClock::now()) + " -- " + std::to_string(lost) + " trace lines lost: the file did not keep up\n");
      if (file_) std::fflush(file_);
      lock.lock();
      if (stopping && queue_.empty()) break;
    }
    if (file_) std::fclose(file_);
    file_ = nullptr;
  }

  // One line into the file; past the bound the file becomes the older one.
  void Put(const std::string& line) {
    if (!file_) return;
    if (written_ > 0 && written_ + line.size() > maxBytes_) {
      std::fclose(file_);
      const std::string older = path_ + ".1";
      std::remove(older.c_str());
      std::rename(path_.c_str(), older.c_str());
      file_ = std::fopen(path_.c_str(), "wb");
      written_ = 0;
      if (!file_) {
        on_ = false;  // nowhere to write: the trace ends, the tool goes on
        return;
      }
    }
    written_ += std::fwrite(line.data(), 1, line.size(), file_);
  }

  static std::string Stamp(SystemClock::time_point when) {
    const std::time_t seconds = SystemClock::to_time_t(when);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() % 1000;
    char text[40] = "";
    if (const std::tm* local = std::localtime(&seconds)) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", local);
    char full[48];
    std::snprintf(full, sizeof full, "%s.%03d", text, static_cast<int>(ms));
    return full;
  }

  static std::string Hex(const std::vector<uint8_t>& bytes) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 3);
    for (uint8_t b : bytes) {
      out += ' ';
      out += Digits[b >> 4];
      out += Digits[b & 0x0F];
    }
    return out;
  }

  static std::string Format(const Entry& e) {
    const uint32_t n = static_cast<uint32_t>(e.bytes.size());
    std::string line = Stamp(e.when);
    switch (e.kind) {
      case Kind::Sent: line += " tx " + FrameLabel(e.bytes.data(), n); break;
      case Kind::NotSent: line += " tx " + FrameLabel(e.bytes.data(), n) + ", not sent: " + e.text; break;
      case Kind::ReceivedByte: line += " rx " + FrameLabel(e.bytes.data(), n); break;
      case Kind::ReceivedFrame: line += " rx " + FrameLabel(e.bytes.data(), n) + ", " + e.text; break;
      case Kind::Dropped: line += " rx dropped: " + std::string(e.text); break;
      case Kind::Note: line += std::string(" -- ") + e.text; break;
    }
    if (n > 0) line += " |" + Hex(e.bytes);
    line += '\n';
    return line;
  }

  std::atomic<bool> on_{false};
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<Entry> queue_;
  size_t lost_ = 0;
  bool stopping_ = false;
  std::thread writer_;
  // The writer thread's alone while it runs.
  std::FILE* file_ = nullptr;
  std::string path_;
  size_t maxBytes_ = WireTraceLimit;
  size_t written_ = 0;
};

Trace theTrace;

const char* RequestName(uint8_t c1, uint8_t c2) {
  if (c1 == 'T' && c2 == '1') return "set clock";
  if (c1 == 'T' && c2 == '2') return "read clock";
  if (c1 == 'T' && c2 == '3') return "clock answer";
  if (c1 == 'T' && c2 == '4') return "set correction";
  if (c1 == 'T' && c2 == '5') return "read correction";
  if (c1 == 'T' && c2 == '6') return "correction answer";
  if (c1 == 'V' && c2 == '1') return "read version";
  if (c1 == 'V' && c2 == '2') return "version answer";
  return nullptr;
}

}  // namespace

bool StartWireTrace(const std::string& path, size_t maxBytes) { return theTrace.Start(path, maxBytes); }
void StopWireTrace() { theTrace.Stop(); }
bool WireTraceOn() { return theTrace.On(); }

void TraceSent(const uint8_t* bytes, uint32_t count) { theTrace.Add(Kind::Sent, "", bytes, count); }
void TraceNotSent(const uint8_t* bytes, uint32_t count, const char* reason) {
  theTrace.Add(Kind::NotSent, reason, bytes, count);
}
void TraceReceivedByte(uint8_t b) { theTrace.Add(Kind::ReceivedByte, "", &b, 1); }
void TraceReceivedFrame(const FrameBuffer& f, const char* result) {
  theTrace.Add(Kind::ReceivedFrame, result, f.data, f.length);
}
void TraceDropped(const uint8_t* bytes, uint32_t count, const char* reason) {
  theTrace.Add(Kind::Dropped, reason, bytes, count);
}
void TraceTimeout() { theTrace.Add(Kind::Note, "time-out: no answer within 200 ticks"); }

std::string FrameLabel(const uint8_t* bytes, uint32_t count) {
  if (count == 1) {
    if (bytes[0] == ACK) return "ACK";
    if (bytes[0] == NAK) return "NAK";
    if (bytes[0] == WriteErrorByte) return "write error";
  }
  if (count < 3 || bytes[0] != STX) return "bytes";
  const uint8_t c1 = bytes[1], c2 = bytes[2];
  const bool hasSelector = count > 3 && bytes[3] != ETX;
  const std::string selector = hasSelector ? std::string(1, static_cast<char>(bytes[3])) : "?";
  std::string code{static_cast<char>(c1), static_cast<char>(c2)};
  if (c1 == 'D' && (c2 == '1' || c2 == '2' || c2 == '3')) {
    const char* what = c2 == '1' ? "write" : c2 == '2' ? "read" : "answer";
    return code + " " + selector + " " + what;
  }
  if (const char* name = RequestName(c1, c2)) return code + " " + name;
  return code + " (unknown code)";
}
