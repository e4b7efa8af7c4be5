// Which answers of S3 the client sends again, besides transport failures.
#pragma once

#include <string_view>

namespace txaws {

// True for an error Code that the AWS SDKs' standard retry behaviour treats as transient or
// as throttling, whatever the status it came with (S3's RequestTimeout comes as a 400).
bool is_transient_error_code(std::string_view code);

// True for the Codes that a request signed with a wrong clock gets: the signing clock may be
// corrected from the answer's Date and the request signed again.
bool is_clock_skew_error_code(std::string_view code);

}  // namespace txaws
