#include "protocol/scheduler.h"

#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "protocol/block_reads.h"
#include "protocol/commands.h"
#include "protocol/frame.h"
#include "protocol/seams.h"
#include "protocol/thread_priority.h"
#include "protocol/wire_trace.h"
#include "protocol/wake_event.h"

PendingRequestFlags PendingRequests;
ProtocolLoopCounts ProtocolLoops;
void (*g_workerIdleHook)() = nullptr;

namespace {

// A running flag and the thread; the thread object is touched by the main
// thread only.
struct ProtocolThread {
  std::atomic<bool> running{false};
  std::thread thread;
};

ProtocolThread worker;
ProtocolThread watchdog;
std::unique_ptr<LinkPort> theLink;
LinkPort* linkFront = nullptr;
std::atomic<long long> tickMs{100};

std::chrono::milliseconds Tick() { return std::chrono::milliseconds(tickMs.load()); }

struct Request {
  std::atomic<bool>& flag;
  void (*send)();
};

// In priority order: the first raised flag is served.
const Request Requests[] = {
    {PendingRequests.readExternalInputs, [] { SendReadBlock('s'); }},
    {PendingRequests.readSchedule[0], [] { SendReadBlock('1'); }},
    {PendingRequests.readSchedule[1], [] { SendReadBlock('2'); }},
    {PendingRequests.readSchedule[2], [] { SendReadBlock('3'); }},
    {PendingRequests.readSchedule[3], [] { SendReadBlock('4'); }},
    {PendingRequests.readSchedule[4], [] { SendReadBlock('5'); }},
    {PendingRequests.readClock, SendReadClock},
    {PendingRequests.readCorrection, SendReadCorrection},
    {PendingRequests.readVersion, SendReadVersion},
    {PendingRequests.writeExternalInputs, SendWriteExternalInputs},
    {PendingRequests.writeSchedule[0], [] { SendWriteSchedule(1); }},
    {PendingRequests.writeSchedule[1], [] { SendWriteSchedule(2); }},
    {PendingRequests.writeSchedule[2], [] { SendWriteSchedule(3); }},
    {PendingRequests.writeSchedule[3], [] { SendWriteSchedule(4); }},
    // The flag is up before the frame reaches the link, so its ACK finds it.
    {PendingRequests.writeSchedule[4], [] { LastWritePending = true; SendWriteSchedule(5); }},
    {PendingRequests.setClock, SendSetClock},
    {PendingRequests.setCorrection, SendSetCorrection},
};

void ServeFirstRaised() {
  for (const Request& r : Requests) {
    // One atomic step: a flag raised again meanwhile means a second request.
    if (r.flag.exchange(false)) {
      r.send();
      return;
    }
  }
}

// Nothing to parse, nothing awaited, no read to tell, nothing to send: the
// worker may sleep until a raise, a frame or a stop signals it.
bool WorkerIdle() {
  return (LinkState & (Awaiting | FrameReady)) == 0 && !AnyRaised() && !BlockReadsOpen();
}

bool AnswerTimed() {
  std::lock_guard<std::mutex> timeout(TimeoutLock);
  return ResponseTicks != -1;
}

void ProtocolWorker() {
  {
    std::lock_guard<std::mutex> timeout(TimeoutLock);
    ResponseTicks = -1;
  }
  for (;;) {
    // The flag after the count, or a stop just before would be lost.
    const uint64_t seen = WorkerWake.Count();
    if (!worker.running) break;
    // Idle, also at the start: the first pass is the one a raise wakes, so
    // the first request goes out at once, not a cycle after an empty pass.
    if (WorkerIdle()) {
      if (g_workerIdleHook) g_workerIdleHook();
      WorkerWake.Wait(seen);
      continue;
    }
    ++ProtocolLoops.worker;
    WorkerCycle();
    // The cycle: a whole one after every pass, also before an idle sleep,
    // so that cycles never come closer than the tick.
    WorkerWake.Pause(Tick(), worker.running);
  }
}

void ResponseWatchdog() {
  SetCurrentThreadPriority(ThreadPriority::TimeCritical);
  while (watchdog.running) {
    ++ProtocolLoops.watchdog;
    // No wait open, no tick to count: sleep until one opens. The flag is
    // looked at again after the count, or a stop just before would be lost.
    const uint64_t seen = WatchdogWake.Count();
    if (!watchdog.running) break;
    if (!AnswerTimed()) {
      WatchdogWake.Wait(seen);
      if (!AnswerTimed()) continue;
    }
    // A whole tick after the wait opened or after the last tick.
    WatchdogWake.Pause(Tick(), watchdog.running);
    if (watchdog.running) WatchdogTick();
  }
}

void DestroyLink() {
  const bool published = g_linkPort == theLink.get() || (linkFront && g_linkPort == linkFront);
  theLink.reset();  // disconnects: the reader has ended before the lock goes
  if (published) g_linkPort = nullptr;
}

}  // namespace

void SetLinkFront(LinkPort* front) { linkFront = front; }

void WorkerCycle() {
  FrameBuffer copy;
  if (TakeFrame(copy)) DispatchFrame(copy);
  SettleBlockReads();
  if (!IsAwaiting()) ServeFirstRaised();
}

bool AnyRaised() {
  for (const Request& r : Requests) {
    if (r.flag) return true;
  }
  return false;
}

void SetProtocolTick(std::chrono::milliseconds tick) { tickMs = tick.count(); }

void Raise(std::atomic<bool>& flag) { Raise({&flag}); }

void Raise(std::initializer_list<std::atomic<bool>*> flags) {
  for (std::atomic<bool>* flag : flags) *flag = true;
  WorkerWake.Signal();
}

void RaiseBlockReads() {
  PendingRequestFlags& p = PendingRequests;
  Raise({&p.readSchedule[0], &p.readSchedule[1], &p.readSchedule[2], &p.readSchedule[3], &p.readSchedule[4],
         &p.readExternalInputs});
}

void RaiseBlockWrites() {
  PendingRequestFlags& p = PendingRequests;
  Raise({&p.writeSchedule[0], &p.writeSchedule[1], &p.writeSchedule[2], &p.writeSchedule[3], &p.writeSchedule[4],
         &p.writeExternalInputs});
}

bool StartProtocolWorker() {
  if (worker.thread.joinable()) return false;
  theLink = g_linkMaker ? g_linkMaker() : nullptr;
  if (!theLink) return false;
  g_linkPort = linkFront ? linkFront : theLink.get();
  {
    LinkLockGuard lock;
    LinkState = 0;
  }
  worker.running = true;
  try {
    worker.thread = std::thread(ProtocolWorker);
  } catch (const std::system_error&) {
    worker.running = false;
    DestroyLink();
    return false;
  }
  return true;
}

bool StartResponseWatchdog() {
  if (watchdog.thread.joinable()) return false;
  watchdog.running = true;
  try {
    watchdog.thread = std::thread(ResponseWatchdog);
  } catch (const std::system_error&) {
    watchdog.running = false;
    return false;
  }
  return true;
}

void StopResponseWatchdog() {
  watchdog.running = false;
  WatchdogWake.Signal();
  // Also waits for a communication-error box still open.
  if (watchdog.thread.joinable()) watchdog.thread.join();
}

void StopProtocolWorker() {
  worker.running = false;
  WorkerWake.Signal();
  if (worker.thread.joinable()) worker.thread.join();
  DestroyLink();
}

void ShutdownComms() {
  if (watchdog.thread.joinable()) StopResponseWatchdog();
  if (worker.thread.joinable()) StopProtocolWorker();
}

void ClearAllRequests() {
  // readCorrection and setCorrection stay: they are served after a time-out.
  PendingRequests.readExternalInputs = false;
  for (auto& f : PendingRequests.readSchedule) f = false;
  PendingRequests.readClock = false;
  PendingRequests.readVersion = false;
  PendingRequests.writeExternalInputs = false;
  for (auto& f : PendingRequests.writeSchedule) f = false;
  PendingRequests.setClock = false;
}

void WatchdogTick() {
  {
    std::lock_guard<std::mutex> timeout(TimeoutLock);
    if (ResponseTicks == -1) return;
    if (++ResponseTicks < ResponseTimeoutTicks) return;
    ResponseTicks = -1;
  }
  {
    // TimeoutLock is released first: LinkLock is never taken under it.
    LinkLockGuard lock;
    // Before the wait ends: the worker, seeing it ended, must not tell the
    // read as well; the time-out's own box says it.
    ForgetBlockReads();
    LinkState = 0;
    ClearAllRequests();
    // A later ACK to another request must not read as the end of a write.
    LastWritePending = false;
  }
  TraceTimeout();
  if (g_notifier) {
    g_notifier->Post(NotifyTarget::MainWindow, UM_WAIT_TIMED_OUT);
    g_notifier->ShowCommError();
  }
}
