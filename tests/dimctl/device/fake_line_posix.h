// A device line the test plays itself on a pty, for what devsim does not
// do: every request answered with the same bytes, or a line that babbles
// without a pause. The program under test opens `link`. What it sends goes
// out no faster than a line at 9600 baud takes it (960 bytes/s): a pty
// would take it as fast as it is written, which no device line does.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "protocol/frame.h"

namespace program_test {

class FakeLine {
 public:
  // reply: sent after each request frame; babble: sent again and again, as
  // fast as the line goes, whatever comes in.
  FakeLine(std::string linkPath, std::vector<uint8_t> reply, std::vector<uint8_t> babble = {}, int bytesPerSecond = 960)
      : link(std::move(linkPath)),
        reply_(std::move(reply)),
        babble_(std::move(babble)),
        byteTime_(std::chrono::microseconds(1000000 / std::max(bytesPerSecond, 1))) {
    // Non-blocking: a babble that nobody reads must not stop the thread.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    char name[128];
    if (::ptsname_r(master_, name, sizeof name) != 0) return;
    // Held open and raw: no echo of what is written before the program
    // opens its side, and the master never sees a hang-up.
    slave_ = ::open(name, O_RDWR | O_NOCTTY);
    if (slave_ < 0) return;
    termios t{};
    ::tcgetattr(slave_, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slave_, TCSANOW, &t);
    std::error_code ec;
    std::filesystem::remove(link, ec);
    std::filesystem::create_symlink(name, link, ec);
    if (ec) return;
    ready = true;
    thread_ = std::thread([this] { Serve(); });
  }
  ~FakeLine() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
  }
  FakeLine(const FakeLine&) = delete;
  FakeLine& operator=(const FakeLine&) = delete;

  int Requests() const { return requests_; }

  const std::string link;
  bool ready = false;

 private:
  void Serve() {
    using Clock = std::chrono::steady_clock;
    Clock::time_point lineFree = Clock::now();  // when what was sent so far has left
    std::vector<uint8_t> sending;               // a reply, or the babble, going out
    int afterEtx = -1;  // check characters seen after an ETX, -1 before one
    while (!stop_) {
      if (sending.empty()) sending = babble_;
      // Written at once when the line is free; then the line is busy for as
      // long as those bytes take on it.
      const auto now = Clock::now();
      if (!sending.empty() && now >= lineFree) {
        Write(sending);
        lineFree = std::max(lineFree, now) + byteTime_ * static_cast<int>(sending.size());
        sending.clear();
      }
      // Until the line is free for what is to go out next; a request may come meanwhile.
      int waitMs = 20;
      if (!sending.empty() || !babble_.empty()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(lineFree - Clock::now()).count();
        waitMs = static_cast<int>(std::clamp<long long>(left, 0, 20));
      }
      pollfd p{master_, POLLIN, 0};
      const int n = ::poll(&p, 1, waitMs);
      if (n > 0 && (p.revents & POLLIN)) {
        uint8_t buffer[256];
        const ssize_t got = ::read(master_, buffer, sizeof buffer);
        for (ssize_t i = 0; i < got; ++i) {
          if (buffer[i] == STX) afterEtx = -1;
          else if (buffer[i] == ETX) afterEtx = 0;
          else if (afterEtx >= 0 && ++afterEtx == 2) {
            afterEtx = -1;
            ++requests_;
            sending.insert(sending.end(), reply_.begin(), reply_.end());
          }
        }
      }
    }
  }
  // Bytes nobody reads are lost, as on a line: the pty's buffer full, the write fails.
  void Write(const std::vector<uint8_t>& bytes) {
    if (!bytes.empty()) (void)!::write(master_, bytes.data(), bytes.size());
  }

  std::vector<uint8_t> reply_, babble_;
  std::chrono::microseconds byteTime_;  // one byte's time on the line
  int master_ = -1;
  int slave_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::thread thread_;
};

}  // namespace program_test
