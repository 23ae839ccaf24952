/*
 * Builds the request frames for the clock, its correction, the version and the settings blocks,
 * and takes the answers apart again. A sender appends a code and payload between BeginFrame and
 * EndFrameAndSend; a settings block first goes through WireCopy, SumImage and DataSum, so that sum
 * and payload come from one copy. DispatchFrame is the way in for answers: it checks the frame,
 * tells which answer it is, ends the open wait, then decodes into the globals below or the held
 * blocks and posts a message. A settings block is kept only after its length, DataSum and field
 * domains have all passed.
 */
#include "protocol/commands.h"

#include <cstdio>
#include <cstring>

#include "protocol/block_reads.h"
#include "protocol/read_back.h"
#include "protocol/seams.h"
#include "protocol/wire_trace.h"
#include "settings/domain.h"

SystemTime ClockToSet;
SystemTime ClockRead;
// Serves both directions: SendSetCorrection sends this value, and a "T6" answer overwrites it.
uint8_t ClockCorrection;
// Digit values, not characters: DispatchFrame takes 0x30 off each before storing it.
uint8_t DeviceVersion[4];

namespace {

// Shortest answer frames that hold every position their decoder reads: the
// last position read, then ETX and the two check characters.
constexpr int ClockAnswerLength = 16 + 4;
// Positions count from 0, so a last position of 4 means five bytes, and the three closing ones
// make 8.
constexpr int CorrectionAnswerLength = 4 + 4;
constexpr int VersionAnswerLength = 6 + 4;
constexpr int SelectorAnswerLength = 3 + 4;
// Position 94 is the colour character of the step with index 9: 15 + 8 * 9 + 7.
constexpr int ScheduleAnswerLength = 94 + 4;
// Position 42 is the second character of block byte 19: 11 + 2 * (19 - 4) + 1.
constexpr int ExternalInputAnswerLength = 42 + 4;

// Frame positions of the settings blocks, the same in "D1" and "D3".
constexpr int SumPos = 5;
constexpr int PeriodPos = 7;
constexpr int StepPos = 15;
constexpr int StepWidth = 8;
constexpr int LevelCodePos = 7;
constexpr int BandPos = 11;
constexpr int ExternalInputZeroCount = 53;

void Notify(NotifyTarget target, unsigned message) {
  if (g_notifier) g_notifier->Post(target, message);
}

// A "D3" answer that stored nothing; 0 when it named no block.
void ReadDropped(uint8_t selector) {
  // The true tells this loss, an answer that came but was not stored, from the one
  // SettleBlockReads reports with false, a wait that ended without its block.
  if (g_notifier) g_notifier->ReadLost({static_cast<char>(selector), true, WaitEnd::Frame, 'D', '3'});
}

void AppendText(const char* text) {
  for (; *text; ++text) AppendByte(static_cast<uint8_t>(*text));
}

void SendCodeOnly(const char* code) {
  BeginFrame();
  AppendText(code);
  EndFrameAndSend();
}

bool IsScheduleSelector(uint8_t c) { return c >= '1' && c <= '5'; }

bool SumMatches(const FrameBuffer& f, uint8_t sum) {
  // Each half of the sum travels as 0x30 plus its four bits, not as a hex letter: 0xA7 is 0x3A
  // then 0x37. ParseHex would not read the first of these.
  return f.data[SumPos] == 0x30 + (sum >> 4) && f.data[SumPos + 1] == 0x30 + (sum & 0x0F);
}

uint16_t Digit(const FrameBuffer& f, int pos) { return static_cast<uint16_t>(f.data[pos] - 0x30); }

uint16_t TwoDigits(const FrameBuffer& f, int pos) {
  return static_cast<uint16_t>(Digit(f, pos) * 10 + Digit(f, pos + 1));
}

void DecodeClock(const FrameBuffer& f) {
  ClockRead.wYear = static_cast<uint16_t>(Digit(f, 3) * 1000 + Digit(f, 4) * 100 + Digit(f, 5) * 10 + Digit(f, 6));
  ClockRead.wMonth = TwoDigits(f, 7);
  ClockRead.wDay = TwoDigits(f, 9);
  ClockRead.wHour = TwoDigits(f, 11);
  ClockRead.wMinute = TwoDigits(f, 13);
  ClockRead.wSecond = TwoDigits(f, 15);
}

uint8_t ColourChar(uint8_t slot) { return slot == UnsetByte ? UnsetByte : static_cast<uint8_t>(slot + 0x30); }

}  // namespace

// A field that would travel as one of the frame's own control bytes (only a
// record no panel can make holds one) is sent unset instead, so the device never sees a frame cut short or an answer
// inside a request; the DataSum is taken over the same copy.
ScheduleBlock WireCopy(const ScheduleBlock& held) {
  // Works on a copy, so the held record keeps its value even where the wire gets an unset one.
  ScheduleBlock block = held;
  for (ScheduleStep& step : block.steps) {
    if (IsControl(step.marker)) step.marker = UnsetByte;
    // The encoded byte is tested, not the held one, since adding 0x30 can wrap: an ordinary level
    // of 0xD3 would leave as 0x03, which is ETX.
    if (IsControl(EncodeDimming(step.ringLevel, StepLevelClass))) step.ringLevel = UnsetByte;
    if (IsControl(EncodeDimming(step.globeLevel, StepLevelClass))) step.globeLevel = UnsetByte;
    if (IsControl(ColourChar(step.colourSlot))) step.colourSlot = UnsetByte;
  }
  return block;
}

ExternalInputBlock WireCopy(const ExternalInputBlock& held) {
  ExternalInputBlock block = held;
  if (IsControl(EncodeDimming(block.contactOnLevel, ContactLevelClass))) block.contactOnLevel = UnsetByte;
  if (IsControl(EncodeDimming(block.contactOffLevel, ContactLevelClass))) block.contactOffLevel = UnsetByte;
  if (IsControl(EncodeDimming(block.changeThreshold, ThresholdClass))) block.changeThreshold = UnsetByte;
  return block;
}

void SendSetClock() {
  // Much larger than the fourteen characters needed, so that fields wider than their format still
  // fit before the cut below. The seconds are always sent as 00.
  char text[64];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d00", ClockToSet.wYear, ClockToSet.wMonth,
                ClockToSet.wDay, ClockToSet.wHour, ClockToSet.wMinute);
  // Fourteen characters always: a field wider than its format (not a date
  // the dialog lets through) must not make the frame longer.
  text[14] = '\0';
  BeginFrame();
  AppendText("T1");
  AppendText(text);
  EndFrameAndSend();
}

void SendReadClock() { SendCodeOnly("T2"); }

void SendSetCorrection() {
  char text[8];
  // Two upper-case digits, the only letter case ParseHex accepts when the correction is read back:
  // 26 goes out as "1A".
  std::snprintf(text, sizeof text, "%02X", ClockCorrection);
  BeginFrame();
  AppendText("T4");
  AppendText(text);
  EndFrameAndSend();
}

void SendReadCorrection() { SendCodeOnly("T5"); }

void SendReadVersion() { SendCodeOnly("V1"); }

void SendReadBlock(char selector) {
  BeginFrame();
  AppendText("D2");
  AppendByte(static_cast<uint8_t>(selector));
  // Only 's' and '1' to '5' are recorded as reads; with another selector the frame still leaves,
  // but no block read is awaited.
  BlockReadSent(selector);  // before an answer can come
  EndFrameAndSend();
}

void SendWriteSchedule(int n) {
  // Schedules are numbered from 1 here and held from index 0. A number outside the range sends
  // nothing.
  if (n < 1 || n > ScheduleCount) return;
  const ScheduleBlock block = WireCopy(HeldSchedule(n - 1));
  const char selector = static_cast<char>('0' + n);
  uint8_t image[BlockSize];
  SumImage(block, image);

  BeginFrame();
  AppendText("D1");
  AppendByte(static_cast<uint8_t>(selector));
  AppendByte(0x00);
  AppendNibblePair(DataSum(selector, image));
  AppendNibblePair(block.period.startMonth);
  AppendNibblePair(block.period.startDay);
  AppendNibblePair(block.period.endMonth);
  AppendNibblePair(block.period.endDay);
  for (const ScheduleStep& step : block.steps) {
    AppendNibblePair(step.hour);
    AppendNibblePair(step.minute);
    AppendByte(step.marker);
    AppendByte(EncodeDimming(step.ringLevel, StepLevelClass));
    AppendByte(EncodeDimming(step.globeLevel, StepLevelClass));
    // The frame carries the slot as a character, while the DataSum counts the slot number itself;
    // only the two levels are summed as their wire codes.
    AppendByte(ColourChar(step.colourSlot));
  }
  EndFrameAndSend();
}

void SendWriteExternalInputs() {
  const ExternalInputBlock block = WireCopy(HeldExternalInputs());
  uint8_t image[BlockSize];
  SumImage(block, image);

  BeginFrame();
  AppendText("D1s");
  AppendByte(0x00);
  AppendNibblePair(DataSum('s', image));
  AppendByte(EncodeDimming(block.contactOnLevel, ContactLevelClass));
  AppendByte(EncodeDimming(block.contactOffLevel, ContactLevelClass));
  AppendByte(EncodeDimming(block.changeThreshold, ThresholdClass));
  // Stands where block byte 3 would be. That byte is not sent, though SumImage still counts the
  // held one.
  AppendByte(0x00);
  const uint8_t* bytes = Bytes(block);
  for (int k = 4; k < 20; ++k) AppendNibblePair(bytes[k]);
  for (int k = 0; k < ExternalInputZeroCount; ++k) AppendByte(0x00);
  EndFrameAndSend();
}

// The special values are tested before the offset is added. An ordinary level of 50 becomes 0x62,
// and DecodeDimming takes it back to 50. Outside the contact class, linked and unset share 0xFF,
// so the code alone cannot tell them apart on the way back.
uint8_t EncodeDimming(uint8_t value, DimmingClass cls) {
  if (value == DimOff) return 0xFE;
  if (value == DimLinked) return cls == ContactLevelClass ? 0xFD : 0xFF;
  if (value == UnsetByte) return 0xFF;
  return static_cast<uint8_t>(value + 0x30);
}

uint8_t DecodeDimming(uint8_t code) {
  switch (code) {
    // 0x30 is what a plain level of 0 encodes to, so a 0 comes back as DimOff and not as 0.
    case 0x30: return DimOff;
    case 0xFD: return DimLinked;
    case 0xFE: return DimOff;
    case 0xFF: return DimLinked;
    default: return static_cast<uint8_t>(code - 0x30);
  }
}

// Gives the bytes the DataSum is taken over: the levels as wire codes, all other fields as held.
// An hour of 18 therefore adds 18, although the frame spells it in two characters.
void SumImage(const ScheduleBlock& block, uint8_t out[64]) {
  ScheduleBlock image = block;
  for (ScheduleStep& step : image.steps) {
    step.ringLevel = EncodeDimming(step.ringLevel, StepLevelClass);
    step.globeLevel = EncodeDimming(step.globeLevel, StepLevelClass);
  }
  std::memcpy(out, &image, BlockSize);
}

void SumImage(const ExternalInputBlock& block, uint8_t out[64]) {
  std::memcpy(out, &block, BlockSize);
  out[0] = EncodeDimming(block.contactOnLevel, ContactLevelClass);
  out[1] = EncodeDimming(block.contactOffLevel, ContactLevelClass);
  out[2] = EncodeDimming(block.changeThreshold, ThresholdClass);
}

uint8_t DataSum(char kind, const uint8_t bytes[64]) {
  // The kind only has to be a known one; it does not enter the sum. An unknown kind gives 0.
  if (!IsScheduleSelector(static_cast<uint8_t>(kind)) && kind != 's') return 0;
  uint8_t sum = 0;
  // The sum is kept modulo 256: 64 bytes of 0xFF give 16320, which leaves 0xC0.
  for (size_t i = 0; i < BlockSize; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
  return sum;
}

// Stops at the first character that is not a digit or an upper-case A to F and returns what it has
// so far: "1A" gives 26, "1x" gives 1, and no valid character at all gives 0.
int ParseHex(const uint8_t* chars, int n) {
  int result = 0;
  for (int i = 0; i < n; ++i) {
    const uint8_t c = chars[i];
    if (c >= '0' && c <= '9') {
      result = result * 16 + (c - 0x30);
    } else if (c >= 'A' && c <= 'F') {
      result = result * 16 + (c - 0x37);
    } else {
      break;
    }
  }
  return result;
}

// Lets a decoder give its reason and return false in one statement; why may be null when the
// caller wants no reason.
static bool Dropped(const char** why, const char* reason) {
  if (why) *why = reason;
  return false;
}

bool DecodeScheduleBlock(const FrameBuffer& f, int index, const char** why) {
  if (f.length < ScheduleAnswerLength) return Dropped(why, "too short, dropped");
  if (index < 0 || index >= ScheduleCount) return Dropped(why, "no such schedule, dropped");
  ScheduleBlock block;
  // Steps the loop below leaves partly unfilled must read as unset, so the whole block starts that
  // way.
  SetUnset(block);
  uint8_t* period = Bytes(block);
  for (int k = 0; k < 4; ++k) period[k] = NibbleValue(f.data[PeriodPos + 2 * k], f.data[PeriodPos + 2 * k + 1]);

  for (int i = 0; i < StepsPerSchedule; ++i) {
    const uint8_t* m = f.data + StepPos + StepWidth * i;
    ScheduleStep& step = block.steps[i];
    step.hour = NibbleValue(m[0], m[1]);
    step.minute = NibbleValue(m[2], m[3]);
    step.marker = m[4];
    // An unset colour character marks a step whose levels are not taken either, whatever codes
    // came with it.
    if (m[7] != UnsetByte) {
      step.ringLevel = DecodeDimming(m[5]);
      step.globeLevel = DecodeDimming(m[6]);
      step.colourSlot = static_cast<uint8_t>(m[7] - 0x30);
    }
  }
  // The device sums the codes it sent, also in steps whose levels read back
  // as unset.
  ScheduleBlock image = block;
  // The received codes are put back as they came, because decoding loses which code it was: 0x30
  // and 0xFE both become DimOff, and encoding again could change the sum.
  for (int i = 0; i < StepsPerSchedule; ++i) {
    const uint8_t* m = f.data + StepPos + StepWidth * i;
    image.steps[i].ringLevel = m[5];
    image.steps[i].globeLevel = m[6];
  }
  if (!SumMatches(f, DataSum(static_cast<char>(f.data[3]), Bytes(image)))) return Dropped(why, "DataSum bad, dropped");
  // A block no panel could hold is dropped like one whose DataSum fails.
  if (FindDomainFault(block, index + 1).Found()) return Dropped(why, "DataSum ok, a field out of its domain, dropped");
  // Keeps the decoded block, not the image with its wire codes. Every failure has returned by now,
  // so a dropped answer leaves the held schedule as it was.
  KeepReadSchedule(index, block);
  return true;
}

bool DecodeExternalInputBlock(const FrameBuffer& f, const char** why) {
  if (f.length < ExternalInputAnswerLength) return Dropped(why, "too short, dropped");
  ExternalInputBlock block;
  SetUnset(block);
  uint8_t* bytes = Bytes(block);
  for (int k = 0; k < 3; ++k) bytes[k] = DecodeDimming(f.data[LevelCodePos + k]);
  // Byte 3 and those from 20 on have no place in this decoding. They keep what SetUnset gave them
  // and count in the DataSum with it, so a change to SetUnset changes which answers pass.
  for (int k = 4; k < 20; ++k) bytes[k] = NibbleValue(f.data[BandPos + 2 * (k - 4)], f.data[BandPos + 2 * (k - 4) + 1]);

  uint8_t image[BlockSize];
  std::memcpy(image, bytes, BlockSize);
  for (int k = 0; k < 3; ++k) image[k] = f.data[LevelCodePos + k];
  if (!SumMatches(f, DataSum('s', image))) return Dropped(why, "DataSum bad, dropped");
  if (FindDomainFault(block).Found()) return Dropped(why, "DataSum ok, a field out of its domain, dropped");
  KeepReadExternalInputs(block);
  return true;
}

void DispatchFrame(const FrameBuffer& f) {
  if (!CheckFrame(f)) {
    // The length is capped because a frame that fails the check may claim more than the buffer
    // holds.
    TraceDropped(f.data, f.length <= FrameCapacity ? f.length : FrameCapacity, "bad block check");
    return;
  }
  const uint8_t c1 = f.data[1];
  const uint8_t c2 = f.data[2];
  const bool clock = c1 == 'T' && c2 == '3';
  const bool correction = c1 == 'T' && c2 == '6';
  const bool block = c1 == 'D' && c2 == '3';
  const bool version = c1 == 'V' && c2 == '2';
  // An unknown code returns before ResponseArrived, so the open wait goes on.
  if (!clock && !correction && !block && !version) {
    TraceDropped(f.data, f.length, "not an answer the tool takes");
    return;
  }

  // Any recognised answer ends the wait, before its payload is looked at; an
  // answer too short for its layout ends it too and is then dropped like a
  // block whose DataSum fails, rather than decoded from an earlier frame's
  // bytes. The block reads learn of it first.
  if (block) {
    // Selector 0 stands for an answer too short to name its block. A refused answer leaves here
    // without ending the wait or telling the notifier.
    if (!BlockAnswerCame(f.length < SelectorAnswerLength ? 0 : f.data[3]))
      return TraceDropped(f.data, f.length, "a block no read awaits");
  } else {
    BlockReadWaitEnded(WaitEnd::Frame, static_cast<char>(c1), static_cast<char>(c2));
  }
  ResponseArrived();
  // Told on every way out below, after what that way posts.
  struct TellEnded {
    char c1, c2;
    // Being a destructor, it runs after the return statements below have made their calls, so
    // WaitEnded follows the posted message or ReadLost.
    ~TellEnded() {
      if (g_notifier) g_notifier->WaitEnded(WaitEnd::Frame, c1, c2);
    }
  } tellEnded{static_cast<char>(c1), static_cast<char>(c2)};

  if (clock) {
    if (f.length < ClockAnswerLength) return TraceDropped(f.data, f.length, "clock answer too short");
    TraceReceivedFrame(f, "taken");
    DecodeClock(f);
    Notify(NotifyTarget::DateTimeDialog, UM_DATETIME_READ);
  } else if (correction) {
    if (f.length < CorrectionAnswerLength) return TraceDropped(f.data, f.length, "correction answer too short");
    TraceReceivedFrame(f, "taken");
    ClockCorrection = static_cast<uint8_t>(ParseHex(f.data + 3, 2));
    Notify(NotifyTarget::DateTimeDialog, UM_CORRECTION_READ);
  } else if (block) {
    // A block that is not stored is still told, so that a full read can
    // tell that it did not complete.
    if (f.length < SelectorAnswerLength) {
      TraceDropped(f.data, f.length, "block answer too short");
      return ReadDropped(0);
    }
    const uint8_t selector = f.data[3];
    const char* why = "";
    if (IsScheduleSelector(selector)) {
      // The index counts from 0 but the message offset from 1: selector '3' fills index 2 and
      // posts UM_SCHEDULE_READ + 3.
      if (DecodeScheduleBlock(f, selector - '1', &why)) {
        TraceReceivedFrame(f, "DataSum ok");
        Notify(NotifyTarget::MainWindow, UM_SCHEDULE_READ + (selector - '0'));
      } else {
        TraceReceivedFrame(f, why);
        ReadDropped(selector);
      }
    } else if (selector == 's') {
      if (DecodeExternalInputBlock(f, &why)) {
        TraceReceivedFrame(f, "DataSum ok");
        Notify(NotifyTarget::MainWindow, UM_EXTINPUT_READ);
      } else {
        TraceReceivedFrame(f, why);
        ReadDropped(selector);
      }
    } else {
      TraceDropped(f.data, f.length, "no such block");
      // The selector names no known block, so the loss is told with 0, as for an answer too short
      // to have one.
      ReadDropped(0);
    }
  } else {
    if (f.length < VersionAnswerLength) return TraceDropped(f.data, f.length, "version answer too short");
    TraceReceivedFrame(f, "taken");
    for (int k = 0; k < 4; ++k) DeviceVersion[k] = static_cast<uint8_t>(f.data[3 + k] - 0x30);
    Notify(NotifyTarget::VersionDialog, UM_VERSION_READ);
  }
}
