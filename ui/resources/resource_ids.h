// Template, control and command IDs, shared by the resource script and the
// C++ behaviours (plain #defines, so the resource compiler reads them too).
#pragma once

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

// The programs' icon: the lowest ID, so Explorer shows it for the exe.
#define IDI_TOOL 1

// Templates and the menu.
#define IDD_MAIN_WINDOW 101
#define IDR_MAIN_MENU 102
#define IDD_DATETIME 104
#define IDD_VERSION 105
#define IDD_STARTUP 106
#define IDD_GLOBE_COLOUR 109

// Start-up dialog (106).
#define IDC_START_TOOL 1
#define IDC_PORT_LIST 1103
#define IDC_MODEL_LIST 1104

// Globe colour dialog (109): button first + n stands for GlobeColour n.
#define IDC_COLOUR1_DAYLIGHT 1140
#define IDC_COLOUR1_BULB 1141
#define IDC_COLOUR1_BLUE 1142
#define IDC_COLOUR1_GREEN 1143
#define IDC_COLOUR1_OTHER 1144
#define IDC_COLOUR2_DAYLIGHT 1150
#define IDC_COLOUR2_BULB 1151
#define IDC_COLOUR2_BLUE 1152
#define IDC_COLOUR2_GREEN 1153
#define IDC_COLOUR2_OTHER 1154
#define IDC_COLOUR2_GROUP 1160

// Date/time dialog (104). Year, month and day lists are consecutive IDs.
#define IDC_YEAR_LIST 120
#define IDC_MONTH_LIST 121
#define IDC_DAY_LIST 122
#define IDC_HOUR_LIST 123
#define IDC_MINUTE_LIST 124
#define IDC_SET_CLOCK 125
#define IDC_READ_CLOCK 126
#define IDC_READ_CORRECTION 127
#define IDC_CORRECTION_LIST 128
#define IDC_SET_CORRECTION 129
#define IDC_CLOCK_TEXT 130
#define IDC_PC_CLOCK 5812

// Version dialog (105).
#define IDC_VERSION_TEXT 1102

// Menu 102 commands.
#define IDM_FILE_EXIT 40001
#define IDM_HELP_ABOUT 40002
#define IDM_DEVICE_CLOCK 40003
#define IDM_DEVICE_VERSION 40004
#define IDM_FILE_SAVE 40007
#define IDM_FILE_OPEN 40008
