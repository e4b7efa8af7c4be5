// Wide string literals as the Win32 "W" calls take them: UTF-16 in both builds, spelt u"" in
// ours (WCHAR is char16_t) and L"" in Windows' (WCHAR is wchar_t).
#pragma once

#ifdef _WIN32
#define TX_WIDE(text) L##text
#else
#define TX_WIDE(text) u##text
#endif
