// Signature Version 4: AWS's published example, and botocore's signer for our own requests.
#include "aws/src/sigv4.h"

#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <vector>

#include "aws/src/s3_request.h"
#include "tests/support/find_program.h"
#include "tests/support/process.h"

namespace {

// docs.aws.amazon.com/AmazonS3/latest/API/sig-v4-header-based-auth.html, "Example: PUT
// Object": a single-chunk upload of "Welcome to Amazon S3." to examplebucket.
TEST(SigV4, PublishedPutObjectExample) {
  const std::string body = "Welcome to Amazon S3.";
  txaws::SigningRequest request;
  request.method = "PUT";
  // A char, not a one-letter literal, before the temporary: GCC 12 at -O3 reports a false
  // -Wrestrict inside that operator+ (GCC bug 105329).
  request.canonical_uri = '/' + txaws::uri_encode("test$file.text", true);
  request.payload_hash = txaws::hex_sha256(body);
  request.amz_date = "20130524T000000Z";
  request.region = "us-east-1";
  request.service = "s3";
  request.headers = {{"Host", "examplebucket.s3.amazonaws.com"},
                     {"Date", "Fri, 24 May 2013 00:00:00 GMT"},
                     {"x-amz-date", "20130524T000000Z"},
                     {"x-amz-storage-class", "REDUCED_REDUNDANCY"},
                     {"x-amz-content-sha256", request.payload_hash}};

  txaws::SigningResult result =
      txaws::sign_v4(request, "AKIAIOSFODNN7EXAMPLE", "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY");

  EXPECT_EQ(request.canonical_uri, "/test%24file.text");
  EXPECT_EQ(request.payload_hash, "44ce7dd67c959e0d3524ffac1771dfbba87d2b6b4b4e99e42034a8b803f8b072");
  EXPECT_EQ(result.canonical_request,
            "PUT\n/test%24file.text\n\n"
            "date:Fri, 24 May 2013 00:00:00 GMT\nhost:examplebucket.s3.amazonaws.com\n"
            "x-amz-content-sha256:44ce7dd67c959e0d3524ffac1771dfbba87d2b6b4b4e99e42034a8b803f8b072\n"
            "x-amz-date:20130524T000000Z\nx-amz-storage-class:REDUCED_REDUNDANCY\n\n"
            "date;host;x-amz-content-sha256;x-amz-date;x-amz-storage-class\n"
            "44ce7dd67c959e0d3524ffac1771dfbba87d2b6b4b4e99e42034a8b803f8b072");
  EXPECT_EQ(txaws::hex_sha256(result.canonical_request),
            "9e0e90d9c76de8fa5b200d8c849cd5b8dc7a3be3951ddb7f6a76b4158342019d");
  EXPECT_EQ(result.string_to_sign,
            "AWS4-HMAC-SHA256\n20130524T000000Z\n20130524/us-east-1/s3/aws4_request\n"
            "9e0e90d9c76de8fa5b200d8c849cd5b8dc7a3be3951ddb7f6a76b4158342019d");
  EXPECT_EQ(result.signature, "98ad721746da40c64f1a55b78f14c238d841ea1380cd77a1b5971af0ece108bd");
  EXPECT_EQ(result.authorization,
            "AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/s3/aws4_request, "
            "SignedHeaders=date;host;x-amz-content-sha256;x-amz-date;x-amz-storage-class, "
            "Signature=98ad721746da40c64f1a55b78f14c238d841ea1380cd77a1b5971af0ece108bd");
}

TEST(SigV4, UriEncodingKeepsUnreservedAndSlashOnly) {
  struct Case {
    std::string key, encoded;
  } cases[] = {
      {"AZaz09-._~", "AZaz09-._~"},
      {"66660001/OFFICE-PC3_03030.zip", "66660001/OFFICE-PC3_03030.zip"},
      {"a b", "a%20b"},
      {"100%", "100%25"},
      {"$+=&?#", "%24%2B%3D%26%3F%23"},
      {"\xEA\xB0\x80", "%EA%B0%80"},
  };
  for (const auto& c : cases) EXPECT_EQ(txaws::uri_encode(c.key, true), c.encoded) << c.key;
  EXPECT_EQ(txaws::uri_encode("a/b", false), "a%2Fb");
}

// Our PutObject request, signed by us and by botocore's S3 signer at the same instant, must
// carry the same path and Authorization header: a disagreement on encoding, header set,
// trimming or ordering shows as a different signature.
TEST(SigV4, PutObjectMatchesBotocore) {
  const std::string keys[] = {
      "66660001/OFFICE-PC3_03030.zip",
      "/OFFICE PC_00000.zip",
      "logs/100%/x.zip",
      "~user/a~b.zip",
      "\xC7\xD1\xB1\xDB/PC.zip",   // a key in code page 949
      "\xED\x95\x9C/\xC3\xA9.zip",  // the same kind of bytes as UTF-8
      "a//b/c$d.zip",
  };
  const std::string body = "PK\x03\x04 archive bytes";
  const std::time_t when = 1704164645;  // 2024-01-02T03:04:05Z
  Aws::Client::ClientConfiguration configuration;
  configuration.region = "ap-northeast-2";
  configuration.scheme = Aws::Http::Scheme::HTTP;
  Aws::Auth::AWSCredentials credentials("AKIDEXAMPLE", "wJalr/XUtn+FEMI=K7MDENG", "");
  std::vector<std::string> command = {txtest::find_program("python3"),
                                      std::string(TX_SOURCE_DIR) + "/tests/support/botocore_sign.py",
                                      "AKIDEXAMPLE",
                                      "wJalr/XUtn+FEMI=K7MDENG",
                                      "ap-northeast-2",
                                      "20240102T030405Z",
                                      "txcontroller-dev-logs.s3.ap-northeast-2.amazonaws.com",
                                      body,
                                      "public-read"};
  command.insert(command.end(), std::begin(keys), std::end(keys));
  txtest::ProcessResult botocore = txtest::run_process(command);
  ASSERT_EQ(botocore.exit_code, 0) << botocore.output;
  std::istringstream lines(botocore.output);
  for (const std::string& key : keys) {
    Aws::S3::Model::PutObjectRequest request;
    request.SetBucket("txcontroller-dev-logs");
    request.SetKey(key);
    request.SetACL(Aws::S3::Model::ObjectCannedACL::public_read);
    txaws::PreparedRequest prepared = txaws::prepare_put_object(request, credentials, configuration, true,
                                                                body.size(), txaws::hex_sha256(body), when);
    std::string path, authorization;
    std::getline(lines, path);
    std::getline(lines, authorization);
    EXPECT_EQ("http://txcontroller-dev-logs.s3.ap-northeast-2.amazonaws.com" + path, prepared.url) << key;
    EXPECT_EQ(authorization, prepared.signing.authorization) << key;
  }
}

TEST(S3Endpoint, DerivedFromBucketAndRegion) {
  struct Case {
    std::string bucket, region;
    bool virtual_addressing;
    std::string host, path;
  } cases[] = {
      {"logs", "ap-northeast-2", true, "logs.s3.ap-northeast-2.amazonaws.com", "/k"},
      {"logs", "us-east-1", true, "logs.s3.amazonaws.com", "/k"},
      {"logs", "cn-north-1", true, "logs.s3.cn-north-1.amazonaws.com.cn", "/k"},
      {"logs", "ap-northeast-2", false, "s3.ap-northeast-2.amazonaws.com", "/logs/k"},
      {"Logs_Upper", "ap-northeast-2", true, "s3.ap-northeast-2.amazonaws.com", "/Logs_Upper/k"},
      {"a..b", "ap-northeast-2", true, "s3.ap-northeast-2.amazonaws.com", "/a..b/k"},
  };
  for (const auto& c : cases) {
    txaws::ObjectLocation location = txaws::object_location(c.bucket, "k", c.region, c.virtual_addressing);
    EXPECT_EQ(location.host, c.host) << c.bucket << " " << c.region;
    EXPECT_EQ(location.path, c.path) << c.bucket << " " << c.region;
  }
}

}  // namespace
