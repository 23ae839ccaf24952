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
#include <thread>

#include "app/app_config.h"
#include "link/controller_link.h"
#include "link/device_path.h"
#include "protocol/scheduler.h"
#include "tools/bench/link_bench.h"
#include "tools/devsim/line.h"

namespace {

using namespace link_bench;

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

}  // namespace

int main() {
  const FullBytes bytes = CountFullReadAndWrite();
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
  g_linkMaker = MakeControllerLink;
  // The product's 100-ms cycle and tick.
  if (!StartProtocolWorker() || !StartResponseWatchdog() || g_controllerLink->Connect() != 1) {
    std::printf("the link did not start\n");
    return 1;
  }
  const bool ok = FullReadAndWrite(notifier, bytes);
  ShutdownComms();
  line.Stop();

  // Idle: nothing raised, the reader in its wait on a line that stays silent
  // (a bare pty, nothing serving it).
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
  // The start-up cycle and tick end first.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  for (Idle& t : threads) t.before = Sample(t.tid);
  const uint64_t workerLoops = ProtocolLoops.worker, watchdogLoops = ProtocolLoops.watchdog;
  const double cpuBefore = ProcessCpuSeconds();
  std::this_thread::sleep_for(std::chrono::seconds(IdleSeconds));
  const double cpu = ProcessCpuSeconds() - cpuBefore;
  std::printf("idle for %d s after start-up (connected to a silent pty):\n", IdleSeconds);
  for (Idle& t : threads) {
    const ThreadSample now = Sample(t.tid);
    PrintIdleThread(t.name, now.wakeups - t.before.wakeups, now.cpu - t.before.cpu, IdleSeconds,
                    t.tid == 0 ? "  (thread not found)" : "");
  }
  std::printf("  rounds of their loops: worker %llu, watchdog %llu\n",
              static_cast<unsigned long long>(ProtocolLoops.worker - workerLoops),
              static_cast<unsigned long long>(ProtocolLoops.watchdog - watchdogLoops));
  std::printf("  process   %8.3f ms CPU (%.4f %% of a core)\n", cpu * 1e3, cpu * 100 / IdleSeconds);
  ShutdownComms();
  ::close(master);
  g_notifier = nullptr;
  return ok ? 0 : 1;
}
