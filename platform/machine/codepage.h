// Code pages: the machine's ANSI code page (949 unless machine.ini says otherwise) for every
// narrow "A" call, UTF-8 for names on disk, UTF-16 for wide calls.
#pragma once

#include <string>
#include <string_view>

#include "platform/types.h"

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_THREAD_ACP 3
#define CP_UTF8 65001
#define MB_ERR_INVALID_CHARS 0x00000008u

namespace platform {

// Conversions between the machine's ANSI code page and UTF-8 or UTF-16. Bytes that are not
// valid in the source become U+FFFD (or '?' in an ANSI result).
std::string ansi_to_utf8(std::string_view ansi);
std::string utf8_to_ansi(std::string_view utf8);
std::u16string ansi_to_utf16(std::string_view ansi);
std::string utf16_to_ansi(std::u16string_view wide);
std::u16string utf8_to_utf16(std::string_view utf8);
std::string utf16_to_utf8(std::u16string_view wide);
// Little-endian UTF-16 bytes (no byte order mark) to the machine's code page, or to the
// given one (which does not consult the machine: the machine's own settings are read so).
std::string utf16le_bytes_to_ansi(std::string_view bytes);
std::string utf16le_bytes_to_code_page(std::string_view bytes, UINT code_page);

// The code page that CP_ACP, CP_THREAD_ACP and CP_OEMCP stand for on this machine; any other
// is itself.
UINT resolve_code_page(UINT code_page);
// Conversions between UTF-16 and a given code page (not CP_ACP: resolve it first).
std::string from_utf16(std::u16string_view wide, UINT code_page);
std::u16string to_utf16(std::string_view text, UINT code_page);

}  // namespace platform
