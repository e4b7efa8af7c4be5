// kernel32 code page conversion between the narrow code pages and UTF-16.
//
// Export list:
//   MultiByteToWideChar    CP_ACP, CP_THREAD_ACP (both the machine's code page), CP_UTF8, any
//                          code page iconv knows as CP<n>; flags ignored; -1 length counts the NUL
//   WideCharToMultiByte    the same code pages; unrepresentable characters become '?'
#pragma once

#include "platform/machine/codepage.h"
#include "platform/types.h"

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCCH multiByte, int multiByteCount, LPWSTR wide,
                        int wideCount);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideCount, LPSTR multiByte,
                        int multiByteCount, LPCCH defaultChar, LPBOOL usedDefaultChar);
