/*
 * Predicts what a device would answer after a full write, and collects what it really answers. The
 * prediction runs a copy of the written image through the wire's own encoding and decoding. The
 * collection diverts decoded blocks from the held records into a separate image while a flag is
 * up, with a lock around that image.
 */
#include "protocol/read_back.h"

#include <atomic>
#include <mutex>

#include "protocol/commands.h"

namespace {

std::atomic<bool> readingBack{false};
std::mutex imageLock;  // the image moves in and out whole under it
SettingsImage readBack;

uint8_t RoundTrip(uint8_t value, DimmingClass cls) { return DecodeDimming(EncodeDimming(value, cls)); }

}  // namespace

SettingsImage AsReadBack(const SettingsImage& written) {
  SettingsImage back = written;
  back.inputs = WireCopy(back.inputs);
  for (ScheduleBlock& block : back.schedules.blocks) {
    block = WireCopy(block);
    for (ScheduleStep& step : block.steps) {
      // A step whose colour travels as 0xFF reads back with unset levels.
      if (step.colourSlot == UnsetByte) {
        step.ringLevel = step.globeLevel = UnsetByte;
      } else {
        step.ringLevel = RoundTrip(step.ringLevel, StepLevelClass);
        step.globeLevel = RoundTrip(step.globeLevel, StepLevelClass);
      }
    }
  }
  ExternalInputBlock& inputs = back.inputs;
  inputs.contactOnLevel = RoundTrip(inputs.contactOnLevel, ContactLevelClass);
  inputs.contactOffLevel = RoundTrip(inputs.contactOffLevel, ContactLevelClass);
  inputs.changeThreshold = RoundTrip(inputs.changeThreshold, ThresholdClass);
  // Not carried by the frame: the device's answer leaves them unset.
  inputs.reserved = UnsetByte;
  for (uint8_t& b : inputs.spare) b = UnsetByte;
  return back;
}

void BeginReadBack() {
  {
    // Cleared before the flag goes up, or a block kept in between would be wiped; one that never
    // arrives stays unset.
    std::lock_guard<std::mutex> hold(imageLock);
    SetUnset(readBack);
  }
  readingBack = true;
}

// Leaves the image as it is, so ReadBackImage still returns it until the next BeginReadBack.
void EndReadBack() { readingBack = false; }

SettingsImage ReadBackImage() {
  std::lock_guard<std::mutex> hold(imageLock);
  return readBack;
}

void KeepReadSchedule(int index, const ScheduleBlock& block) {
  // Outside a read-back the block goes to the held records, without taking imageLock.
  if (!readingBack) return HoldSchedule(index, block);
  std::lock_guard<std::mutex> hold(imageLock);
  readBack.schedules[index] = block;
}

void KeepReadExternalInputs(const ExternalInputBlock& block) {
  if (!readingBack) return HoldExternalInputs(block);
  std::lock_guard<std::mutex> hold(imageLock);
  readBack.inputs = block;
}
