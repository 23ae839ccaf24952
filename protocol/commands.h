// The eight requests, the four answers, and the codecs between the wire and
// the shared records.
#pragma once

#include <cstdint>

#include "protocol/frame.h"
#include "settings/records.h"

// Same layout as the platform's SYSTEMTIME.
struct SystemTime {
  uint16_t wYear;
  uint16_t wMonth;
  uint16_t wDayOfWeek;
  uint16_t wDay;
  uint16_t wHour;
  uint16_t wMinute;
  uint16_t wSecond;
  uint16_t wMilliseconds;
};
static_assert(sizeof(SystemTime) == 16);

extern SystemTime ClockToSet;      // filled by the date/time dialog
extern SystemTime ClockRead;       // filled from a "T3" answer
extern uint8_t ClockCorrection;    // dialog or "T6" answer
extern uint8_t DeviceVersion[4];   // "V2" answer

enum DimmingClass { StepLevelClass = 0, ContactLevelClass = 1, ThresholdClass = 2 };

void SendSetClock();
void SendReadClock();
void SendSetCorrection();
void SendReadCorrection();
void SendReadVersion();
void SendReadBlock(char selector);  // '1'-'5' or 's'
void SendWriteSchedule(int n);      // 1-5
void SendWriteExternalInputs();
// The copy a write is built from (and its DataSum taken over).
ScheduleBlock WireCopy(const ScheduleBlock& held);
ExternalInputBlock WireCopy(const ExternalInputBlock& held);

uint8_t EncodeDimming(uint8_t value, DimmingClass cls);
uint8_t DecodeDimming(uint8_t code);
void SumImage(const ScheduleBlock& block, uint8_t out[64]);
void SumImage(const ExternalInputBlock& block, uint8_t out[64]);
uint8_t DataSum(char kind, const uint8_t bytes[64]);
int ParseHex(const uint8_t* chars, int n);
// False when the block is dropped; why, when given, then names the reason.
bool DecodeScheduleBlock(const FrameBuffer& f, int index, const char** why = nullptr);
bool DecodeExternalInputBlock(const FrameBuffer& f, const char** why = nullptr);
void DispatchFrame(const FrameBuffer& f);
