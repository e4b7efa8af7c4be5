// user32 resource functions: strings, accelerator tables, icons and cursors from the
// program's resources, found as FindResourceA finds them (kernel32/resources.h).
//
// Export list (what is offered, and how much of Windows it covers):
//   LoadStringW        string tables (block id / 16 + 1, language chosen as FindResourceA
//                      chooses); truncates to cchBufferMax - 1 units and a NUL; cchBufferMax 0
//                      stores a read-only
//                      pointer to the (unterminated) text and gives its length; 0 when missing
//   LoadAcceleratorsA/W   RT_ACCELERATOR tables; the handle is the linked table (no destroy needed)
//   TranslateAcceleratorA/W   WM_KEYDOWN/WM_SYSKEYDOWN against virtual-key entries, WM_CHAR/
//                      WM_SYSCHAR against character entries; Alt is the message's context bit
//                      (lParam bit 29). There is no keyboard here, so Shift and Ctrl are never
//                      down: entries that need them never match. A match sends WM_COMMAND with
//                      HIWORD(wParam) 1 and LOWORD the command to the window; there are no menus
//                      to initialise or window menus to pick from.
//   LoadIconA/W, LoadCursorA/W   icon and cursor groups of the program, and with a NULL instance
//                      the standard IDI_APPLICATION and IDC_ARROW; the handles are shared and
//                      need no destroying. Nothing is ever drawn.
#pragma once

#include "platform/kernel32/resources.h"
#include "platform/types.h"
#include "platform/user32/user.h"

#define IDI_APPLICATION MAKEINTRESOURCE(32512)

int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax);

HACCEL LoadAcceleratorsA(HINSTANCE instance, LPCSTR tableName);
HACCEL LoadAcceleratorsW(HINSTANCE instance, LPCWSTR tableName);
int TranslateAcceleratorA(HWND window, HACCEL table, LPMSG msg);
int TranslateAcceleratorW(HWND window, HACCEL table, LPMSG msg);

HICON LoadIconA(HINSTANCE instance, LPCSTR name);
HICON LoadIconW(HINSTANCE instance, LPCWSTR name);
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
