// Not a test: how long a full read and a full write take through the real
// link, worker and watchdog against the simulator at 960 bytes/s, next to
// the line time of their bytes; and, per thread, the wake-ups and CPU time
// of the idle link (worker, watchdog, reader) over 10 s.
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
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
  size_t sent = 0;      // requests; a pty carries them at once
  size_t answered = 0;  // answers; the simulator paces them at the line rate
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

double Seconds(clockid_t clock) {
  timespec t{};
  if (clock_gettime(clock, &t) != 0) return 0;
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double ProcessCpuSeconds() { return Seconds(CLOCK_PROCESS_CPUTIME_ID); }

// The threads of this process, by kernel thread id.
std::set<int> Tasks() {
  std::set<int> tids;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] != '.') tids.insert(std::atoi(e->d_name));
    }
    closedir(d);
  }
  return tids;
}

// The one thread that the call starts (0 when it started none, or more).
int NewThread(const std::function<bool()>& start, bool& ok) {
  const std::set<int> before = Tasks();
  ok = start();
  int found = 0;
  for (int tid : Tasks()) {
    if (before.count(tid) == 0) found = found == 0 ? tid : -1;
  }
  return found > 0 ? found : 0;
}

// What the kernel knows of one thread: every time it went to sleep or was
// preempted, it had to be woken again, so the context switches count the
// wake-ups; and its CPU time, through the thread's own CPU clock (the
// kernel's encoding of a thread id as a clock id, as glibc makes it).
struct ThreadSample {
  long long wakeups = 0;
  double cpu = 0;
};

ThreadSample Sample(int tid) {
  ThreadSample s;
  if (tid <= 0) return s;
  const std::string status = "/proc/self/task/" + std::to_string(tid) + "/status";
  if (FILE* f = std::fopen(status.c_str(), "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
      long long n = 0;
      if (std::sscanf(line, "voluntary_ctxt_switches: %lld", &n) == 1) s.wakeups += n;
      if (std::sscanf(line, "nonvoluntary_ctxt_switches: %lld", &n) == 1) s.wakeups += n;
    }
    std::fclose(f);
  }
  const clockid_t clock = static_cast<clockid_t>((~static_cast<unsigned>(tid) << 3) | 6);
  s.cpu = Seconds(clock);
  return s;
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
  const double paced = static_cast<double>(bytes.answered) / LineRate;
  std::printf("%-10s %6.3f s   line time at %d bytes/s: %6.3f s for all %zu bytes (%zu out, %zu in), "
              "%6.3f s for the %zu paced answer bytes\n",
              name, took, LineRate, line, bytes.sent + bytes.answered, bytes.sent, bytes.answered, paced,
              bytes.answered);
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
  bool started = false;
  const int worker = NewThread(StartProtocolWorker, started);
  bool watchdogStarted = false;
  const int watchdog = NewThread(StartResponseWatchdog, watchdogStarted);
  bool connected = false;
  const int reader = NewThread([] { return g_controllerLink->Connect() == 1; }, connected);
  if (!started || !watchdogStarted || !connected) {
    std::printf("the idle link did not start\n");
    return 1;
  }
  struct Idle {
    const char* name;
    int tid;
    ThreadSample before;
  } threads[] = {{"worker", worker, {}}, {"watchdog", watchdog, {}}, {"reader", reader, {}}};
  constexpr int IdleSeconds = 10;
  for (Idle& t : threads) t.before = Sample(t.tid);
  const double cpuBefore = ProcessCpuSeconds();
  std::this_thread::sleep_for(std::chrono::seconds(IdleSeconds));
  const double cpu = ProcessCpuSeconds() - cpuBefore;
  std::printf("idle for %d s after start-up (connected to a silent pty):\n", IdleSeconds);
  for (Idle& t : threads) {
    const ThreadSample now = Sample(t.tid);
    const long long wakeups = now.wakeups - t.before.wakeups;
    const double used = now.cpu - t.before.cpu;
    std::printf("  %-9s %6lld wake-ups (%5.1f/s)  %8.3f ms CPU (%.4f %% of a core)%s\n", t.name, wakeups,
                static_cast<double>(wakeups) / IdleSeconds, used * 1e3, used * 100 / IdleSeconds,
                t.tid == 0 ? "  (thread not found)" : "");
  }
  std::printf("  process   %8.3f ms CPU (%.4f %% of a core)\n", cpu * 1e3, cpu * 100 / IdleSeconds);
  ShutdownComms();
  ::close(master);
  g_notifier = nullptr;
  return ok ? 0 : 1;
}
