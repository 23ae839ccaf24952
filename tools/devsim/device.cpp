/*
 * Simulates the device at the far end of the line: request bytes go into Receive and the answer
 * bytes are its return value. Assemble collects them into one frame that may span several calls,
 * HandleFrame verifies the block check and picks the configured fault, Answer reads or changes the
 * stored blocks, clock, correction and version, and Finish closes and, if told to, spoils an
 * answer frame. Blocks are held decoded and turned into wire codes only while a frame is built or
 * checked. One mutex guards all this state; the private methods take no lock and rely on their
 * public caller holding it.
 */
#include "tools/devsim/device.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "protocol/frame.h"

namespace devsim {
namespace {

// The device keeps its own codecs rather than borrowing the tool's, so that a
// fault in the tool's encoding shows up as a mismatch instead of cancelling out.
enum LevelClass { StepLevel, ContactLevel, Threshold };

// Level to wire code: 50 goes out as 0x62 (50 + 0x30), while off, 102 and unset have codes of
// their own. Only a contact level tells 102 (0xFD) from unset (0xFF); for the other two classes
// both become 0xFF.
uint8_t EncodeLevel(uint8_t value, LevelClass cls) {
  if (value == DimOff) return 0xFE;
  if (value == 102) return cls == ContactLevel ? 0xFD : 0xFF;
  if (value == UnsetByte) return 0xFF;
  return static_cast<uint8_t>(value + 0x30);
}

// Not an exact inverse of EncodeLevel: 0x30, the code of a plain 0, comes back as DimOff, and 0xFF
// comes back as 102 even if the level was unset. Code that needs the codes as received must take
// them from the frame.
uint8_t DecodeLevel(uint8_t code) {
  switch (code) {
    case 0x30: return DimOff;
    case 0xFD: return 102;
    case 0xFE: return DimOff;
    case 0xFF: return 102;
    default: return static_cast<uint8_t>(code - 0x30);
  }
}

// The device starts empty, like the tool: every byte unset.
template <typename Block>
void Unset(Block& b) {
  std::memset(&b, UnsetByte, sizeof b);
}

// The DataSum of a block, modulo 256. Callers pass an image whose level bytes already hold their
// wire codes; the other bytes count in their stored form, not as the characters sent.
uint8_t Sum64(const uint8_t* bytes) {
  unsigned sum = 0;
  for (size_t i = 0; i < BlockSize; ++i) sum += bytes[i];
  return static_cast<uint8_t>(sum);
}

// One byte as two characters from 0x30 to 0x3F, high half first: 0xA7 becomes 0x3A 0x37. The
// digits above 9 are therefore not the hex letters that T4 and T6 use.
void PutNibbles(std::vector<uint8_t>& f, uint8_t b) {
  f.push_back(static_cast<uint8_t>(0x30 + (b >> 4)));
  f.push_back(static_cast<uint8_t>(0x30 + (b & 0x0F)));
}

// The DataSum stands at 5 and 6 in both block layouts. The frame length must have been checked
// before.
bool SumMatches(const std::vector<uint8_t>& f, uint8_t sum) {
  return f[5] == 0x30 + (sum >> 4) && f[6] == 0x30 + (sum & 0x0F);
}

// Received characters as log text: printable ones as they are, others in hex.
std::string Printable(const uint8_t* bytes, size_t count) {
  std::string s;
  for (size_t i = 0; i < count; ++i) {
    if (bytes[i] >= 0x20 && bytes[i] < 0x7F) {
      s += static_cast<char>(bytes[i]);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02X>", bytes[i]);
      s += hex;
    }
  }
  return s;
}

// Upper case only; a lower-case digit gives -1, so T4 refuses it.
int HexDigit(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Counts the local time as if it were UTC, so no time zone or summer time step ever enters the
// arithmetic. The clock must have passed ValidClock.
long long ToSeconds(const DeviceClock& c) {
  using namespace std::chrono;
  const sys_days d = year{c.year} / month{static_cast<unsigned>(c.month)} / day{static_cast<unsigned>(c.day)};
  return (d + hours{c.hour} + minutes{c.minute} + seconds{c.second}).time_since_epoch().count();
}

DeviceClock HostLocalTime() {
  std::time_t now = std::time(nullptr);
  const std::tm* t = std::localtime(&now);
  DeviceClock c;
  if (t) c = {t->tm_year + 1900, t->tm_mon + 1, t->tm_mday, t->tm_hour, t->tm_min, t->tm_sec};
  return c;
}

// The "D3" answer and the "D1" write share one layout; the device builds it
// for its answers, and a file it loads goes through it as a write would.
std::vector<uint8_t> ScheduleFrame(const ScheduleBlock& block, uint8_t selector) {
  // The sum needs the encoded levels but the plain form of everything else, so the levels are
  // encoded in a copy and both versions are used below.
  ScheduleBlock image = block;
  for (auto& s : image.steps) {
    s.ringLevel = EncodeLevel(s.ringLevel, StepLevel);
    s.globeLevel = EncodeLevel(s.globeLevel, StepLevel);
  }
  std::vector<uint8_t> f = {STX, 'D', '3', selector, 0x00};
  PutNibbles(f, Sum64(Bytes(image)));
  // The four leading bytes fill positions 7 to 14 as nibble pairs; the steps follow from 15, eight
  // characters each. StoredSchedule counts on the same positions.
  for (int k = 0; k < 4; ++k) PutNibbles(f, Bytes(block)[k]);
  for (int i = 0; i < StepsPerSchedule; ++i) {
    const ScheduleStep& s = block.steps[i];
    PutNibbles(f, s.hour);
    PutNibbles(f, s.minute);
    f.push_back(s.marker);
    f.push_back(image.steps[i].ringLevel);
    f.push_back(image.steps[i].globeLevel);
    f.push_back(s.colourSlot == UnsetByte ? UnsetByte : static_cast<uint8_t>(s.colourSlot + 0x30));
  }
  return f;
}

// The bytes 3 and 20-63 are not carried; the sum takes them as they are held.
std::vector<uint8_t> ExternalInputFrame(const ExternalInputBlock& block) {
  ExternalInputBlock image = block;
  image.contactOnLevel = EncodeLevel(block.contactOnLevel, ContactLevel);
  image.contactOffLevel = EncodeLevel(block.contactOffLevel, ContactLevel);
  image.changeThreshold = EncodeLevel(block.changeThreshold, Threshold);
  std::vector<uint8_t> f = {STX, 'D', '3', 's', 0x00};
  PutNibbles(f, Sum64(Bytes(image)));
  f.push_back(image.contactOnLevel);
  f.push_back(image.contactOffLevel);
  f.push_back(image.changeThreshold);
  f.push_back(0x00);
  for (int k = 4; k < 20; ++k) PutNibbles(f, Bytes(block)[k]);
  // Padded to 96 so that the ETX and two check characters from Finish bring it to 99, the length
  // Answer demands of a write of this block.
  f.resize(96, 0x00);
  return f;
}

// What a write frame leaves stored, decoded as the tool decodes a "D3"
// answer of the same layout.
ScheduleBlock StoredSchedule(const std::vector<uint8_t>& f) {
  ScheduleBlock block;
  Unset(block);
  uint8_t* period = Bytes(block);
  for (int k = 0; k < 4; ++k) period[k] = NibbleValue(f[7 + 2 * k], f[8 + 2 * k]);
  for (int i = 0; i < StepsPerSchedule; ++i) {
    // Start of step i in the frame: step 0 at 15, step 2 at 31, with its levels at 36 and 37 and
    // its colour slot at 38.
    const size_t m = 15 + 8 * i;
    ScheduleStep& s = block.steps[i];
    s.hour = NibbleValue(f[m], f[m + 1]);
    s.minute = NibbleValue(f[m + 2], f[m + 3]);
    s.marker = f[m + 4];
    // A step without a colour slot keeps its levels unset too, whatever level codes came with it.
    // Decoding them would turn 0xFF into 102.
    if (f[m + 7] != 0xFF) {
      s.ringLevel = DecodeLevel(f[m + 5]);
      s.globeLevel = DecodeLevel(f[m + 6]);
      s.colourSlot = static_cast<uint8_t>(f[m + 7] - 0x30);
    }
  }
  return block;
}

// The bytes the frame does not carry stay unset.
ExternalInputBlock StoredExternalInputs(const std::vector<uint8_t>& f) {
  ExternalInputBlock block;
  Unset(block);
  uint8_t* b = Bytes(block);
  for (int k = 0; k < 3; ++k) b[k] = DecodeLevel(f[7 + k]);
  // Byte 4 comes from positions 11 and 12, byte 19 from 41 and 42. Position 10 stands for byte 3,
  // which is not read.
  for (int k = 4; k < 20; ++k) b[k] = NibbleValue(f[11 + 2 * (k - 4)], f[12 + 2 * (k - 4)]);
  return block;
}

// The tool never sends a control byte inside a frame: a field whose code
// would be one goes as unset (0xFF), which is what the device then stores.
std::vector<uint8_t> AsSent(std::vector<uint8_t> f) {
  // Starts behind the DataSum, so STX and the header stay as they are. The sum is not recomputed;
  // the Stored functions that decode the result do not look at it.
  for (size_t i = 7; i < f.size(); ++i)
    if (IsControl(f[i])) f[i] = 0xFF;
  return f;
}

// Length of the finished frame: Finish fills up to 157 and then adds ETX and two check characters.
constexpr size_t OverlongSize = 160;
constexpr uint8_t NoiseBytes[] = {0x00, 0x55, 0xAA, 0x7F, 0x3F};

struct FaultNameEntry {
  Fault fault;
  const char* name;
};
constexpr FaultNameEntry FaultNames[] = {
    {Fault::None, "none"},           {Fault::Silent, "silent"},         {Fault::Nak, "nak"},
    {Fault::WriteError, "write-error"}, {Fault::BadCheck, "bad-check"}, {Fault::BadDataSum, "bad-datasum"},
    {Fault::AckInside, "ack-inside"}, {Fault::StrayByte, "stray-byte"}, {Fault::Noise, "noise"},
    {Fault::Overlong, "overlong"},   {Fault::Cut, "cut"},               {Fault::AckKeep, "ack-keep"},
    {Fault::AckOnly, "ack-only"},
};

}  // namespace

// The plain ranges come first so that no negative month or day reaches the unsigned casts; ok()
// then rejects days the month lacks, such as 30 February. Years end at 9999 because T1 and T3
// carry four digits.
bool ValidClock(const DeviceClock& c) {
  using namespace std::chrono;
  if (c.year < 0 || c.year > 9999 || c.month < 1 || c.month > 12 || c.day < 1 || c.day > 31) return false;
  const year_month_day ymd = year{c.year} / month{static_cast<unsigned>(c.month)} / day{static_cast<unsigned>(c.day)};
  return ymd.ok() && c.hour >= 0 && c.hour < 24 && c.minute >= 0 && c.minute < 60 && c.second >= 0 && c.second < 60;
}

const char* FaultName(Fault fault) {
  for (const auto& e : FaultNames)
    if (e.fault == fault) return e.name;
  return "?";
}

// Leaves the fault untouched when the name is unknown.
bool ParseFault(const std::string& name, Fault& fault) {
  for (const auto& e : FaultNames) {
    if (name == e.name) {
      fault = e.fault;
      return true;
    }
  }
  return false;
}

SimulatedDevice::SimulatedDevice() {
  for (auto& s : schedules_) Unset(s);
  Unset(externalInputs_);
  DeviceClock now = HostLocalTime();
  // The host's time can fail the test, for instance in a leap second (second 60); the default
  // clock is used then.
  if (!ValidClock(now)) now = DeviceClock{};
  clockBase_ = ToSeconds(now);
  clockSetAt_ = std::chrono::steady_clock::now();
}

// Returns the answers to all frames completed by these bytes. An unfinished frame stays in rx_ for
// the next call, so a request may arrive in pieces of any size.
std::vector<uint8_t> SimulatedDevice::Receive(const uint8_t* bytes, size_t count) {
  std::vector<uint8_t> out;
  std::vector<std::string> lines;
  std::function<void(const std::string&)> sink;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    for (size_t i = 0; i < count; ++i) Assemble(bytes[i], out, lines);
    log_.insert(log_.end(), lines.begin(), lines.end());
    sink = sink_;
  }
  // Called after the lock is released, on a copy of the sink: a sink that calls back into the
  // device would otherwise block on the mutex.
  if (sink)
    for (const auto& line : lines) sink(line);
  return out;
}

// The tool's assembly rules: STX restarts; ETX marks the end of the payload
// (a repeated ETX changes nothing); the second ordinary byte after it ends
// the frame.
void SimulatedDevice::Assemble(uint8_t b, std::vector<uint8_t>& out, std::vector<std::string>& lines) {
  if (b == STX) {
    rx_.assign(1, STX);
    inFrame_ = true;
    overlong_ = false;
    afterEtx_ = -1;
    return;
  }
  // After an overlong frame everything is ignored until the next STX, so its tail cannot be taken
  // for a frame of its own.
  if (!inFrame_ || overlong_) return;
  if (rx_.size() >= FrameCapacity) {
    overlong_ = true;
    rx_.clear();
    lines.push_back("overlong frame dropped");
    return;
  }
  rx_.push_back(b);
  if (b == ETX) {
    // afterEtx_ is -1 until an ETX arrives, then counts the ordinary bytes after it; the second
    // one is the last check character and hands the frame over.
    if (afterEtx_ < 0) afterEtx_ = 0;
  } else if (afterEtx_ >= 0 && ++afterEtx_ == 2) {
    inFrame_ = false;
    HandleFrame(rx_, out, lines);
  }
}

void SimulatedDevice::HandleFrame(const std::vector<uint8_t>& f, std::vector<uint8_t>& out,
                                  std::vector<std::string>& lines) {
  const size_t length = f.size();
  // Assemble delivers at least STX, ETX and two check characters, so length - 4 cannot go below
  // zero. A frame under 6 bytes has fewer than two code characters and ends as an unknown code.
  const size_t codeLength = length >= 6 ? 2 : length - 4;
  const std::string code = Printable(f.data() + 1, codeLength);
  uint8_t check = 0;
  // XOR of everything after STX up to and including ETX, the range Finish uses for answers. A
  // frame that fails is not acted on, and gets a NAK only if the options ask for it.
  for (size_t i = 1; i + 2 < length; ++i) check ^= f[i];
  if (check != NibbleValue(f[length - 2], f[length - 1])) {
    lines.push_back("bad block check: " + code);
    if (options_.nakOnBadCheck) out.push_back(NAK);
    return;
  }

  std::string key = code;
  std::string name = code;
  // The key includes the selector, so a fault can aim at one block: the key for a read of schedule
  // 3 is "D23". Length 6 means no payload, where f[3] would be the ETX.
  if ((code == "D1" || code == "D2") && length > 6) {
    key += Printable(&f[3], 1);
    name += " " + Printable(&f[3], 1);
  }
  // Matches by prefix: a fault key of "D2" hits every block read, "D23" only schedule 3.
  const bool faulted = options_.fault != Fault::None && key.rfind(options_.faultKey, 0) == 0;
  const Fault fault = faulted ? options_.fault : Fault::None;
  const std::string mark = std::string(" (fault ") + FaultName(fault) + ")";

  std::string line;
  std::vector<uint8_t> answer;
  // These faults bypass Answer altogether, so a write under them stores nothing, even when it is
  // acknowledged.
  if (fault == Fault::Silent || fault == Fault::Nak || fault == Fault::AckOnly) {
    line = name + mark;
    if (fault == Fault::Nak) answer.push_back(NAK);
    if (fault == Fault::AckOnly) answer.push_back(ACK);
  } else {
    answer = Answer(f, line, fault);
    // Only a fault that changed the answer is marked.
    const bool isFrame = !answer.empty() && answer[0] == STX;
    const bool isWrite = code == "T1" || code == "T4" || code == "D1";
    // Each fault has its own condition for having had an effect. BadCheck on a T1, for example,
    // falls to the last case and stays unmarked, because a bare ACK never goes through Finish.
    if (fault == Fault::WriteError ? isWrite
        : fault == Fault::AckKeep    ? code == "D1"
        : fault == Fault::BadDataSum ? code == "D2" && isFrame
        : fault == Fault::Noise      ? !answer.empty()
                                     : fault != Fault::None && isFrame)
      line += mark;
  }
  lines.push_back(line);
  out.insert(out.end(), answer.begin(), answer.end());
}

std::vector<uint8_t> SimulatedDevice::Answer(const std::vector<uint8_t>& f, std::string& line, Fault fault) {
  const size_t length = f.size();
  const uint8_t* payload = f.data() + 3;
  const size_t payloadLength = length >= 6 ? length - 6 : 0;
  const std::string code = Printable(f.data() + 1, length >= 6 ? 2 : length - 4);
  const bool refuseWrite = fault == Fault::WriteError;
  const bool keepBlock = fault == Fault::AckKeep;
  std::vector<uint8_t> answer;

  if (code == "T1") {
    const std::string digits = Printable(payload, payloadLength);
    DeviceClock c;
    bool ok = payloadLength == 14;
    // Digits are verified before stoi sees them, so it cannot throw, and since they are all
    // printable, digits has the same positions as the payload.
    for (size_t i = 0; ok && i < 14; ++i) ok = payload[i] >= '0' && payload[i] <= '9';
    if (ok) {
      auto num = [&](int at, int n) { return std::stoi(digits.substr(at, n)); };
      // "20240229123000" gives 29 February 2024, 12:30:00, which ValidClock accepts as a leap day;
      // with 2023 in front it would be refused.
      c = {num(0, 4), num(4, 2), num(6, 2), num(8, 2), num(10, 2), num(12, 2)};
      ok = ValidClock(c);
    }
    line = ok ? "T1 " + digits : "T1 bad clock " + digits;
    if (ok && !refuseWrite) {
      clockBase_ = ToSeconds(c);
      clockSetAt_ = std::chrono::steady_clock::now();
    }
    // A refused or malformed write gets the write error byte, not a NAK; NAK is kept for unknown
    // codes, bad read selectors and bad block checks.
    answer.push_back(ok && !refuseWrite ? ACK : WriteErrorByte);
  } else if (code == "T2") {
    line = "T2";
    const DeviceClock c = ClockLocked();
    char digits[32];
    std::snprintf(digits, sizeof digits, "%04d%02d%02d%02d%02d%02d", c.year, c.month, c.day, c.hour, c.minute,
                  c.second);
    answer = {STX, 'T', '3'};
    answer.insert(answer.end(), digits, digits + 14);
    answer = Finish(answer, fault);
  } else if (code == "T4") {
    const int hi = payloadLength == 2 ? HexDigit(payload[0]) : -1;
    const int lo = payloadLength == 2 ? HexDigit(payload[1]) : -1;
    const bool ok = hi >= 0 && lo >= 0;
    line = (ok ? "T4 " : "T4 bad code ") + Printable(payload, payloadLength);
    // "1F" gives 1 * 16 + 15 = 31.
    if (ok && !refuseWrite) correction_ = static_cast<uint8_t>(hi * 16 + lo);
    answer.push_back(ok && !refuseWrite ? ACK : WriteErrorByte);
  } else if (code == "T5") {
    line = "T5";
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", correction_);
    answer = Finish({STX, 'T', '6', static_cast<uint8_t>(hex[0]), static_cast<uint8_t>(hex[1])}, fault);
  } else if (code == "V1") {
    line = "V1";
    answer = {STX, 'V', '2'};
    for (uint8_t d : version_) answer.push_back(static_cast<uint8_t>('0' + d));
    answer = Finish(answer, fault);
  } else if (code == "D1") {
    // With no payload the selector is 0, which matches no block and is reported as bad.
    const uint8_t selector = payloadLength > 0 ? payload[0] : 0;
    const std::string name = "D1 " + Printable(&selector, 1);
    const bool schedule = selector >= '1' && selector <= '5';
    const size_t expected = schedule ? 98 : 99;
    bool ok = false;
    if (!schedule && selector != 's') {
      line = name + " bad selector";
    } else if (length != expected) {
      line = name + " bad length " + std::to_string(length);
    } else {
      // Both faults still run the DataSum check, so the log line tells whether the block was good.
      // WriteError then refuses it, while AckKeep acknowledges a good block and keeps the old
      // contents.
      const bool commit = !refuseWrite && !keepBlock;
      ok = schedule ? WriteSchedule(f, selector - '1', commit) : WriteExternalInputs(f, commit);
      line = name + (ok ? " ok" : " bad DataSum");
    }
    answer.push_back(ok && !refuseWrite ? ACK : WriteErrorByte);
  } else if (code == "D2") {
    const uint8_t selector = payloadLength > 0 ? payload[0] : 0;
    line = "D2 " + Printable(&selector, 1);
    if (selector >= '1' && selector <= '5') {
      answer = Finish(ScheduleAnswer(selector - '1', fault == Fault::BadDataSum), fault);
    } else if (selector == 's') {
      answer = Finish(ExternalInputAnswer(fault == Fault::BadDataSum), fault);
    } else {
      line += " bad selector";
      // Bypasses Finish, so of the faults only Noise can alter this NAK.
      answer.push_back(NAK);
    }
  } else {
    line = code + " unknown code";
    answer.push_back(NAK);
  }

  // Goes in front of single-byte answers as well, and outside the block check. An empty answer
  // stays empty.
  if (fault == Fault::Noise && !answer.empty())
    answer.insert(answer.begin(), std::begin(NoiseBytes), std::end(NoiseBytes));
  return answer;
}

// Decodes the block, then puts the level codes back as received for the sum, because decoding is
// lossy and the sender summed the codes. Nothing is stored unless the sum matches; commit false
// gives the verdict only.
bool SimulatedDevice::WriteSchedule(const std::vector<uint8_t>& f, int index, bool commit) {
  const ScheduleBlock block = StoredSchedule(f);
  ScheduleBlock image = block;
  for (int i = 0; i < StepsPerSchedule; ++i) {
    image.steps[i].ringLevel = f[15 + 8 * i + 5];
    image.steps[i].globeLevel = f[15 + 8 * i + 6];
  }
  if (!SumMatches(f, Sum64(Bytes(image)))) return false;
  if (commit) schedules_[index] = block;
  return true;
}

// Byte 3 and bytes 20 to 63 are not in the frame and enter the sum as unset, so a sender whose own
// block holds other values there gets a DataSum error.
bool SimulatedDevice::WriteExternalInputs(const std::vector<uint8_t>& f, bool commit) {
  const ExternalInputBlock block = StoredExternalInputs(f);
  ExternalInputBlock image = block;
  for (int k = 0; k < 3; ++k) Bytes(image)[k] = f[7 + k];
  if (!SumMatches(f, Sum64(Bytes(image)))) return false;
  if (commit) externalInputs_ = block;
  return true;
}

std::vector<uint8_t> SimulatedDevice::ScheduleAnswer(int index, bool wrongSum) const {
  std::vector<uint8_t> f = ScheduleFrame(schedules_[index], static_cast<uint8_t>('1' + index));
  // Done before Finish computes the block check, so the frame itself verifies and only the DataSum
  // is wrong.
  if (wrongSum) ++f[6];
  return f;
}

std::vector<uint8_t> SimulatedDevice::ExternalInputAnswer(bool wrongSum) const {
  std::vector<uint8_t> f = ExternalInputFrame(externalInputs_);
  if (wrongSum) ++f[6];
  return f;
}

// Closes an answer frame with ETX and block check, then spoils it as the
// fault says.
std::vector<uint8_t> SimulatedDevice::Finish(std::vector<uint8_t> f, Fault fault) const {
  // Filled before the check is computed: the block check is right and the length is the only thing
  // wrong.
  if (fault == Fault::Overlong) f.resize(OverlongSize - 3, '0');
  f.push_back(ETX);
  uint8_t check = 0;
  for (size_t i = 1; i < f.size(); ++i) check ^= f[i];
  PutNibbles(f, check);
  switch (fault) {
    case Fault::BadCheck:
      // Raises the last check character by one within its nibble: 0x34 becomes 0x35 and 0x3F wraps
      // to 0x30, so it stays a legal check character but never the right one.
      f.back() = static_cast<uint8_t>(0x30 + ((f.back() + 1) & 0x0F));
      break;
    case Fault::AckInside:
      // Inserted after the check was computed, so the frame verifies only for a receiver that
      // leaves the ACK out.
      f.insert(f.begin() + static_cast<std::ptrdiff_t>(f.size() / 2), ACK);
      break;
    case Fault::StrayByte:
      f.push_back('0');
      break;
    case Fault::Cut:
      // Removes both check characters, so the answer stops at its ETX.
      f.resize(f.size() - 2);
      break;
    default:
      break;
  }
  return f;
}

DeviceOptions SimulatedDevice::Options() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return options_;
}

void SimulatedDevice::SetOptions(const DeviceOptions& options) {
  std::lock_guard<std::mutex> hold(mutex_);
  options_ = options;
}

std::vector<std::string> SimulatedDevice::Log() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return log_;
}

void SimulatedDevice::ClearLog() {
  std::lock_guard<std::mutex> hold(mutex_);
  log_.clear();
}

void SimulatedDevice::SetLogSink(std::function<void(const std::string&)> sink) {
  std::lock_guard<std::mutex> hold(mutex_);
  sink_ = std::move(sink);
}

// Index 0 is the block with selector '1'. The index is not checked; it must be below
// ScheduleCount.
ScheduleBlock SimulatedDevice::Schedule(int index) const {
  std::lock_guard<std::mutex> hold(mutex_);
  return schedules_[index];
}

// Stores the block exactly as given, with none of the changes a write over the line makes.
void SimulatedDevice::SetSchedule(int index, const ScheduleBlock& block) {
  std::lock_guard<std::mutex> hold(mutex_);
  schedules_[index] = block;
}

ExternalInputBlock SimulatedDevice::ExternalInputs() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return externalInputs_;
}

void SimulatedDevice::SetExternalInputs(const ExternalInputBlock& block) {
  std::lock_guard<std::mutex> hold(mutex_);
  externalInputs_ = block;
}

// The image holds the external inputs first, then the schedules in order: schedule index i starts
// i + 1 blocks in. LoadImage reads the same layout.
void SimulatedDevice::SaveImage(uint8_t out[ImageSize]) const {
  std::lock_guard<std::mutex> hold(mutex_);
  std::memcpy(out, &externalInputs_, BlockSize);
  for (int i = 0; i < ScheduleCount; ++i) std::memcpy(out + BlockSize * (i + 1), &schedules_[i], BlockSize);
}

void SimulatedDevice::LoadImage(const uint8_t in[ImageSize]) {
  std::lock_guard<std::mutex> hold(mutex_);
  std::memcpy(&externalInputs_, in, BlockSize);
  for (int i = 0; i < ScheduleCount; ++i) std::memcpy(&schedules_[i], in + BlockSize * (i + 1), BlockSize);
}

// Unlike LoadImage, passes each block through its frame form, so the contents end up as if the
// tool had written them: a level of 0 becomes DimOff, and bytes the frame does not carry become
// unset.
void SimulatedDevice::LoadAsWritten(const uint8_t in[ImageSize]) {
  ExternalInputBlock inputs;
  std::memcpy(&inputs, in, BlockSize);
  ScheduleBlock schedules[ScheduleCount];
  for (int i = 0; i < ScheduleCount; ++i) std::memcpy(&schedules[i], in + BlockSize * (i + 1), BlockSize);
  std::lock_guard<std::mutex> hold(mutex_);
  externalInputs_ = StoredExternalInputs(AsSent(ExternalInputFrame(inputs)));
  // Selector '1' serves for all of them, as StoredSchedule does not read it.
  for (int i = 0; i < ScheduleCount; ++i) schedules_[i] = StoredSchedule(AsSent(ScheduleFrame(schedules[i], '1')));
}

// For callers that already hold the mutex; Clock is the locking form.
DeviceClock SimulatedDevice::ClockLocked() const {
  using namespace std::chrono;
  sys_seconds t{seconds{clockBase_}};
  // Elapsed time comes from the steady clock, so a change of the host's time does not move the
  // device's. Fractions are dropped: 23:59:58 plus 3.7 s shows 00:00:01 of the next day.
  if (clockRunning_) t += duration_cast<seconds>(steady_clock::now() - clockSetAt_);
  const sys_days d = floor<days>(t);
  const year_month_day ymd{d};
  const hh_mm_ss<seconds> hms{t - d};
  return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
          static_cast<int>(static_cast<unsigned>(ymd.day())), static_cast<int>(hms.hours().count()),
          static_cast<int>(hms.minutes().count()), static_cast<int>(hms.seconds().count())};
}

DeviceClock SimulatedDevice::Clock() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return ClockLocked();
}

// An invalid clock changes nothing. In a stopped device the new time is shown unmoving until the
// clock is started.
bool SimulatedDevice::SetClock(const DeviceClock& clock) {
  if (!ValidClock(clock)) return false;
  std::lock_guard<std::mutex> hold(mutex_);
  clockBase_ = ToSeconds(clock);
  clockSetAt_ = std::chrono::steady_clock::now();
  return true;
}

void SimulatedDevice::SetClockRunning(bool running) {
  std::lock_guard<std::mutex> hold(mutex_);
  // Leaving early also spares the running clock a loss: each rebasing below drops the fraction of
  // the current second.
  if (running == clockRunning_) return;
  // Keep the value it shows at the switch.
  clockBase_ = ToSeconds(ClockLocked());
  // Base, start point and flag change in this order because ClockLocked reads the old start point
  // and flag to find the time shown.
  clockSetAt_ = std::chrono::steady_clock::now();
  clockRunning_ = running;
}

uint8_t SimulatedDevice::Correction() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return correction_;
}

void SimulatedDevice::SetCorrection(uint8_t code) {
  std::lock_guard<std::mutex> hold(mutex_);
  correction_ = code;
}

void SimulatedDevice::Version(uint8_t out[4]) const {
  std::lock_guard<std::mutex> hold(mutex_);
  std::memcpy(out, version_, 4);
}

// Takes values from 0 to 9, not characters: the V2 answer adds '0' to each. They are not checked
// here.
void SimulatedDevice::SetVersion(const uint8_t digits[4]) {
  std::lock_guard<std::mutex> hold(mutex_);
  std::memcpy(version_, digits, 4);
}

}  // namespace devsim
