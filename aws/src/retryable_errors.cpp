#include "aws/src/retryable_errors.h"

#include <algorithm>
#include <array>

namespace txaws {

namespace {

// The transient and throttling error codes of the standard retry mode shared by the AWS SDKs:
// "Retry behavior", AWS SDKs and Tools Reference Guide
// (https://docs.aws.amazon.com/sdkref/latest/guide/feature-retry-behavior.html), listed in
// full in the Boto3 guide's "Standard retry mode"
// (https://docs.aws.amazon.com/boto3/latest/guide/retries.html). Connection errors of that
// list have no Code here: the client retries every transport failure already.
constexpr std::array<std::string_view, 16> kTransientCodes = {
    // transient
    "RequestTimeout", "RequestTimeoutException", "PriorRequestNotComplete",
    // throttling and limits
    "Throttling", "ThrottlingException", "ThrottledException", "RequestThrottledException",
    "TooManyRequestsException", "ProvisionedThroughputExceededException", "TransactionInProgressException",
    "RequestLimitExceeded", "BandwidthLimitExceeded", "LimitExceededException", "RequestThrottled", "SlowDown",
    "EC2ThrottledException"};

// The errors after which the AWS SDK for C++ corrects its signing clock and signs again.
constexpr std::array<std::string_view, 4> kClockSkewCodes = {"RequestTimeTooSkewed", "RequestExpired",
                                                             "InvalidSignatureException", "SignatureDoesNotMatch"};

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& codes, std::string_view code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

}  // namespace

bool is_transient_error_code(std::string_view code) { return listed(kTransientCodes, code); }

bool is_clock_skew_error_code(std::string_view code) { return listed(kClockSkewCodes, code); }

}  // namespace txaws
