#include "protocol/scheduler.h"

#include <gtest/gtest.h>

#include <future>

#include "app/app_config.h"
#include "link/controller_link.h"
#include "protocol/commands.h"
#include "protocol/frame.h"
#include "tests/link/fake_device.h"
#include "tests/protocol/wire_fixture.h"

namespace link_test {
namespace {

using Codes = std::vector<std::string>;
constexpr auto ShortTick = std::chrono::milliseconds(1);

std::vector<std::atomic<bool>*> AllFlags() {
  PendingRequestFlags& p = PendingRequests;
  std::vector<std::atomic<bool>*> flags{&p.readExternalInputs};
  for (auto& f : p.readSchedule) flags.push_back(&f);
  flags.insert(flags.end(), {&p.readClock, &p.readCorrection, &p.readVersion, &p.writeExternalInputs});
  for (auto& f : p.writeSchedule) flags.push_back(&f);
  flags.insert(flags.end(), {&p.setClock, &p.setCorrection});
  return flags;
}

void LowerAll() {
  for (auto* f : AllFlags()) *f = false;
}

int32_t Ticks() {
  std::lock_guard<std::mutex> lock(TimeoutLock);
  return ResponseTicks;
}

// The worker, the watchdog and the real ControllerLink over a fake device
// that answers every request frame.
class SchedulerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LowerAll();
    ResetFrameState();
    SetProtocolTick(ShortTick);
    SetSerialDeviceFactory([line = line] { return std::make_unique<FakeDevice>(line); });
    line->responder = [](const Bytes&) { return Bytes{ACK}; };
    g_notifier = &notifier;
    g_appConfig.comPort = 1;
    g_linkMaker = MakeControllerLink;
  }
  void TearDown() override {
    notifier.ReleaseBox();
    ShutdownComms();
    SetSerialDeviceFactory(nullptr);
    SetProtocolTick(std::chrono::milliseconds(100));
    g_notifier = nullptr;
    g_linkMaker = nullptr;
    LowerAll();
    ResetFrameState();
  }

  void StartConnected() {
    ASSERT_TRUE(StartProtocolWorker());
    ASSERT_TRUE(StartResponseWatchdog());
    ASSERT_NE(g_controllerLink, nullptr);
    ASSERT_EQ(g_controllerLink->Connect(), 1);
  }
  bool WaitForWrites(size_t n) {
    return WaitUntil([&] { return line->Writes().size() >= n; });
  }
  // The first request goes out alone and its answer is held, so the flags
  // raised next are all up before the worker chooses among them.
  void SendFirstAndHold(std::atomic<bool>& first) {
    {
      std::lock_guard<std::mutex> lock(line->m);
      line->holdAnswers = true;
    }
    Raise(first);
    ASSERT_TRUE(WaitForWrites(1));
  }

  // Until neither thread comes round its loop any more: both sleep idle.
  // Polled; a loop that keeps coming round never satisfies it.
  static bool WaitUntilBothSleep() {
    return WaitUntil([] {
      const uint64_t worker = ProtocolLoops.worker, watchdog = ProtocolLoops.watchdog;
      std::this_thread::sleep_for(ShortTick * 20);
      return worker == ProtocolLoops.worker && watchdog == ProtocolLoops.watchdog;
    });
  }

  std::shared_ptr<FakeLine> line = std::make_shared<FakeLine>();
  ThreadSafeNotifier notifier;
  ThreadSafeNotifier spareNotifiers[2];  // outlive the threads, like notifier
};

TEST(ClearAllRequests, LowersEverythingButTheTwoCorrectionRequests) {
  for (auto* f : AllFlags()) *f = true;
  ClearAllRequests();
  for (auto* f : AllFlags()) {
    const bool kept = f == &PendingRequests.readCorrection || f == &PendingRequests.setCorrection;
    EXPECT_EQ(f->load(), kept);
  }
  LowerAll();
}

// WatchdogTick alone, with a link that records its lock depth.
class WatchdogTickTest : public ::testing::Test {
 protected:
  class DepthLink : public LinkPort {
   public:
    void Transmit(const uint8_t*, uint32_t) override {}
    void Lock() override {
      m.lock();
      ++depth;
    }
    void Unlock() override {
      --depth;
      m.unlock();
    }
    std::recursive_mutex m;
    int depth = 0;
  };
  class BoxProbe : public WindowNotifier {
   public:
    explicit BoxProbe(DepthLink& link) : link_(link) {}
    void Post(NotifyTarget, unsigned, uintptr_t) override {}
    void ShowCommError() override {
      ++boxes;
      linkLockHeld = link_.depth != 0;
      // TimeoutLock free: another thread can take it.
      timeoutLockFree = std::async(std::launch::async, [] {
                          std::lock_guard<std::mutex> lock(TimeoutLock);
                          return true;
                        }).wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    }
    int boxes = 0;
    bool linkLockHeld = true;
    bool timeoutLockFree = false;

   private:
    DepthLink& link_;
  };

  void SetUp() override {
    g_linkPort = &link;
    g_notifier = &box;
    ResetFrameState();
    LowerAll();
  }
  void TearDown() override {
    ResetFrameState();
    LowerAll();
    g_linkPort = nullptr;
    g_notifier = nullptr;
  }

  DepthLink link;
  BoxProbe box{link};
};

TEST_F(WatchdogTickTest, TheTwoHundredthTickEndsTheWaitAndShowsTheBoxHoldingNoLock) {
  {
    LinkLockGuard lock;
    LinkState = Awaiting | EtxSeen | CheckCharSeen;
  }
  {
    std::lock_guard<std::mutex> lock(TimeoutLock);
    ResponseTicks = 0;
  }
  PendingRequests.readClock = true;
  PendingRequests.readCorrection = true;
  LastWritePending = true;
  for (int i = 1; i < ResponseTimeoutTicks; ++i) WatchdogTick();
  EXPECT_EQ(box.boxes, 0);
  EXPECT_EQ(Ticks(), ResponseTimeoutTicks - 1);
  WatchdogTick();
  EXPECT_EQ(box.boxes, 1);
  EXPECT_FALSE(box.linkLockHeld);
  EXPECT_TRUE(box.timeoutLockFree);
  EXPECT_EQ(Ticks(), -1);
  EXPECT_EQ(LinkState.load(), 0);
  EXPECT_FALSE(PendingRequests.readClock);
  EXPECT_TRUE(PendingRequests.readCorrection);
  EXPECT_FALSE(LastWritePending) << "a later ACK must not read as the end of a write";
  for (int i = 0; i < 3 * ResponseTimeoutTicks; ++i) WatchdogTick();
  EXPECT_EQ(box.boxes, 1) << "no wait, no ticks counted";
}

TEST_F(SchedulerTest, RaisedFlagsGoOutOneAtATimeInPriorityOrder) {
  StartConnected();
  SendFirstAndHold(PendingRequests.readExternalInputs);
  PendingRequestFlags& p = PendingRequests;
  for (std::atomic<bool>* f : {&p.setCorrection, &p.setClock, &p.writeSchedule[4], &p.writeSchedule[0],
                               &p.writeExternalInputs, &p.readVersion, &p.readCorrection, &p.readClock,
                               &p.readSchedule[2], &p.readSchedule[0]}) {
    Raise(*f);
  }
  line->ReleaseAnswers();
  ASSERT_TRUE(WaitForWrites(11));
  EXPECT_EQ(line->WrittenCodes(),
            (Codes{"D2s", "D21", "D23", "T2", "T5", "V1", "D1s", "D11", "D15", "T1", "T4"}));
  EXPECT_TRUE(WaitUntil([&] { return notifier.Posted(UM_WRITE_DONE); }));
}

TEST_F(SchedulerTest, LastWritePendingIsUpBeforeTheFrameOfScheduleFiveReachesTheLink) {
  std::vector<std::pair<std::string, bool>> seen;
  line->responder = [&](const Bytes& frame) {
    seen.emplace_back(CodeOf(frame), LastWritePending.load());
    return Bytes{ACK};
  };
  StartConnected();
  SendFirstAndHold(PendingRequests.writeExternalInputs);
  for (auto& f : PendingRequests.writeSchedule) Raise(f);
  line->ReleaseAnswers();
  ASSERT_TRUE(WaitUntil([&] { return notifier.Posted(UM_WRITE_DONE); }));
  ShutdownComms();
  const std::vector<std::pair<std::string, bool>> expected{{"D1s", false}, {"D11", false}, {"D12", false},
                                                           {"D13", false}, {"D14", false}, {"D15", true}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(notifier.Posts(), (std::vector<unsigned>{UM_WRITE_DONE}));
}

TEST_F(SchedulerTest, WriteErrorByteIsReportedAndTheRemainingWritesAreStillServed) {
  line->responder = [](const Bytes& frame) { return CodeOf(frame) == "D1s" ? Bytes{WriteErrorByte} : Bytes{ACK}; };
  StartConnected();
  SendFirstAndHold(PendingRequests.writeExternalInputs);
  for (auto& f : PendingRequests.writeSchedule) Raise(f);
  line->ReleaseAnswers();
  ASSERT_TRUE(WaitUntil([&] { return notifier.Posted(UM_WRITE_DONE); }));
  EXPECT_EQ(line->WrittenCodes(), (Codes{"D1s", "D11", "D12", "D13", "D14", "D15"}));
  EXPECT_EQ(notifier.Posts(), (std::vector<unsigned>{UM_WRITE_FAILED, UM_WRITE_DONE}));
  EXPECT_EQ(notifier.BoxesShown(), 0);
}

// A device that never answers usefully: one box after the time-out, and the
// other raised requests dropped with it.
TEST_F(SchedulerTest, NakOrSilenceEndsInExactlyOneCommunicationError) {
  int run = 0;
  for (const Bytes& answer : {Bytes{NAK}, Bytes{}}) {
    SCOPED_TRACE(answer.empty() ? "silent" : "NAK");
    ThreadSafeNotifier& boxes = spareNotifiers[run++];
    g_notifier = &boxes;
    line = std::make_shared<FakeLine>();
    SetSerialDeviceFactory([line = line] { return std::make_unique<FakeDevice>(line); });
    line->responder = [answer](const Bytes&) { return answer; };
    StartConnected();
    SendFirstAndHold(PendingRequests.readSchedule[0]);
    Raise({&PendingRequests.readClock, &PendingRequests.writeSchedule[1]});
    line->ReleaseAnswers();
    ASSERT_TRUE(WaitUntil([&] { return boxes.BoxesShown() >= 1; }));
    // Long enough for a second time-out, had anything been sent again.
    std::this_thread::sleep_for(ShortTick * ResponseTimeoutTicks * 5);
    EXPECT_EQ(boxes.BoxesShown(), 1);
    EXPECT_EQ(line->WrittenCodes(), (Codes{"D21"}));
    EXPECT_FALSE(PendingRequests.readClock);
    EXPECT_FALSE(PendingRequests.writeSchedule[1]);
    EXPECT_FALSE(IsAwaiting());
    ShutdownComms();
    g_notifier = &notifier;
  }
}

TEST_F(SchedulerTest, CorrectionRequestOutlivesTheTimeOutAndEndsInASecondBox) {
  line->responder = [](const Bytes&) { return Bytes{}; };
  StartConnected();
  SendFirstAndHold(PendingRequests.readClock);
  Raise(PendingRequests.readCorrection);
  ASSERT_TRUE(WaitUntil([&] { return notifier.BoxesShown() >= 2; }));
  EXPECT_EQ(line->WrittenCodes(), (Codes{"T2", "T5"}));
}

// The mended choice: after a time-out of schedule 5's write, an ACK to some
// other request is not reported as a finished write.
TEST_F(SchedulerTest, AckAfterATimedOutScheduleFiveWriteIsNotAWriteDone) {
  line->responder = [](const Bytes& frame) { return CodeOf(frame) == "D15" ? Bytes{} : Bytes{ACK}; };
  StartConnected();
  Raise(PendingRequests.writeSchedule[4]);
  ASSERT_TRUE(WaitUntil([&] { return notifier.BoxesClosed() >= 1; }));
  Raise(PendingRequests.readVersion);
  ASSERT_TRUE(WaitForWrites(2));
  ASSERT_TRUE(WaitUntil([] { return !IsAwaiting(); }));
  EXPECT_EQ(line->WrittenCodes(), (Codes{"D15", "V1"}));
  EXPECT_FALSE(notifier.Posted(UM_WRITE_DONE));
}

TEST_F(SchedulerTest, StopWaitsForAnOpenCommunicationErrorBox) {
  line->responder = [](const Bytes&) { return Bytes{}; };
  notifier.HoldBox();
  StartConnected();
  Raise(PendingRequests.readClock);
  ASSERT_TRUE(WaitUntil([&] { return notifier.BoxesShown() == 1; }));
  // The box holds no lock: a frame's hand-over still gets LinkLock.
  auto locker = std::async(std::launch::async, [] {
    g_controllerLink->Lock();
    g_controllerLink->Unlock();
  });
  EXPECT_EQ(locker.wait_for(Deadline), std::future_status::ready);
  auto stop = std::async(std::launch::async, [] { ShutdownComms(); });
  EXPECT_EQ(stop.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  notifier.ReleaseBox();
  EXPECT_EQ(stop.wait_for(Deadline), std::future_status::ready);
  EXPECT_EQ(g_controllerLink, nullptr);
}

TEST_F(SchedulerTest, SecondShutdownDoesNothing) {
  StartConnected();
  ShutdownComms();
  EXPECT_EQ(g_controllerLink, nullptr);
  EXPECT_EQ(g_linkPort, nullptr);
  const std::vector<std::string> calls = line->Calls();
  EXPECT_EQ(calls.back(), "close");
  EXPECT_EQ(line->Get(line->destroyed), 1);
  ShutdownComms();
  EXPECT_EQ(line->Calls(), calls);
  EXPECT_EQ(line->Get(line->destroyed), 1);
}

TEST_F(SchedulerTest, ManyStartStopCyclesEndEveryThread) {
  for (int cycle = 0; cycle < 20; ++cycle) {
    SCOPED_TRACE(cycle);
    StartConnected();
    EXPECT_FALSE(StartProtocolWorker()) << "one worker at a time";
    Raise(PendingRequests.readVersion);
    ASSERT_TRUE(WaitForWrites(static_cast<size_t>(cycle + 1)));
    ShutdownComms();
    ASSERT_EQ(g_controllerLink, nullptr);
  }
  EXPECT_EQ(line->Get(line->destroyed), 20);
}

// A stop that comes while a thread is between its look at the running flag
// and its sleep must still end it: started and stopped at once, many times.
TEST_F(SchedulerTest, StopsRightAfterTheStartEndBothThreads) {
  for (int cycle = 0; cycle < 300; ++cycle) {
    ASSERT_TRUE(StartProtocolWorker());
    ASSERT_TRUE(StartResponseWatchdog());
    auto stop = std::async(std::launch::async, [] { ShutdownComms(); });
    ASSERT_EQ(stop.wait_for(Deadline), std::future_status::ready) << "cycle " << cycle;
  }
}

TEST_F(SchedulerTest, WorkerSetsResponseTicksIdleAndTheLinkStartsUnconnected) {
  {
    std::lock_guard<std::mutex> lock(TimeoutLock);
    ResponseTicks = 5;
  }
  ASSERT_TRUE(StartProtocolWorker());
  EXPECT_FALSE(g_controllerLink->IsOpen());
  EXPECT_EQ(g_linkPort, static_cast<LinkPort*>(g_controllerLink));
  EXPECT_TRUE(WaitUntil([] { return Ticks() == -1; }));
  EXPECT_EQ(LinkState.load(), 0);
}

std::unique_ptr<LinkPort> NoLink() { return nullptr; }

TEST_F(SchedulerTest, WithoutALinkFromItsMakerTheWorkerDoesNotStart) {
  for (LinkMaker maker : {LinkMaker(nullptr), NoLink}) {
    g_linkMaker = maker;
    EXPECT_FALSE(StartProtocolWorker());
    EXPECT_EQ(g_linkPort, nullptr);
    EXPECT_EQ(g_controllerLink, nullptr);
  }
  g_linkMaker = MakeControllerLink;
  EXPECT_TRUE(StartProtocolWorker()) << "nothing of the failed starts is left running";
}

// Any LinkPort will do: the worker sends through the one its maker gave and
// destroys it at the stop.
struct MadeLink : LinkPort {
  static inline wire_fixture::RecordingLink* recorder = nullptr;
  static inline int destroyed = 0;
  ~MadeLink() override { ++destroyed; }
  void Transmit(const uint8_t* bytes, uint32_t count) override { recorder->Transmit(bytes, count); }
  void Lock() override { recorder->Lock(); }
  void Unlock() override { recorder->Unlock(); }
};

TEST_F(SchedulerTest, TheWorkerOwnsTheLinkItsMakerGave) {
  wire_fixture::RecordingLink recorder;
  MadeLink::recorder = &recorder;
  MadeLink::destroyed = 0;
  g_linkMaker = [] { return std::unique_ptr<LinkPort>(std::make_unique<MadeLink>()); };
  ASSERT_TRUE(StartProtocolWorker());
  EXPECT_EQ(g_controllerLink, nullptr);
  Raise(PendingRequests.readVersion);
  ASSERT_TRUE(WaitUntil([] { return IsAwaiting(); }));
  StopProtocolWorker();
  EXPECT_EQ(MadeLink::destroyed, 1);
  EXPECT_EQ(g_linkPort, nullptr);
  EXPECT_EQ(recorder.frames, std::vector<wire_fixture::ByteVec>{wire_fixture::MakeFrame("V1")});
}

// Idle: nothing raised, nothing awaited. Neither thread comes round its loop,
// however many ticks pass; the reader is the only one waiting on the line.
TEST_F(SchedulerTest, IdleThreadsSleepInsteadOfComingRoundEveryTick) {
  StartConnected();
  ASSERT_TRUE(WaitUntilBothSleep());
  const uint64_t worker = ProtocolLoops.worker, watchdog = ProtocolLoops.watchdog;
  std::this_thread::sleep_for(ShortTick * ResponseTimeoutTicks);
  EXPECT_EQ(ProtocolLoops.worker, worker);
  EXPECT_EQ(ProtocolLoops.watchdog, watchdog);
  // And after a served request, idle again.
  Raise(PendingRequests.readVersion);
  ASSERT_TRUE(WaitForWrites(1));
  ASSERT_TRUE(WaitUntilBothSleep());
  const uint64_t after = ProtocolLoops.worker;
  std::this_thread::sleep_for(ShortTick * ResponseTimeoutTicks);
  EXPECT_EQ(ProtocolLoops.worker, after);
}

// Once asleep, the cycle is made an hour long: whatever goes out now was
// woken for, not found on a cycle. The stop, too, must not wait out the hour.
TEST_F(SchedulerTest, RaiseWakesTheSleepingWorkerAtOnce) {
  StartConnected();
  ASSERT_TRUE(WaitUntilBothSleep());
  SetProtocolTick(std::chrono::hours(1));
  Raise(PendingRequests.readClock);
  ASSERT_TRUE(WaitForWrites(1));
  EXPECT_EQ(line->WrittenCodes(), (Codes{"T2"}));
  auto stop = std::async(std::launch::async, [] { ShutdownComms(); });
  EXPECT_EQ(stop.wait_for(Deadline), std::future_status::ready) << "the stop cuts the hour short";
}

TEST_F(SchedulerTest, FrameArrivingWhileTheWorkerSleepsIsParsed) {
  StartConnected();
  ASSERT_TRUE(WaitUntilBothSleep());
  SetProtocolTick(std::chrono::hours(1));
  // A late answer, as after a time-out: nothing awaits it, and it is still
  // parsed and delivered.
  line->Deliver(wire_fixture::MakeFrame("V21203"));
  EXPECT_TRUE(WaitUntil([&] { return notifier.Posted(UM_VERSION_READ); }));
  auto stop = std::async(std::launch::async, [] { ShutdownComms(); });
  EXPECT_EQ(stop.wait_for(Deadline), std::future_status::ready);
}

// The worker makes no pass before there is work: with an hour-long cycle, a
// request raised after the start goes out on its first pass, not an hour
// after an empty pass at the start.
TEST_F(SchedulerTest, TheFirstRaiseIsServedOnTheWorkersFirstPass) {
  static std::atomic<bool> asleep{false};
  asleep = false;
  g_workerIdleHook = [] { asleep = true; };
  struct Stop {
    ~Stop() {
      ShutdownComms();
      g_workerIdleHook = nullptr;
    }
  } stop;
  SetProtocolTick(std::chrono::hours(1));
  const uint64_t passes = ProtocolLoops.worker;
  StartConnected();
  ASSERT_TRUE(WaitUntil([] { return asleep.load(); })) << "the worker did not sleep idle from its start";
  EXPECT_EQ(ProtocolLoops.worker, passes) << "a pass with nothing to do";
  Raise(PendingRequests.readClock);
  ASSERT_TRUE(WaitForWrites(1));
  EXPECT_EQ(ProtocolLoops.worker - passes, 1u);
  EXPECT_EQ(line->WrittenCodes(), (Codes{"T2"}));
}

// A raise that lands after the worker has found nothing to do but before it
// sleeps must still wake it: nothing else would until the next raise.
TEST_F(SchedulerTest, ARaiseBetweenTheIdleLookAndTheWaitIsServed) {
  static std::atomic<bool> armed{false};
  armed = false;
  g_workerIdleHook = [] {
    if (armed.exchange(false)) Raise(PendingRequests.readVersion);
  };
  StartConnected();
  ASSERT_TRUE(WaitUntilBothSleep());
  armed = true;
  Raise(PendingRequests.readClock);  // served, then the worker looks again
  EXPECT_TRUE(WaitForWrites(2));
  EXPECT_FALSE(armed);
  EXPECT_EQ(line->WrittenCodes(), (Codes{"T2", "V1"}));
  ShutdownComms();
  g_workerIdleHook = nullptr;
}

// While an answer is awaited the cadence is the device's: the watchdog
// counts exactly 200 ticks, one round of its loop each, from the request to
// the box, and the worker keeps coming round meanwhile instead of sleeping
// (a sleeping worker would come round once or twice; a slow machine under a
// sanitizer misses some ticks, so only most of them are asked for).
TEST_F(SchedulerTest, AWaitFromIdleTimesOutAfterExactlyTwoHundredTicks) {
  line->responder = [](const Bytes&) { return Bytes{}; };
  StartConnected();
  ASSERT_TRUE(WaitUntilBothSleep());
  const uint64_t worker = ProtocolLoops.worker, watchdog = ProtocolLoops.watchdog;
  Raise(PendingRequests.readClock);
  ASSERT_TRUE(WaitUntil([&] { return notifier.BoxesClosed() >= 1; }));
  ASSERT_TRUE(WaitUntilBothSleep());
  EXPECT_EQ(ProtocolLoops.watchdog - watchdog, static_cast<uint64_t>(ResponseTimeoutTicks));
  EXPECT_GE(ProtocolLoops.worker - worker, static_cast<uint64_t>(ResponseTimeoutTicks) / 2);
  EXPECT_EQ(line->WrittenCodes(), (Codes{"T2"}));
  EXPECT_EQ(notifier.BoxesShown(), 1);
}

// A raise in the middle of a cycle does not cut it short: requests answered
// at once, each raising the next, still go out a whole tick apart.
TEST_F(SchedulerTest, RaisesDuringAnAnsweredRequestKeepTheCyclesATickApart) {
  constexpr auto Tick = std::chrono::milliseconds(30);
  SetProtocolTick(Tick);
  std::vector<std::chrono::steady_clock::time_point> sent;
  line->responder = [&](const Bytes&) {
    sent.push_back(std::chrono::steady_clock::now());
    if (sent.size() < 6) Raise(PendingRequests.readVersion);
    return Bytes{ACK};
  };
  StartConnected();
  Raise(PendingRequests.readVersion);
  ASSERT_TRUE(WaitForWrites(6));
  ShutdownComms();
  ASSERT_EQ(sent.size(), 6u);
  for (size_t i = 1; i < sent.size(); ++i) EXPECT_GE(sent[i] - sent[i - 1], Tick) << i;
}

}  // namespace
}  // namespace link_test
