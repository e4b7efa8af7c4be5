// The S3 client's outcomes and retries, against a local stand-in for S3 with fixed answers.
#include "aws/s3/S3Client.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "aws/core/Aws.h"
#include "aws/src/http_date.h"
#include "platform/machine/curl_library.h"
#include "tests/support/mapped_library.h"
#include "tests/support/s3_peer.h"
#include "tests/support/temp_machine.h"

namespace {

const char kBucket[] = "stub-bucket";
const char kHost[] = "stub-bucket.s3.ap-northeast-2.amazonaws.com";

std::string body_bytes() {
  std::string bytes(300 * 1024, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  return bytes;
}

Aws::S3::S3Client make_client(long maxRetries) {
  Aws::Client::ClientConfiguration config;
  config.region = "ap-northeast-2";
  config.scheme = Aws::Http::Scheme::HTTP;
  config.retryStrategy = std::make_shared<Aws::Client::DefaultRetryStrategy>(maxRetries, 1);
  return Aws::S3::S3Client(Aws::Auth::AWSCredentials("AKIDEXAMPLE", "secret", ""), config,
                           Aws::Client::AWSAuthV4Signer::PayloadSigningPolicy::Never, true);
}

Aws::S3::Model::PutObjectOutcome put(const Aws::S3::S3Client& client, const std::shared_ptr<Aws::IOStream>& body) {
  Aws::S3::Model::PutObjectRequest request;
  request.WithBucket(kBucket).WithKey("k/a b.zip").WithACL(Aws::S3::Model::ObjectCannedACL::public_read);
  request.SetBody(body);
  return client.PutObject(request);
}

Aws::S3::Model::PutObjectOutcome put(long maxRetries, const std::shared_ptr<Aws::IOStream>& body) {
  return put(make_client(maxRetries), body);
}

class S3ClientTest : public testing::Test {
 protected:
  void SetUp() override { Aws::InitAPI(options_); }
  void TearDown() override { Aws::ShutdownAPI(options_); }

  // Starts the stand-in with its answers; the lines it logged, one a request.
  void start_stub(const std::vector<std::string>& answers) {
    std::vector<std::string> argv = {txtest::find_program("python3"),
                                     std::string(TX_SOURCE_DIR) + "/tests/support/s3_stub.py", address_, log_};
    argv.insert(argv.end(), answers.begin(), answers.end());
    stub_ = std::make_unique<txtest::PeerProcess>(argv, std::vector<std::string>{});
    stub_->wait_listening(address_, 80);
    txtest::map_host(machine_, kHost, address_);
  }
  std::vector<std::string> requests() const {
    std::ifstream in(log_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  Aws::SDKOptions options_;
  txtest::TempMachine machine_;
  std::string address_ = txtest::random_loopback_address();
  std::string log_ = machine_.root() + "/stub.log";
  std::unique_ptr<txtest::PeerProcess> stub_;
};

// 5xx answers, and 4xx answers whose Code the AWS SDKs count as transient or throttling, are
// retried within the strategy's bound, each time with the whole body from its start; other
// 4xx answers never are.
TEST_F(S3ClientTest, RetriesServerErrorsOnlyWithinTheBound) {
  struct Case {
    std::vector<std::string> answers;
    long max_retries;
    bool success;
    std::string name, message;
    std::size_t requests;
  } cases[] = {
      {{"503:xml", "500:text", "200"}, 3, true, "", "", 3},
      {{"503:xml"}, 2, false, "ServiceUnavailable", "stub says <ServiceUnavailable> & no", 3},
      {{"403:xml"}, 3, false, "AccessDenied", "stub says <AccessDenied> & no", 1},
      {{"404:text"}, 3, false, "HttpStatus404", "HTTP/1.1 404 Not Found", 1},
      {{"502:text"}, 0, false, "HttpStatus502", "HTTP/1.1 502 Bad Gateway", 1},
      {{"400:xml:RequestTimeout", "503:xml:SlowDown", "200"}, 3, true, "", "", 3},
      {{"400:xml:Throttling"}, 2, false, "Throttling", "stub says <Throttling> & no", 3},
      {{"429:xml:TooManyRequestsException", "200"}, 1, true, "", "", 2},
      {{"400:xml:InvalidArgument"}, 3, false, "InvalidArgument", "stub says <InvalidArgument> & no", 1},
  };
  const std::string bytes = body_bytes();
  for (const Case& c : cases) {
    std::remove(log_.c_str());
    start_stub(c.answers);
    auto outcome = put(c.max_retries, std::make_shared<std::stringstream>(bytes));
    EXPECT_EQ(outcome.IsSuccess(), c.success) << c.answers[0];
    EXPECT_EQ(outcome.GetError().GetExceptionName(), c.name) << c.answers[0];
    EXPECT_EQ(outcome.GetError().GetMessage(), c.message) << c.answers[0];
    if (c.success) {
      EXPECT_EQ(outcome.GetResult().GetETag(), "\"0123456789abcdef\"");
    }
    std::vector<std::string> lines = requests();
    EXPECT_EQ(lines.size(), c.requests) << c.answers[0];
    for (const std::string& line : lines) EXPECT_EQ(line, "/k/a%20b.zip " + std::to_string(bytes.size()));
    stub_.reset();
  }
}

// libcurl stays loaded from the outermost InitAPI to its ShutdownAPI; a client used outside
// them loads it for each request and leaves nothing behind (a sanitized build keeps it).
TEST_F(S3ClientTest, LibcurlIsMappedOnlyWhileTheSdkOrARequestNeedsIt) {
  EXPECT_TRUE(txtest::library_mapped("libcurl.so"));
  Aws::ShutdownAPI(options_);
  EXPECT_EQ(txtest::library_mapped("libcurl.so"), !platform::kCurlUnloads);
  start_stub({"200"});
  EXPECT_TRUE(put(0, std::make_shared<std::stringstream>(body_bytes())).IsSuccess());
  EXPECT_EQ(requests().size(), 1u);
  EXPECT_EQ(txtest::library_mapped("libcurl.so"), !platform::kCurlUnloads);
  Aws::InitAPI(options_);  // for TearDown's ShutdownAPI
}

TEST_F(S3ClientTest, UnreachableEndpointIsATransportError) {
  txtest::map_host(machine_, kHost, address_);  // nothing listens there
  auto outcome = put(2, std::make_shared<std::stringstream>(body_bytes()));
  ASSERT_FALSE(outcome.IsSuccess());
  EXPECT_EQ(outcome.GetError().GetExceptionName(), "NetworkConnection");
  EXPECT_NE(outcome.GetError().GetMessage().find(std::string(kHost) + " port 80"), std::string::npos)
      << outcome.GetError().GetMessage();
  EXPECT_EQ(outcome.GetError().GetResponseCode(), 0);
}

TEST_F(S3ClientTest, UnopenedFileBodyIsRefusedBeforeSending) {
  start_stub({"200"});
  auto outcome = put(3, std::make_shared<Aws::FStream>("C:\\no\\such.zip", std::ios_base::in | std::ios_base::binary));
  EXPECT_EQ(outcome.GetError().GetExceptionName(), "MissingBody");
  EXPECT_EQ(outcome.GetError().GetMessage(), "The request body cannot be read: cannot open C:\\no\\such.zip");
  EXPECT_TRUE(requests().empty());
}

// S3 refuses a request after part of its body and stops reading: its answer is the outcome,
// not a broken connection to retry.
// Either way of stopping: draining the rest, or closing with the rest unread.
TEST_F(S3ClientTest, AnswerBeforeTheWholeBodyKeepsTheError) {
  const std::string bytes(24 * 1024 * 1024, 'b');  // more than the sockets' buffers hold
  for (const char* answer : {"early:403", "early:403:close"}) {
    SCOPED_TRACE(answer);
    std::remove(log_.c_str());
    start_stub({answer, "200"});
    auto outcome = put(3, std::make_shared<std::stringstream>(bytes));
    EXPECT_EQ(outcome.GetError().GetExceptionName(), "AccessDenied");
    EXPECT_EQ(outcome.GetError().GetMessage(), "early AccessDenied");
    EXPECT_EQ(outcome.GetError().GetResponseCode(), 403);
    EXPECT_EQ(requests(), std::vector<std::string>{"/k/a%20b.zip early"});
    stub_.reset();
  }
}

// A computer whose clock is far off: S3 refuses the request as skewed, the client takes S3's
// time from the Date header, signs again at once and keeps the correction for its later
// requests. Without a Date, or without a retry left, the refusal is the outcome.
TEST_F(S3ClientTest, ClockSkewIsCorrectedFromTheAnswersDate) {
  struct Case {
    std::string answer;
    long max_retries;
    bool success;
    std::size_t requests;        // for the first PutObject
    std::size_t later_requests;  // for a second one on the same client, 0: not made
  } cases[] = {
      {"clock:3600", 3, true, 2, 1},    // S3 an hour ahead of this computer
      {"clock:-1200", 3, true, 2, 1},   // 20 minutes behind
      {"clock:0", 3, true, 1, 1},       // no skew: signed right the first time
      {"clock:3600", 0, false, 1, 1},   // no retry left; the correction still holds afterwards
      {"skew:nodate", 3, false, 1, 0},  // no Date to correct from
  };
  const std::string bytes = body_bytes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer + " retries " + std::to_string(c.max_retries));
    std::remove(log_.c_str());
    start_stub({c.answer});
    Aws::S3::S3Client client = make_client(c.max_retries);
    auto outcome = put(client, std::make_shared<std::stringstream>(bytes));
    EXPECT_EQ(outcome.IsSuccess(), c.success);
    if (!c.success) {
      EXPECT_EQ(outcome.GetError().GetExceptionName(), "RequestTimeTooSkewed");
      EXPECT_EQ(outcome.GetError().GetResponseCode(), 403);
    }
    EXPECT_EQ(requests().size(), c.requests);
    if (c.later_requests) {
      EXPECT_TRUE(put(client, std::make_shared<std::stringstream>(bytes)).IsSuccess());
      EXPECT_EQ(requests().size(), c.requests + c.later_requests);
    }
    stub_.reset();
  }
}

TEST(HttpDate, ReadsOnlyTheImfFixdate) {
  struct Case {
    const char* text;
    long long expected;  // -1: refused
  } cases[] = {
      {"Sun, 06 Nov 1994 08:49:37 GMT", 784111777},
      {"Thu, 01 Jan 1970 00:00:00 GMT", 0},
      {"Tue, 29 Feb 2028 23:59:59 GMT", 1835481599},
      {"Sunday, 06-Nov-94 08:49:37 GMT", -1},  // the obsolete forms are not sent by S3
      {"Sun Nov  6 08:49:37 1994", -1},
      {"Sun, 06 Nov 1994 08:49:37 UTC", -1},
      {"Sun, 06 Xyz 1994 08:49:37 GMT", -1},
      {"Sun, 06 Nov 1994 25:49:37 GMT", -1},
      {"", -1},
  };
  for (const Case& c : cases) {
    std::optional<std::time_t> parsed = txaws::parse_http_date(c.text);
    EXPECT_EQ(parsed ? static_cast<long long>(*parsed) : -1, c.expected) << c.text;
  }
}

TEST(DefaultRetryStrategy, DoublesFromTheScaleAndStopsAtTheBound) {
  Aws::Client::DefaultRetryStrategy strategy;  // the SDK's defaults: 10 retries, 25 ms
  Aws::Client::AWSError<Aws::Client::CoreErrors> retryable(Aws::Client::CoreErrors::NETWORK_CONNECTION, "n", "m", true);
  Aws::Client::AWSError<Aws::Client::CoreErrors> final(Aws::Client::CoreErrors::ACCESS_DENIED, "n", "m", false);
  const long delays[] = {0, 50, 100, 200, 400, 800, 1600, 3200, 6400, 12800};
  for (long retries = 0; retries < 10; ++retries) {
    EXPECT_TRUE(strategy.ShouldRetry(retryable, retries));
    EXPECT_FALSE(strategy.ShouldRetry(final, retries));
    EXPECT_EQ(strategy.CalculateDelayBeforeNextRetry(retryable, retries), delays[retries]);
  }
  EXPECT_FALSE(strategy.ShouldRetry(retryable, 10));
}

}  // namespace
