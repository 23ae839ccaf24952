#include "protocol/frame.h"

#include <cstring>

#include "protocol/block_reads.h"
#include "protocol/seams.h"
#include "protocol/wire_trace.h"
#include "protocol/wake_event.h"

FrameBuffer TxFrame;
FrameBuffer RxFrame;
std::atomic<uint8_t> LinkState{0};
std::mutex TimeoutLock;
int32_t ResponseTicks = -1;
std::atomic<bool> LastWritePending{false};

namespace {

constexpr uint8_t AssemblyBits = EtxSeen | CheckCharSeen | FrameReady;

// Set when a frame outgrew RxFrame: the rest of it is thrown away up to the
// next STX, so no cut-down copy of it can ever be handed over and pass its
// check. Written only under LinkLock, like RxFrame.
bool rxDropping = false;

void Notify(NotifyTarget target, unsigned message) {
  if (g_notifier) g_notifier->Post(target, message);
}

// Stores b at the end of RxFrame; false when the byte is not kept.
bool StoreRxByte(uint8_t b) {
  if (rxDropping) return false;
  if (RxFrame.length >= FrameCapacity) {
    TraceDropped(RxFrame.data, RxFrame.length, "longer than 128 bytes");
    rxDropping = true;
    RxFrame.length = 0;
    LinkLockGuard lock;
    LinkState &= static_cast<uint8_t>(~AssemblyBits);
    return false;
  }
  RxFrame.data[RxFrame.length++] = b;
  return true;
}

}  // namespace

void ResetFrameState() {
  {
    LinkLockGuard lock;
    std::memset(&TxFrame, 0, sizeof TxFrame);
    std::memset(&RxFrame, 0, sizeof RxFrame);
    rxDropping = false;
    LinkState = 0;
    ForgetBlockReads();
  }
  {
    std::lock_guard<std::mutex> timeout(TimeoutLock);
    ResponseTicks = -1;
  }
  LastWritePending = false;
}

void BeginFrame() {
  TxFrame.data[0] = STX;
  TxFrame.length = 1;
}

void AppendByte(uint8_t b) {
  // The longest request is 99 bytes; a full buffer keeps what it has.
  if (TxFrame.length >= FrameCapacity) return;
  TxFrame.data[TxFrame.length++] = b;
}

void AppendNibblePair(uint8_t b) {
  AppendByte(static_cast<uint8_t>(0x30 + (b >> 4)));
  AppendByte(static_cast<uint8_t>(0x30 + (b & 0x0F)));
}

void EndFrameAndSend() {
  AppendByte(ETX);
  AppendNibblePair(BlockCheck(TxFrame.data, TxFrame.length));
  // The wait is open before the bytes leave, so an answer that comes at once
  // finds it.
  {
    LinkLockGuard lock;
    LinkState |= Awaiting;
  }
  {
    std::lock_guard<std::mutex> timeout(TimeoutLock);
    ResponseTicks = 0;
  }
  WatchdogWake.Signal();  // the watchdog counts this wait's ticks from now
  if (g_linkPort) g_linkPort->Transmit(TxFrame.data, TxFrame.length);
}

uint8_t BlockCheck(const uint8_t* bytes, int length) {
  uint8_t x = 0;
  for (int i = 1; i < length; ++i) x ^= bytes[i];
  return x;
}

void OnFrameByte(uint8_t b) {
  switch (b) {
    case STX: {
      if (RxFrame.length > 1 && !rxDropping) {
        if (LinkState & FrameReady)
          TraceDropped(RxFrame.data, RxFrame.length, "not yet taken when the next frame began");
        else if (!(LinkState & CheckCharSeen))
          TraceDropped(RxFrame.data, RxFrame.length, "incomplete when the next frame began");
      }
      RxFrame.data[0] = STX;
      RxFrame.length = 1;
      rxDropping = false;
      LinkLockGuard lock;
      LinkState &= static_cast<uint8_t>(~AssemblyBits);
      return;
    }
    case ACK:
      TraceReceivedByte(b);
      BlockReadWaitEnded(WaitEnd::Ack);
      ResponseArrived();
      if (LastWritePending.exchange(false)) Notify(NotifyTarget::MainWindow, UM_WRITE_DONE);
      if (g_notifier) g_notifier->WaitEnded(WaitEnd::Ack);
      return;
    case NAK:
      TraceReceivedByte(b);
      return;
    case WriteErrorByte:
      TraceReceivedByte(b);
      BlockReadWaitEnded(WaitEnd::WriteError);
      ResponseArrived();
      LastWritePending = false;
      Notify(NotifyTarget::MainWindow, UM_WRITE_FAILED);
      if (g_notifier) g_notifier->WaitEnded(WaitEnd::WriteError);
      return;
    default:
      break;
  }
  if (!StoreRxByte(b)) return;
  LinkLockGuard lock;
  if (b == ETX) {
    LinkState |= EtxSeen;
  } else {
    const uint8_t state = LinkState;
    if (state & CheckCharSeen) {
      LinkState |= FrameReady;
      // An idle worker must still parse it: a late answer, after a time-out.
      if (!(state & FrameReady)) WorkerWake.Signal();
    } else if (state & EtxSeen) {
      LinkState |= CheckCharSeen;
    }
  }
}

void ResponseArrived() {
  {
    std::lock_guard<std::mutex> timeout(TimeoutLock);
    ResponseTicks = -1;
  }
  // Only now: LinkLock is never taken while TimeoutLock is held.
  LinkLockGuard lock;
  LinkState &= static_cast<uint8_t>(~Awaiting);
}

bool IsAwaiting() { return (LinkState & Awaiting) != 0; }

bool TakeFrame(FrameBuffer& copy) {
  LinkLockGuard lock;
  if (!(LinkState & FrameReady)) return false;
  LinkState &= static_cast<uint8_t>(~FrameReady);
  copy = RxFrame;
  return true;
}

bool CheckFrame(const FrameBuffer& copy) {
  const int length = copy.length;
  if (length < 3 || length > FrameCapacity) return false;
  const uint8_t x = BlockCheck(copy.data, length - 2);
  return x == NibbleValue(copy.data[length - 2], copy.data[length - 1]);
}
