// The checks an edited schedule or external-input block must pass before it
// is stored, as functions of records. A list with no entry chosen shows in
// the gathered record as a byte outside the list's values (a month of 0x96,
// a level of 0xFF, a threshold of 0), so the records alone decide.
#pragma once

#include <cstdint>

#include "settings/records.h"

enum class RuleId : uint8_t {
  None,
  PeriodEntry,
  PeriodOrder,
  PeriodOverlap,
  StepEntry,
  StepOrder,
  LinkedThreshold,
  ContactEntry,
  ContactOrder,
  ContactOverlap,
  ContactLevel,
  DimmingEntry,
  DimmingOrder,
  DimmingOverlap,
  Threshold,
};

struct Rule {
  RuleId id;
  const char* name;  // a stable identifier, e.g. "period-overlap"
  const char* text;  // the message the user is shown
};

constexpr const char* RuleErrorTitle = "設定エラー";

const Rule& RuleOf(RuleId id);

// block: schedule n (0-4) as gathered or held; the other four are taken from
// table (block n of table is never looked at). threshold: the external-input
// changeThreshold that goes with it.
RuleId CheckSchedule(const ScheduleBlock& block, int n, const ScheduleTable& table, uint8_t threshold);
RuleId CheckExternalInputs(const ExternalInputBlock& block);

// Every record of a held or loaded set, in the order the window would meet
// them: the external inputs, then schedules 1-5. record: 0 or n; -1 none.
struct SetRuleFailure {
  RuleId id = RuleId::None;
  int record = -1;
};
SetRuleFailure CheckSettings(const ExternalInputBlock& inputs, const ScheduleTable& table);
