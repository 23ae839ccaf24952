// Raised requests go out one at a time in a fixed priority order; a wait
// that sees no answer for 200 ticks ends in the communication error.
#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <thread>  // for std::chrono: <chrono> fails to build with the CP932 execution charset

// A raised flag asks for its request to be sent once. Declared in priority
// order: the worker serves the first raised flag.
struct PendingRequestFlags {
  std::atomic<bool> readExternalInputs{false};
  std::atomic<bool> readSchedule[5]{};
  std::atomic<bool> readClock{false};
  std::atomic<bool> readCorrection{false};
  std::atomic<bool> readVersion{false};
  std::atomic<bool> writeExternalInputs{false};
  std::atomic<bool> writeSchedule[5]{};
  std::atomic<bool> setClock{false};
  std::atomic<bool> setCorrection{false};
};
extern PendingRequestFlags PendingRequests;

// How a window asks for a request: raises the flag and wakes the worker,
// which sleeps while nothing is raised and no answer is awaited. Flags that
// belong together are raised in one call, so the worker, woken once, finds
// them all up and serves them in priority order.
void Raise(std::atomic<bool>& flag);
void Raise(std::initializer_list<std::atomic<bool>*> flags);
// The six blocks' reads, or writes, in one call: a full read or write. The
// worker serves the external inputs first, then schedules 1 to 5.
void RaiseBlockReads();
void RaiseBlockWrites();
// True while any request is raised and not yet served.
bool AnyRaised();

class LinkPort;

// False, and nothing started, while the worker runs or g_linkMaker gives no
// link.
bool StartProtocolWorker();
// dimctl watches what goes out: a port that forwards to the worker's link,
// published by the next StartProtocolWorker instead of the link itself
// (nullptr: the link itself, as the setting tool has it).
void SetLinkFront(LinkPort* front);
bool StartResponseWatchdog();
void StopResponseWatchdog();
void StopProtocolWorker();
void ShutdownComms();
void ClearAllRequests();
// One pass of the worker, without its pause: parse a frame that has come,
// tell the block reads that ended without their block, and send the first
// raised request when no answer is awaited. Tests run the worker by hand
// with it.
void WorkerCycle();
void WatchdogTick();

// The worker's cycle and the watchdog's tick (100 ms in the product; tests
// may run the same logic faster). Read at every pause, so a test may also
// change it while the threads run.
void SetProtocolTick(std::chrono::milliseconds tick);
constexpr int ResponseTimeoutTicks = 200;

// How often each thread has come round its loop: once per cycle or tick,
// and never while it sleeps idle. Read by tests and the benchmark.
struct ProtocolLoopCounts {
  std::atomic<uint64_t> worker{0};
  std::atomic<uint64_t> watchdog{0};
};
extern ProtocolLoopCounts ProtocolLoops;

// Tests only: run by the worker between its look that found nothing to do
// and its wait, where a raise must still wake it. Set while it is stopped.
extern void (*g_workerIdleHook)();
