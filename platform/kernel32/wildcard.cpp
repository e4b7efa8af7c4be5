#include "platform/kernel32/wildcard.h"
#include "platform/machine/ascii_text.h"

namespace platform {

namespace {

char fold(char c) { return ascii_lower(c); }
char16_t fold(char16_t c) { return c < 0x80 ? static_cast<char16_t>(ascii_lower(static_cast<char>(c))) : c; }

template <class Char>
bool match(std::basic_string_view<Char> p, std::basic_string_view<Char> n) {
  using View = std::basic_string_view<Char>;
  std::size_t pi = 0, ni = 0, star = View::npos, resume = 0;
  while (ni < n.size()) {
    if (pi < p.size() && (p[pi] == '?' || fold(p[pi]) == fold(n[ni]))) {
      ++pi;
      ++ni;
    } else if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      resume = ni;
    } else if (star != View::npos) {
      pi = star + 1;
      ni = ++resume;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

template <class Char>
bool wildcard_match(std::basic_string_view<Char> pattern, std::basic_string_view<Char> name) {
  if (match(pattern, name)) return true;
  const Char dot_star[] = {'.', '*'};
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == std::basic_string_view<Char>(dot_star, 2) &&
      name.find('.') == std::basic_string_view<Char>::npos) {
    return match(pattern.substr(0, pattern.size() - 2), name);
  }
  return false;
}

}  // namespace

bool dos_wildcard_match(std::string_view pattern, std::string_view name) { return wildcard_match(pattern, name); }

bool dos_wildcard_match(std::u16string_view pattern, std::u16string_view name) {
  return wildcard_match(pattern, name);
}

}  // namespace platform
