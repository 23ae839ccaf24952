// Not a test: the link benchmark under Wine (or Windows). Against the
// simulator on COM port N (scripts/link_bench_wine.sh maps it onto a pty
// with devsim --rate 960): a full read and a full write, then 10 s of idle
// link, with each thread's CPU time (GetThreadTimes) and the rounds of the
// worker's and the watchdog's loops, each round one wake-up.
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>

#include "app/app_config.h"
#include "link/controller_link.h"
#include "protocol/scheduler.h"
#include "tools/bench/link_bench.h"

namespace {

using namespace link_bench;

std::set<DWORD> Threads() {
  std::set<DWORD> ids;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snap == INVALID_HANDLE_VALUE) return ids;
  THREADENTRY32 e{};
  e.dwSize = sizeof e;
  for (BOOL more = Thread32First(snap, &e); more; more = Thread32Next(snap, &e)) {
    if (e.th32OwnerProcessID == GetCurrentProcessId()) ids.insert(e.th32ThreadID);
  }
  CloseHandle(snap);
  return ids;
}

// The threads that the call starts.
std::set<DWORD> NewThreads(const std::function<bool()>& start, bool& ok) {
  const std::set<DWORD> before = Threads();
  ok = start();
  std::set<DWORD> found;
  for (DWORD id : Threads()) {
    if (before.count(id) == 0) found.insert(id);
  }
  return found;
}

double Seconds(const FILETIME& kernel, const FILETIME& user) {
  auto value = [](const FILETIME& t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
  return static_cast<double>(value(kernel) + value(user)) / 1e7;
}

double ThreadCpu(const std::set<DWORD>& ids) {
  double sum = 0;
  for (DWORD id : ids) {
    HANDLE h = OpenThread(THREAD_QUERY_INFORMATION, FALSE, id);
    if (!h) continue;
    FILETIME created, ended, kernel, user;
    if (GetThreadTimes(h, &created, &ended, &kernel, &user)) sum += Seconds(kernel, user);
    CloseHandle(h);
  }
  return sum;
}

double ProcessCpu() {
  FILETIME created, ended, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user)) return 0;
  return Seconds(kernel, user);
}

}  // namespace

int main(int argc, char** argv) {
  const int port = argc > 1 ? std::atoi(argv[1]) : 1;
  if (port <= 0 || port > 255) {
    std::printf("usage: link_bench COM_PORT_NUMBER\n");
    return 2;
  }
  const FullBytes bytes = CountFullReadAndWrite();
  Notifier notifier;
  g_notifier = &notifier;
  g_appConfig.comPort = static_cast<uint8_t>(port);
  g_linkMaker = MakeControllerLink;
  bool started = false, watchdogStarted = false, connected = false;
  const std::set<DWORD> worker = NewThreads(StartProtocolWorker, started);
  const std::set<DWORD> watchdog = NewThreads(StartResponseWatchdog, watchdogStarted);
  const std::set<DWORD> reader = NewThreads([] { return g_controllerLink->Connect() == 1; }, connected);
  std::printf("threads: worker, watchdog, reader started in this order\n");
  if (!started || !watchdogStarted || !connected) {
    std::printf("the link did not start on COM%d\n", port);
    ShutdownComms();
    return 1;
  }
  const bool ok = FullReadAndWrite(notifier, bytes);

  // Idle, still connected: nothing raised, the simulator silent.
  constexpr int IdleSeconds = 10;
  Sleep(500);  // the last cycle and tick end first
  struct Idle {
    const char* name;
    const std::set<DWORD>* ids;
    const std::atomic<uint64_t>* rounds;
    double cpu;
    uint64_t before;
  } threads[] = {{"worker", &worker, &ProtocolLoops.worker, 0, 0},
                 {"watchdog", &watchdog, &ProtocolLoops.watchdog, 0, 0},
                 {"reader", &reader, nullptr, 0, 0}};
  std::set<DWORD> ours;
  for (Idle& t : threads) {
    t.cpu = ThreadCpu(*t.ids);
    t.before = t.rounds ? t.rounds->load() : 0;
    ours.insert(t.ids->begin(), t.ids->end());
  }
  const double processBefore = ProcessCpu();
  std::printf("idle: %d s from now\n", IdleSeconds);  // the script samples the process from outside
  std::fflush(stdout);
  Sleep(IdleSeconds * 1000);
  const double process = ProcessCpu() - processBefore;
  std::printf("idle for %d s, connected, the simulator silent (CPU from GetThreadTimes, 10-ms steps under Wine):\n",
              IdleSeconds);
  double threadsCpu = 0;
  for (Idle& t : threads) {
    const double used = ThreadCpu(*t.ids) - t.cpu;
    threadsCpu += used;
    if (t.rounds) {
      PrintIdleThread(t.name, static_cast<long long>(t.rounds->load() - t.before), used, IdleSeconds);
    } else {
      std::printf("  %-9s      (wake-ups not counted)  %8.3f ms CPU (%.4f %% of a core), %zu thread(s) started by Connect\n",
                  t.name, used * 1e3, used * 100 / IdleSeconds, t.ids->size());
    }
  }
  std::printf("  process   %8.3f ms CPU (%.4f %% of a core) by GetProcessTimes, %.3f ms of it outside these threads\n",
              process * 1e3, process * 100 / IdleSeconds, (process - threadsCpu) * 1e3);
  std::printf("idle: over\n");
  std::fflush(stdout);
  Sleep(2000);  // every thread still there while the script takes its second sample
  ShutdownComms();
  g_notifier = nullptr;
  return ok ? 0 : 1;
}
