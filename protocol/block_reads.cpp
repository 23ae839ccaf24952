#include "protocol/block_reads.h"

#include <atomic>

#include "protocol/seams.h"

namespace {

constexpr int BlockCount = 6;  // s, then schedules 1-5

// A read: sent and awaiting its answer, or its wait ended without its block
// and not yet told. Every field under LinkLock: the reader ends waits, the
// worker sends, answers and tells, the watchdog forgets.
struct Read {
  enum State : uint8_t { Told, Waiting, Ended } state = Told;
  WaitEnd how = WaitEnd::Ack;
  char code1 = 0, code2 = 0;
  int cycles = 0;  // worker cycles since its wait ended
};
Read reads[BlockCount];
std::atomic<bool> awaitedOnly{false};

int SlotOf(uint8_t selector) {
  if (selector == 's') return 0;
  if (selector >= '1' && selector <= '5') return selector - '0';
  return -1;
}

char SelectorOf(int slot) { return slot == 0 ? 's' : static_cast<char>('0' + slot); }

// The read whose wait is open; only one wait is ever open.
Read* Waiting() {
  for (Read& r : reads)
    if (r.state == Read::Waiting) return &r;
  return nullptr;
}

void EndWaiting(WaitEnd how, char code1, char code2) {
  if (Read* r = Waiting()) *r = {Read::Ended, how, code1, code2, 0};
}

}  // namespace

void BlockReadSent(char selector) {
  const int slot = SlotOf(static_cast<uint8_t>(selector));
  if (slot < 0) return;
  LinkLockGuard lock;
  reads[slot] = {Read::Waiting, WaitEnd::Ack, 0, 0, 0};
}

void BlockReadWaitEnded(WaitEnd how, char code1, char code2) {
  LinkLockGuard lock;
  EndWaiting(how, code1, code2);
}

bool BlockAnswerCame(uint8_t selector) {
  LinkLockGuard lock;
  const int slot = SlotOf(selector);
  if (slot >= 0 && reads[slot].state != Read::Told) {
    reads[slot].state = Read::Told;
  } else if (slot < 0) {
    Read* r = Waiting();
    if (!r) return !awaitedOnly;
    r->state = Read::Told;  // told as dropped, by the answer's selector
    return true;
  } else if (awaitedOnly) {
    return false;
  }
  EndWaiting(WaitEnd::Frame, 'D', '3');
  return true;
}

void TakeOnlyAwaitedBlocks(bool on) { awaitedOnly = on; }

void SettleBlockReads() {
  LostRead lost[BlockCount];
  int count = 0;
  {
    LinkLockGuard lock;
    for (int slot = 0; slot < BlockCount; ++slot) {
      Read& r = reads[slot];
      if (r.state != Read::Ended || r.cycles++ < AnswerGraceCycles) continue;
      r.state = Read::Told;
      lost[count++] = {SelectorOf(slot), false, r.how, r.code1, r.code2};
    }
  }
  for (int i = 0; i < count; ++i)
    if (g_notifier) g_notifier->ReadLost(lost[i]);
}

bool BlockReadsOpen() {
  LinkLockGuard lock;
  for (const Read& r : reads)
    if (r.state != Read::Told) return true;
  return false;
}

void ForgetBlockReads() {
  LinkLockGuard lock;
  for (Read& r : reads) r = {};
}
