// The dialog procedures of templates 106, 109, 101, 104 and 105: each turns
// window messages into calls of its dialog's portable behaviour.
#pragma once

#include <windows.h>

INT_PTR CALLBACK StartupDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK GlobeColourDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK DateTimeDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK VersionDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The procedure of a template, or null for a number the tool does not have.
DLGPROC DialogProcFor(int templateId);
