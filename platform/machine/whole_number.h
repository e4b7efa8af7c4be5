// Numbers in the text files of the host (/proc, the machine's run folder), read without
// exceptions or locales.
#pragma once

#include <charconv>
#include <string_view>
#include <system_error>

namespace platform {

// True, with `out` set, when the whole of `text` is one decimal number that fits `Number`.
template <class Number>
bool parse_whole_number(std::string_view text, Number* out) {
  if (text.empty()) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *out);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace platform
