// A serial device in memory, and waits with a long deadline for what the
// threads do. The line is shared with the test, so it outlives the device.
#pragma once

#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>  // also std::chrono: <chrono> fails under the CP932 charset
#include <vector>

#include "link/serial_device.h"
#include "protocol/seams.h"

namespace link_test {

using Bytes = std::vector<uint8_t>;
constexpr auto Deadline = std::chrono::seconds(20);

// Polls pred until it holds or the deadline passes; true when it holds.
inline bool WaitUntil(const std::function<bool()>& pred, std::chrono::milliseconds deadline = Deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// "D2s", "D13", "T2": the code of a request frame, with the selector of D1/D2.
inline std::string CodeOf(const Bytes& frame) {
  if (frame.size() < 4) return "?";
  std::string code{static_cast<char>(frame[1]), static_cast<char>(frame[2])};
  if (frame[1] == 'D') code += static_cast<char>(frame[3]);
  return code;
}

struct FakeLine {
  mutable std::mutex m;
  std::condition_variable cv;

  // Configuration, set before the port uses the device.
  bool openFails = false;
  bool armFails = false;
  bool waitFails = false;
  bool ignoreEndWait = false;  // the wait goes on after EndWait until ReleaseWait
  int missedEndWaits = 0;      // this many first EndWait calls are lost, as a missed signal
  // Bytes reported written for a write of n bytes (default all).
  std::function<uint32_t(uint32_t n)> writeResult;
  // The device's answer to a written frame (default none); runs on the writer.
  std::function<Bytes(const Bytes& frame)> responder;
  bool holdAnswers = false;  // answers wait in held until ReleaseAnswers

  // What the port did.
  std::vector<std::string> calls;  // open, close, purge, endwait, SetRts, ...
  DeviceSettings settings{};
  std::string path;
  bool isOpen = false;
  int arms = 0;
  int waits = 0;
  int reads = 0;
  bool inWait = false;
  bool closedDuringWait = false;
  int destroyed = 0;
  std::vector<Bytes> writes;
  std::vector<Bytes> held;

  // Received side.
  std::deque<uint8_t> rx;
  bool ended = false;
  bool waitReleased = false;

  void Deliver(const Bytes& bytes) {
    std::lock_guard<std::mutex> lock(m);
    rx.insert(rx.end(), bytes.begin(), bytes.end());
    cv.notify_all();
  }
  void ReleaseWait() {
    std::lock_guard<std::mutex> lock(m);
    waitReleased = true;
    cv.notify_all();
  }
  void ReleaseAnswers() {
    std::vector<Bytes> answers;
    {
      std::lock_guard<std::mutex> lock(m);
      holdAnswers = false;
      answers.swap(held);
    }
    for (const Bytes& a : answers) Deliver(a);
  }

  std::vector<std::string> Calls() const {
    std::lock_guard<std::mutex> lock(m);
    return calls;
  }
  std::vector<Bytes> Writes() const {
    std::lock_guard<std::mutex> lock(m);
    return writes;
  }
  std::vector<std::string> WrittenCodes() const {
    std::vector<std::string> codes;
    for (const Bytes& w : Writes()) codes.push_back(CodeOf(w));
    return codes;
  }
  template <typename T>
  T Get(const T& field) const {
    std::lock_guard<std::mutex> lock(m);
    return field;
  }
};

class FakeDevice : public SerialDevice {
 public:
  explicit FakeDevice(std::shared_ptr<FakeLine> line) : line_(std::move(line)) {}
  ~FakeDevice() override {
    std::lock_guard<std::mutex> lock(line_->m);
    ++line_->destroyed;
  }

  int Open(const DeviceSettings& s) override {
    std::lock_guard<std::mutex> lock(line_->m);
    line_->calls.push_back("open");
    line_->settings = s;
    line_->path = s.path;
    if (line_->openFails) return 0;
    line_->isOpen = true;
    line_->rx.clear();
    return 1;
  }
  bool IsOpen() const override {
    std::lock_guard<std::mutex> lock(line_->m);
    return line_->isOpen;
  }
  void Close() override {
    std::lock_guard<std::mutex> lock(line_->m);
    if (!line_->isOpen) return;
    line_->calls.push_back("close");
    if (line_->inWait) line_->closedDuringWait = true;
    line_->isOpen = false;
  }
  int ArmWait() override {
    std::lock_guard<std::mutex> lock(line_->m);
    ++line_->arms;
    line_->ended = false;
    return line_->armFails ? 0 : 1;
  }
  int WaitForData() override {
    std::unique_lock<std::mutex> lock(line_->m);
    ++line_->waits;
    if (line_->waitFails) return WaitFailed;
    line_->inWait = true;
    line_->cv.wait(lock, [&] {
      return !line_->rx.empty() || line_->waitReleased || (line_->ended && !line_->ignoreEndWait);
    });
    line_->inWait = false;
    if (line_->waitReleased || line_->ended) return WaitEnded;
    return WaitData;
  }
  void EndWait() override {
    std::lock_guard<std::mutex> lock(line_->m);
    line_->calls.push_back("endwait");
    if (line_->missedEndWaits > 0) {
      --line_->missedEndWaits;
      return;
    }
    line_->ended = true;
    line_->cv.notify_all();
  }
  uint32_t BytesWaiting() override {
    std::lock_guard<std::mutex> lock(line_->m);
    return static_cast<uint32_t>(line_->rx.size());
  }
  uint32_t Read(uint8_t* buffer, uint32_t n) override {
    std::lock_guard<std::mutex> lock(line_->m);
    ++line_->reads;
    uint32_t i = 0;
    for (; i < n && !line_->rx.empty(); ++i) {
      buffer[i] = line_->rx.front();
      line_->rx.pop_front();
    }
    return i;
  }
  uint32_t Write(const uint8_t* bytes, uint32_t n) override {
    Bytes frame(bytes, bytes + n);
    std::function<Bytes(const Bytes&)> responder;
    uint32_t result = n;
    {
      std::lock_guard<std::mutex> lock(line_->m);
      if (!line_->isOpen) return 0;
      line_->writes.push_back(frame);
      if (line_->writeResult) result = line_->writeResult(n);
      responder = line_->responder;
    }
    if (responder && result > 0) {
      Bytes answer = responder(frame);
      if (!answer.empty()) {
        std::unique_lock<std::mutex> lock(line_->m);
        if (line_->holdAnswers) {
          line_->held.push_back(answer);
        } else {
          lock.unlock();
          line_->Deliver(answer);
        }
      }
    }
    return result;
  }
  int Escape(LineOp op) override {
    static const char* const names[] = {"SetRts", "SetDtr", "ClearDtr", "ClearRts"};
    std::lock_guard<std::mutex> lock(line_->m);
    line_->calls.push_back(names[static_cast<int>(op)]);
    return 1;
  }
  void Purge() override {
    std::lock_guard<std::mutex> lock(line_->m);
    line_->calls.push_back("purge");
    line_->rx.clear();
  }

 private:
  std::shared_ptr<FakeLine> line_;
};

// Notifications and communication-error boxes, from any thread. A held box
// stays open until ReleaseBox.
class ThreadSafeNotifier : public WindowNotifier {
 public:
  void Post(NotifyTarget target, unsigned message, uintptr_t = 0) override {
    std::function<void(unsigned)> hook;
    {
      std::lock_guard<std::mutex> lock(m_);
      posts_.push_back(message);
      targets_.push_back(target);
      hook = onPost;
    }
    if (hook) hook(message);
  }
  void ShowCommError() override {
    std::unique_lock<std::mutex> lock(m_);
    ++boxesShown_;
    cv_.notify_all();
    cv_.wait(lock, [&] { return !holdBox_; });
    ++boxesClosed_;
  }
  void HoldBox() {
    std::lock_guard<std::mutex> lock(m_);
    holdBox_ = true;
  }
  void ReleaseBox() {
    std::lock_guard<std::mutex> lock(m_);
    holdBox_ = false;
    cv_.notify_all();
  }
  std::vector<unsigned> Posts() const {
    std::lock_guard<std::mutex> lock(m_);
    return posts_;
  }
  int BoxesShown() const {
    std::lock_guard<std::mutex> lock(m_);
    return boxesShown_;
  }
  int BoxesClosed() const {
    std::lock_guard<std::mutex> lock(m_);
    return boxesClosed_;
  }
  bool Posted(unsigned message) const {
    for (unsigned p : Posts()) {
      if (p == message) return true;
    }
    return false;
  }

  std::function<void(unsigned)> onPost;  // set before the threads run

 private:
  mutable std::mutex m_;
  std::condition_variable cv_;
  std::vector<unsigned> posts_;
  std::vector<NotifyTarget> targets_;
  int boxesShown_ = 0;
  int boxesClosed_ = 0;
  bool holdBox_ = false;
};

}  // namespace link_test
