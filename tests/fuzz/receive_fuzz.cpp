// The receive path: any byte stream through the link's ring, the frame
// assembler, TakeFrame, CheckFrame and DispatchFrame, as the reader and the
// worker run it. The first byte sets the chunk size and what the wait looks
// like; the rest is the line.
//
// Invariants: the receive buffer never outgrows its 128 bytes and every frame
// handed over has room for its check; a frame that fails its check changes
// nothing; nothing stored is out of its domain; a block changes only with its
// notification, a clock, correction or version only with theirs; single-byte
// answers end the wait, and UM_WRITE_DONE only follows a pending last write.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "link/controller_link.h"
#include "protocol/commands.h"
#include "protocol/frame.h"
#include "settings/domain.h"
#include "settings/settings_file.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/protocol/wire_fixture.h"

namespace {

using wire_fixture::RecordingNotifier;

struct Shared {
  SettingsImage records;
  SystemTime clock;
  uint8_t correction;
  uint8_t version[4];
};

Shared Snapshot() {
  Shared s;
  s.records = HeldSettings();
  s.clock = ClockRead;
  s.correction = ClockCorrection;
  std::memcpy(s.version, DeviceVersion, sizeof s.version);
  return s;
}

bool Same(const Shared& a, const Shared& b) {
  return std::memcmp(&a.records, &b.records, sizeof a.records) == 0 &&
         std::memcmp(&a.clock, &b.clock, sizeof a.clock) == 0 && a.correction == b.correction &&
         std::memcmp(a.version, b.version, sizeof a.version) == 0;
}

bool Posted(const RecordingNotifier& n, NotifyTarget target, unsigned message) {
  for (const auto& p : n.posts)
    if (p.first == target && p.second == message) return true;
  return false;
}

int32_t Ticks() {
  std::lock_guard<std::mutex> lock(TimeoutLock);
  return ResponseTicks;
}

void CheckDispatch(const FrameBuffer& copy, const Shared& before, const RecordingNotifier& notifier,
                   bool awaitingBefore) {
  const Shared after = Snapshot();
  if (!CheckFrame(copy)) {
    FUZZ_CHECK(Same(before, after));
    FUZZ_CHECK(notifier.posts.empty());
    FUZZ_CHECK(IsAwaiting() == awaitingBefore);
    return;
  }
  FUZZ_CHECK(notifier.posts.size() <= 1);
  FUZZ_CHECK(!FindDomainFault(after.records).Found());
  if (!SameBytes(before.records.inputs, after.records.inputs))
    FUZZ_CHECK(Posted(notifier, NotifyTarget::MainWindow, UM_EXTINPUT_READ));
  for (int n = 0; n < ScheduleCount; ++n) {
    if (!SameBytes(before.records.schedules[n], after.records.schedules[n]))
      FUZZ_CHECK(Posted(notifier, NotifyTarget::MainWindow, UM_SCHEDULE_READ + n + 1));
  }
  if (std::memcmp(&before.clock, &after.clock, sizeof before.clock) != 0)
    FUZZ_CHECK(Posted(notifier, NotifyTarget::DateTimeDialog, UM_DATETIME_READ));
  if (before.correction != after.correction)
    FUZZ_CHECK(Posted(notifier, NotifyTarget::DateTimeDialog, UM_CORRECTION_READ));
  if (std::memcmp(before.version, after.version, sizeof before.version) != 0)
    FUZZ_CHECK(Posted(notifier, NotifyTarget::VersionDialog, UM_VERSION_READ));
  // A stored clock always comes from fourteen characters of its own frame.
  if (Posted(notifier, NotifyTarget::DateTimeDialog, UM_DATETIME_READ)) {
    FUZZ_CHECK(copy.length >= 20);
    bool digits = true;
    for (int p = 3; p <= 16; ++p) digits = digits && copy.data[p] >= '0' && copy.data[p] <= '9';
    if (digits) FUZZ_CHECK(ClockRead.wMonth <= 99 && ClockRead.wSecond <= 99 && ClockRead.wYear <= 9999);
  }
  if (!notifier.posts.empty()) {
    FUZZ_CHECK(!IsAwaiting());
    FUZZ_CHECK(Ticks() == -1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ControllerLink link;
  static RecordingNotifier notifier;
  g_linkPort = &link;
  g_notifier = &notifier;

  wire_fixture::ResetSharedRecords();
  notifier.posts.clear();
  notifier.params.clear();

  if (size == 0) return 0;
  const uint8_t mode = data[0];
  ++data;
  --size;
  const size_t chunk = 1 + (mode & 0x3F) % ChunkSize;  // 1-80 bytes, as the reader hands them on
  const bool awaiting = mode & 0x40;
  if (awaiting) {
    {
      LinkLockGuard lock;
      LinkState |= Awaiting;
    }
    std::lock_guard<std::mutex> timeout(TimeoutLock);
    ResponseTicks = 0;
  }
  LastWritePending = (mode & 0x80) != 0;

  for (size_t at = 0; at < size; at += chunk) {
    const size_t n = size - at < chunk ? size - at : chunk;
    const bool pending = LastWritePending;
    notifier.posts.clear();
    link.OnReceive(data + at, static_cast<int32_t>(n));
    FUZZ_CHECK(link.RxWriteIndex() == link.RxReadIndex());
    FUZZ_CHECK(RxFrame.length <= FrameCapacity);
    for (const auto& p : notifier.posts) {
      FUZZ_CHECK(p.first == NotifyTarget::MainWindow);
      FUZZ_CHECK(p.second == UM_WRITE_DONE || p.second == UM_WRITE_FAILED);
    }
    const bool done = Posted(notifier, NotifyTarget::MainWindow, UM_WRITE_DONE);
    if (done) FUZZ_CHECK(pending);
    if (!notifier.posts.empty()) FUZZ_CHECK(!LastWritePending);

    // The worker's part: every frame that is ready, as it takes them.
    FrameBuffer copy{};
    while (TakeFrame(copy)) {
      FUZZ_CHECK(copy.length >= 3 && copy.length <= FrameCapacity);
      notifier.posts.clear();
      const Shared before = Snapshot();
      const bool awaitingBefore = IsAwaiting();
      DispatchFrame(copy);
      CheckDispatch(copy, before, notifier, awaitingBefore);
    }
  }
  return 0;
}
