// A device line the test plays itself on a pty, for what devsim does not
// do: every request answered with the same bytes, or a line that babbles
// without a pause. The program under test opens `link`.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "protocol/frame.h"

namespace program_test {

class FakeLine {
 public:
  // reply: sent after each request frame; babble: sent again and again,
  // every few milliseconds, whatever comes in.
  FakeLine(std::string linkPath, std::vector<uint8_t> reply, std::vector<uint8_t> babble = {})
      : link(std::move(linkPath)), reply_(std::move(reply)), babble_(std::move(babble)) {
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
    int afterEtx = -1;  // check characters seen after an ETX, -1 before one
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      const int n = ::poll(&p, 1, babble_.empty() ? 20 : 2);
      if (n > 0 && (p.revents & POLLIN)) {
        uint8_t buffer[256];
        const ssize_t got = ::read(master_, buffer, sizeof buffer);
        for (ssize_t i = 0; i < got; ++i) {
          if (buffer[i] == STX) afterEtx = -1;
          else if (buffer[i] == ETX) afterEtx = 0;
          else if (afterEtx >= 0 && ++afterEtx == 2) {
            afterEtx = -1;
            ++requests_;
            Write(reply_);
          }
        }
      }
      Write(babble_);
    }
  }
  void Write(const std::vector<uint8_t>& bytes) {
    if (!bytes.empty()) (void)!::write(master_, bytes.data(), bytes.size());
  }

  std::vector<uint8_t> reply_, babble_;
  int master_ = -1;
  int slave_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::thread thread_;
};

}  // namespace program_test
