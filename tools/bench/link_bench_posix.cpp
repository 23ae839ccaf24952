// Not a test: how long a full read and a full write take through the real
// link, worker and watchdog against the simulator at 960 bytes/s, next to
// the line time of their bytes; and the CPU time of the idle threads.
#include <fcntl.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "app/app_config.h"
#include "link/controller_link.h"
#include "link/device_path.h"
#include "protocol/commands.h"
#include "protocol/frame.h"
#include "protocol/scheduler.h"
#include "protocol/seams.h"
#include "tools/devsim/device.h"
#include "tools/devsim/line.h"

namespace {

using Clock = std::chrono::steady_clock;
using Frame = std::vector<uint8_t>;
constexpr int LineRate = 960;

class Notifier : public WindowNotifier {
 public:
  void Post(NotifyTarget, unsigned message, uintptr_t) override {
    std::lock_guard<std::mutex> lock(m_);
    posts_.push_back(message);
  }
  void ShowCommError() override {
    std::lock_guard<std::mutex> lock(m_);
    ++errors_;
  }
  bool Posted(unsigned message) {
    std::lock_guard<std::mutex> lock(m_);
    for (unsigned p : posts_) {
      if (p == message) return true;
    }
    return false;
  }
  int Errors() {
    std::lock_guard<std::mutex> lock(m_);
    return errors_;
  }

 private:
  std::mutex m_;
  std::vector<unsigned> posts_;
  int errors_ = 0;
};

class Recorder : public LinkPort {
 public:
  void Transmit(const uint8_t* bytes, uint32_t count) override { frames.emplace_back(bytes, bytes + count); }
  void Lock() override {}
  void Unlock() override {}
  std::vector<Frame> frames;
};

// The request frames of a full read or write, as the builders make them.
std::vector<Frame> Requests(bool write) {
  Recorder recorder;
  g_linkPort = &recorder;
  if (write) {
    SendWriteExternalInputs();
    for (int n = 1; n <= 5; ++n) SendWriteSchedule(n);
  } else {
    for (char s : {'s', '1', '2', '3', '4', '5'}) SendReadBlock(s);
  }
  g_linkPort = nullptr;
  ResetFrameState();
  return recorder.frames;
}

struct LineBytes {
  size_t sent = 0;      // requests; the simulator charges each its line time before it answers
  size_t answered = 0;  // answers; the simulator sends them at the line rate
};

// The requests, and what a device with the same (unset) contents answers.
LineBytes CountBytes(const std::vector<Frame>& requests) {
  devsim::SimulatedDevice scratch;
  LineBytes n;
  for (const Frame& f : requests) {
    n.sent += f.size();
    n.answered += scratch.Receive(f).size();
  }
  return n;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

bool WaitFor(Notifier& notifier, unsigned message) {
  const auto end = Clock::now() + std::chrono::seconds(60);
  while (!notifier.Posted(message)) {
    if (Clock::now() > end || notifier.Errors() > 0) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

bool Run(Notifier& notifier, std::function<void()> raise, unsigned done, const char* name, LineBytes bytes) {
  const auto start = Clock::now();
  raise();
  if (!WaitFor(notifier, done)) {
    std::printf("%s: did not finish\n", name);
    return false;
  }
  const double took = Seconds(Clock::now() - start);
  const double line = static_cast<double>(bytes.sent + bytes.answered) / LineRate;
  std::printf("%-10s %6.3f s   line time at %d bytes/s, both ways paced: %6.3f s for %zu bytes (%zu out, %zu in)\n",
              name, took, LineRate, line, bytes.sent + bytes.answered, bytes.sent, bytes.answered);
  return true;
}

}  // namespace

int main() {
  const LineBytes readBytes = CountBytes(Requests(false));
  const LineBytes writeBytes = CountBytes(Requests(true));

  devsim::SimulatedDevice device;
  devsim::DeviceOptions options;
  options.lineRate = LineRate;
  device.SetOptions(options);
  devsim::SerialLine line(device);
  std::string error;
  if (!line.Start(devsim::LineConfig{}, error)) {
    std::printf("devsim: %s\n", error.c_str());
    return 1;
  }
  Notifier notifier;
  g_notifier = &notifier;
  SetDevicePathForPort(1, line.Path().c_str());
  g_appConfig.comPort = 1;
  // The product's 100-ms cycle and tick.
  if (!StartProtocolWorker() || !StartResponseWatchdog() || g_controllerLink->Connect() != 1) {
    std::printf("the link did not start\n");
    return 1;
  }
  std::printf("full read and write through the link, 100-ms cycle, simulator at %d bytes/s\n", LineRate);
  bool ok = Run(
      notifier,
      [] {
        PendingRequests.readExternalInputs = true;
        for (auto& f : PendingRequests.readSchedule) f = true;
      },
      UM_SCHEDULE_READ + 5, "full read", readBytes);
  ok = ok && Run(
                 notifier,
                 [] {
                   PendingRequests.writeExternalInputs = true;
                   for (auto& f : PendingRequests.writeSchedule) f = true;
                 },
                 UM_WRITE_DONE, "full write", writeBytes);
  ShutdownComms();
  line.Stop();

  // Idle: the worker and the watchdog ticking, the reader in its wait on a
  // line that stays silent (a bare pty, nothing serving it).
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  char name[128];
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
    std::printf("no pty\n");
    return 1;
  }
  SetDevicePathForPort(1, name);
  if (!StartProtocolWorker() || !StartResponseWatchdog() || g_controllerLink->Connect() != 1) {
    std::printf("the idle link did not start\n");
    return 1;
  }
  const double cpuBefore = ProcessCpuSeconds();
  std::this_thread::sleep_for(std::chrono::seconds(10));
  const double cpu = ProcessCpuSeconds() - cpuBefore;
  ShutdownComms();
  ::close(master);
  std::printf("idle       %6.3f s of CPU in 10 s (worker, watchdog, reader; %.3f %%)\n", cpu, cpu * 10);
  g_notifier = nullptr;
  return ok ? 0 : 1;
}
