#include "protocol/wire_trace.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <mutex>
#include <system_error>
#include <thread>

void (*g_wireTraceRoundHook)() = nullptr;

namespace {

using SystemClock = std::chrono::system_clock;

enum class Kind : uint8_t { Sent, NotSent, ReceivedByte, ReceivedFrame, Dropped, DroppedBytes, Note };

// One line as the hooks leave it: fixed size, so the ring is made once.
struct Entry {
  SystemClock::time_point when;
  const char* text;     // a reason or a result; always a literal
  uint32_t lostBefore;  // lines dropped just before this one, for lack of room
  uint64_t number;      // the count of a DroppedBytes line
  Kind kind;
  uint16_t count;
  uint8_t bytes[FrameCapacity];
};

class Trace {
 public:
  ~Trace() { Stop(); }

  bool Start(const std::string& path, size_t maxBytes) {
    Stop();
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (!file) return false;
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    // The writer's alone from here until it ends.
    file_ = file;
    path_ = path;
    maxBytes_ = maxBytes;
    written_ = size > 0 ? static_cast<size_t>(size) : 0;
    if (!ring_) ring_.reset(new (std::nothrow) Entry[WireTraceRingLines]);
    if (ring_) {
      std::lock_guard<std::mutex> lock(ringLock_);
      head_ = tail_ = 0;
      lost_ = 0;
      stopping_ = false;
      accepting_ = true;
      Push(Kind::Note, "trace started", nullptr, 0);
    }
    try {
      if (ring_) writer_ = std::thread([this] { Write(); });
    } catch (const std::system_error&) {
    }
    if (!writer_.joinable()) {
      std::lock_guard<std::mutex> lock(ringLock_);
      accepting_ = false;
      std::fclose(file_);
      file_ = nullptr;
      return false;
    }
    on_ = true;
    return true;
  }

  void Stop() {
    on_ = false;
    {
      std::lock_guard<std::mutex> lock(ringLock_);
      accepting_ = false;
      stopping_ = true;
    }
    ready_.notify_one();
    if (writer_.joinable()) writer_.join();
  }

  bool On() const { return on_; }

  // Called where the bytes pass, the reader's hand-on under LinkLock among
  // them: a copy into a slot under a lock held for nothing else, no
  // allocation, and a line dropped and counted when the ring is full.
  void Add(Kind kind, const char* text, const uint8_t* bytes = nullptr, uint32_t count = 0, uint64_t number = 0) {
    if (!on_) return;
    bool wasEmpty = false;
    {
      std::lock_guard<std::mutex> lock(ringLock_);
      if (!accepting_) return;
      wasEmpty = head_ == tail_;
      if (!Push(kind, text, bytes, count, number)) return;
    }
    // Only an empty ring can have the writer asleep.
    if (wasEmpty) ready_.notify_one();
  }

 private:
  // Under ringLock_.
  bool Push(Kind kind, const char* text, const uint8_t* bytes, uint32_t count, uint64_t number = 0) {
    if (tail_ - head_ == WireTraceRingLines) {
      ++lost_;
      return false;
    }
    Entry& e = ring_[tail_ % WireTraceRingLines];
    e.when = SystemClock::now();
    e.text = text;
    e.lostBefore = lost_;
    lost_ = 0;
    e.number = number;
    e.kind = kind;
    e.count = static_cast<uint16_t>(count < FrameCapacity ? count : FrameCapacity);
    if (e.count > 0) std::memcpy(e.bytes, bytes, e.count);
    ++tail_;
    return true;
  }

  // The slots from head_ to tail_ are the writer's until it moves head_ on,
  // so it formats them without the lock.
  void Write() {
    std::unique_lock<std::mutex> lock(ringLock_);
    for (;;) {
      if (g_wireTraceRoundHook) {
        lock.unlock();
        g_wireTraceRoundHook();
        lock.lock();
      }
      ready_.wait(lock, [&] { return stopping_ || head_ != tail_; });
      const size_t from = head_, to = tail_;
      lock.unlock();
      for (size_t i = from; i != to; ++i) {
        const Entry& e = ring_[i % WireTraceRingLines];
        if (e.lostBefore > 0) Put(LostLine(e.lostBefore, e.when));
        Put(Format(e));
      }
      if (file_) std::fflush(file_);
      lock.lock();
      head_ = to;
      if (stopping_ && head_ == tail_) break;
    }
    const uint32_t lost = lost_;
    lost_ = 0;
    lock.unlock();
    if (lost > 0) Put(LostLine(lost, SystemClock::now()));
    if (file_) std::fclose(file_);
    file_ = nullptr;
  }

  static std::string LostLine(uint32_t lost, SystemClock::time_point when) {
    return Stamp(when) + " -- " + std::to_string(lost) + " trace lines lost: the file did not keep up\n";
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

  static std::string Hex(const uint8_t* bytes, uint32_t count) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(count * 3);
    for (uint32_t i = 0; i < count; ++i) {
      out += ' ';
      out += Digits[bytes[i] >> 4];
      out += Digits[bytes[i] & 0x0F];
    }
    return out;
  }

  static std::string Format(const Entry& e) {
    const uint32_t n = e.count;
    std::string line = Stamp(e.when);
    switch (e.kind) {
      case Kind::Sent: line += " tx " + FrameLabel(e.bytes, n); break;
      case Kind::NotSent: line += " tx " + FrameLabel(e.bytes, n) + ", not sent: " + e.text; break;
      case Kind::ReceivedByte: line += " rx " + FrameLabel(e.bytes, n); break;
      case Kind::ReceivedFrame: line += " rx " + FrameLabel(e.bytes, n) + ", " + e.text; break;
      case Kind::Dropped: line += " rx dropped: " + std::string(e.text); break;
      case Kind::DroppedBytes: line += " rx dropped: " + std::to_string(e.number) + " bytes, " + e.text; break;
      case Kind::Note: line += std::string(" -- ") + e.text; break;
    }
    if (n > 0) line += " |" + Hex(e.bytes, n);
    line += '\n';
    return line;
  }

  std::atomic<bool> on_{false};
  // A leaf: nothing else is taken while it is held.
  std::mutex ringLock_;
  std::condition_variable ready_;
  std::unique_ptr<Entry[]> ring_;  // made by the first start, kept to the end
  size_t head_ = 0;                // the next line to write
  size_t tail_ = 0;                // the next free slot
  uint32_t lost_ = 0;              // dropped since the last line taken
  bool accepting_ = false;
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
void TraceBytesDropped(uint64_t count, const char* reason) {
  theTrace.Add(Kind::DroppedBytes, reason, nullptr, 0, count);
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
