// devsim's request parser: any bytes the tool (or a line) can send, in
// chunks, through SimulatedDevice::Receive. The first byte picks the fault
// and the chunk size; the rest is the line.
//
// Invariants: whatever comes in, what goes out is a run of single-byte
// answers and whole frames; without a fault every answer frame fits the
// tool's 128-byte buffer, passes its block check and carries no control byte
// but its ETX; the stored image survives a save and load unchanged.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

#include "protocol/frame.h"
#include "tests/fuzz/fuzz_check.h"
#include "tools/devsim/device.h"

namespace {

// The device's output as a sound tool sees it.
void CheckAnswers(const std::vector<uint8_t>& out) {
  size_t i = 0;
  while (i < out.size()) {
    const uint8_t b = out[i];
    if (b == ACK || b == NAK || b == WriteErrorByte) {
      ++i;
      continue;
    }
    FUZZ_CHECK(b == STX);
    size_t etx = i + 1;
    while (etx < out.size() && out[etx] != ETX) {
      FUZZ_CHECK(!IsControl(out[etx]));
      ++etx;
    }
    FUZZ_CHECK(etx + 3 <= out.size());
    const size_t end = etx + 3;
    FUZZ_CHECK(end - i <= static_cast<size_t>(FrameCapacity));
    uint8_t x = 0;
    for (size_t k = i + 1; k <= etx; ++k) x ^= out[k];
    FUZZ_CHECK(out[etx + 1] == 0x30 + (x >> 4) && out[etx + 2] == 0x30 + (x & 0x0F));
    i = end;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static constexpr devsim::Fault Faults[] = {
      devsim::Fault::None,      devsim::Fault::Silent,     devsim::Fault::Nak,       devsim::Fault::WriteError,
      devsim::Fault::BadCheck,  devsim::Fault::BadDataSum, devsim::Fault::AckInside, devsim::Fault::StrayByte,
      devsim::Fault::Noise,     devsim::Fault::Overlong,   devsim::Fault::Cut,        devsim::Fault::AckKeep,
  };
  const uint8_t mode = data[0];
  ++data;
  --size;
  // Half the inputs see a sound device, whose answers are checked.
  const devsim::Fault fault = (mode & 1) ? Faults[(mode >> 1) % std::size(Faults)] : devsim::Fault::None;
  const size_t chunk = 1 + (mode >> 5);

  devsim::SimulatedDevice device;
  device.SetClockRunning(false);
  devsim::DeviceOptions options;
  options.fault = fault;
  options.nakOnBadCheck = (mode & 0x10) != 0;
  device.SetOptions(options);

  for (size_t at = 0; at < size; at += chunk) {
    const size_t n = size - at < chunk ? size - at : chunk;
    const std::vector<uint8_t> out = device.Receive(data + at, n);
    if (fault == devsim::Fault::None) CheckAnswers(out);
  }
  uint8_t image[devsim::ImageSize];
  device.SaveImage(image);
  devsim::SimulatedDevice copy;
  copy.LoadImage(image);
  uint8_t again[devsim::ImageSize];
  copy.SaveImage(again);
  for (size_t k = 0; k < devsim::ImageSize; ++k) FUZZ_CHECK(image[k] == again[k]);
  return 0;
}
