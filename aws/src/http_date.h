// The time in an HTTP Date header, which S3 sends with every answer.
#pragma once

#include <ctime>
#include <optional>
#include <string_view>

namespace txaws {

// Seconds since 1970 (UTC) of an IMF-fixdate such as "Sun, 06 Nov 1994 08:49:37 GMT", the one
// form HTTP/1.1 servers send (RFC 9110, section 5.6.7); nullopt for anything else, so that an
// answer without a usable Date never moves the signing clock.
std::optional<std::time_t> parse_http_date(std::string_view text);

}  // namespace txaws
