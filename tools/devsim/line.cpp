#include "tools/devsim/line.h"

#include <algorithm>

namespace devsim {

namespace {
constexpr int ReadTimeoutMs = 50;  // how soon Stop is noticed
constexpr auto StopPoll = std::chrono::milliseconds(10);
}  // namespace

bool SerialLine::Start(const LineConfig& config, std::string& error) {
  if (Running()) {
    error = "the line is already being served on " + path_;
    return false;
  }
  endpoint_ = OpenLineEndpoint(config, error);
  if (!endpoint_) return false;
  path_ = endpoint_->Path();
  running_ = true;
  thread_ = std::thread([this] { Serve(); });
  return true;
}

void SerialLine::Stop() {
  running_ = false;
  if (thread_.joinable()) thread_.join();
  endpoint_.reset();
  path_.clear();
}

void SerialLine::Serve() {
  uint8_t chunk[256];
  // At a line rate the received bytes take their line time too: a pty hands
  // over a whole frame at once, a serial line one byte after the other. The
  // last received byte has "arrived" at rxDone; nothing is answered before.
  auto rxDone = std::chrono::steady_clock::now();
  while (running_) {
    const int n = endpoint_->Read(chunk, sizeof chunk, ReadTimeoutMs);
    if (n < 0) {
      // The line is gone or not usable for now; keep honouring Stop.
      SleepUnlessStopped(std::chrono::steady_clock::now() + std::chrono::milliseconds(ReadTimeoutMs));
      continue;
    }
    if (n == 0) continue;
    const DeviceOptions options = device_.Options();
    if (options.lineRate > 0)
      rxDone = std::max(rxDone, std::chrono::steady_clock::now()) +
               std::chrono::microseconds(static_cast<long long>(n) * 1000000 / options.lineRate);
    const std::vector<uint8_t> answer = device_.Receive(chunk, static_cast<size_t>(n));
    if (answer.empty()) continue;
    const auto due = std::max(rxDone, std::chrono::steady_clock::now()) +
                     std::chrono::milliseconds(options.responseDelayMs);
    if (!SleepUnlessStopped(due)) break;
    Send(answer, options.lineRate);
  }
}

// At a line rate each byte goes out on its own, at its due time from the
// first, so the pace holds however long each write takes.
bool SerialLine::Send(const std::vector<uint8_t>& bytes, int rate) {
  if (rate <= 0) return endpoint_->Write(bytes.data(), static_cast<int>(bytes.size()));
  const auto start = std::chrono::steady_clock::now();
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto due = start + std::chrono::microseconds(static_cast<long long>(i) * 1000000 / rate);
    if (!SleepUnlessStopped(due)) return false;
    if (!endpoint_->Write(&bytes[i], 1)) return false;
  }
  return true;
}

bool SerialLine::SleepUnlessStopped(std::chrono::steady_clock::time_point until) {
  while (running_) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= until) return true;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(until - now, StopPoll));
  }
  return false;
}

}  // namespace devsim
