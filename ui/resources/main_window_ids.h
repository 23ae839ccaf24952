// Control IDs of the main window, template IDD_MAIN_WINDOW (main_window.rc
// spells the same numbers); its template and menu IDs are in resource_ids.h.
#pragma once

// Schedule panel. Step i uses the ID of its column + i.
constexpr int IdScheduleTabs = 1100;
constexpr int IdScheduleEnabled = 1028;
constexpr int IdStartMonth = 1111;
constexpr int IdStartDay = 1112;
constexpr int IdEndMonth = 1113;
constexpr int IdEndDay = 1114;
constexpr int IdStepBox = 1101;
constexpr int IdStepHour = 1040;
constexpr int IdStepMinute = 1050;
constexpr int IdStepRing = 1070;
constexpr int IdStepGlobe = 1080;
constexpr int IdStepColour = 1090;
constexpr int IdCommit = 1039;

// External-input panel. Band box 1220 + k has its four lists from 4 × ID − 3680:
// contact bands 1220, 1221; dimming bands 1222, 1223.
constexpr int IdContactBandBox = 1220;
constexpr int IdDimmingBandBox = 1222;
constexpr int IdContactBandList = 1200;
constexpr int IdDimmingBandList = 1208;
constexpr int IdContactOn = 1016;
constexpr int IdContactOff = 1017;
constexpr int IdThreshold = 1018;

constexpr int IdRead = 1013;
constexpr int IdWrite = 1014;

constexpr int BandFirstList(int bandBox) { return 4 * bandBox - 3680; }
