// DownloadUrlToFile against real local servers: a complete body replaces the target; every
// failure leaves the target as it was and no temporary file behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "actions/download.h"
#include "platform/win32.h"
#include "tests/support/http_peer.h"
#include "tests/support/temp_machine.h"
#include "tests/support/test_ca.h"

namespace {

const char kTarget[] = "C:\\talvex\\bin\\fetched.exe";
const char kTemp[] = "C:\\talvex\\bin\\fetched.exe.part";
const char kOld[] = "the previous, good file";

std::string pattern(std::size_t n) {
  std::string bytes(n, '\0');
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(i % 256);
  return bytes;
}

class DownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_.write_file(kTarget, kOld);
    machine_.write_file("C:\\Windows\\System32\\drivers\\etc\\hosts", "127.0.0.1 download.test closed.test\n");
  }

  int download(const std::string& url) { return DownloadUrlToFile(url.c_str(), kTarget); }

  void expect_untouched() {
    EXPECT_EQ(machine_.read_file(kTarget), kOld);
    EXPECT_FALSE(machine_.exists(kTemp));
  }

  txtest::TempMachine machine_;
};

TEST_F(DownloadTest, CompleteBodiesReplaceTheTarget) {
  txtest::HttpPeer peer;
  EXPECT_EQ(download(peer.url("bytes/25000")), 25000);
  EXPECT_EQ(machine_.read_file(kTarget), pattern(25000));
  EXPECT_FALSE(machine_.exists(kTemp));

  // A NUL near the start ends the marker test of that chunk: the body is stored whole.
  int size = download(peer.url("jpeg-marker"));
  std::string stored = machine_.read_file(kTarget);
  EXPECT_EQ(size, static_cast<int>(stored.size()));
  EXPECT_EQ(stored.substr(0, 4), "\xff\xd8\xff\xe0");
  EXPECT_NE(stored.find("<Error><Code>"), std::string::npos);

  // A chunked body announces no length: it is whole when its last chunk has come.
  EXPECT_EQ(download(peer.url("chunked/25000")), 25000);
  EXPECT_EQ(machine_.read_file(kTarget), pattern(25000));
}

TEST_F(DownloadTest, FailuresKeepTheTarget) {
  txtest::HttpPeer peer;
  const std::string cases[] = {
      peer.url("s3error/403"),   // S3's error document with its status
      peer.url("s3error/200"),   // and the same document with a success status
      peer.url("marker-third"),  // the marker in the third chunk of a text body
      peer.url("notfound"),      // a web server's error page
      peer.url("drop/100000"),   // connection reset in mid-body
      peer.url("short/100000"),  // closed before Content-Length was reached
      peer.url("chunked-cut/100000"),  // closed before the last chunk
      peer.url("empty"),         // an empty 200 body is no file
      "http://closed.test:" + std::to_string(txtest::closed_port()) + "/file.exe",
      "http://nowhere.invalid/file.exe",
  };
  for (const std::string& url : cases) {
    SCOPED_TRACE(url);
    EXPECT_EQ(download(url), 0);
    expect_untouched();
  }
}

TEST_F(DownloadTest, FailureLeavesAnAbsentTargetAbsent) {
  txtest::HttpPeer peer;
  std::filesystem::remove(machine_.host(kTarget));
  for (const char* path : {"short/100000", "empty"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(download(peer.url(path)), 0);
    EXPECT_FALSE(machine_.exists(kTarget));
    EXPECT_FALSE(machine_.exists(kTemp));
  }
}

// Windows allows paths of up to 259 characters. Where the target's path leaves no room for
// ".part", the temporary file takes a short name in the same folder, so the rename stays
// within one folder; none is left behind. The deepest folders here go beyond the 247
// characters the ANSI functions can create, and one of them holds a target that bears the
// short name itself.
TEST_F(DownloadTest, TargetPathsOfUpTo259CharactersAreFetched) {
  txtest::HttpPeer peer;
  const std::string kInstallRoot = "C:\\talvex\\";
  const std::string kDeep = "C:\\" + std::string(100, 'd') + "\\" + std::string(100, 'e') + "\\";
  auto named = [](const std::string& folder, std::size_t length) {
    return folder + std::string(length - folder.size() - 4, 'u') + ".exe";
  };
  const std::string targets[] = {
      named(kInstallRoot, 254),  // ".part" still fits
      named(kInstallRoot, 255),
      named(kInstallRoot, 257),
      named(kInstallRoot, 259),
      named(kDeep + std::string(44, 'f') + "\\", 259),  // a folder of 249 characters
      kDeep + std::string(45, 'f') + "\\~tx.part",       // 259 characters, the short name's own
      kDeep + std::string(45, 'f') + "\\~TX.PART",
  };
  for (const std::string& target : targets) {
    SCOPED_TRACE(target.size());
    ASSERT_LE(target.size(), 259u);
    std::string folder = target.substr(0, target.rfind('\\'));
    std::filesystem::create_directories(machine_.host(folder));
    EXPECT_EQ(DownloadUrlToFile(peer.url("bytes/25000").c_str(), target.c_str()), 25000);
    EXPECT_EQ(machine_.read_file(target), pattern(25000));
    std::size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(machine_.host(folder))) {
      if (entry.is_regular_file()) ++entries;
    }
    EXPECT_EQ(entries, 1u) << "a temporary file was left in " << folder;
    std::filesystem::remove(machine_.host(target));
  }
  // A path beyond 259 characters names no file the ANSI functions can make.
  std::string beyond = named(kInstallRoot, 260);
  EXPECT_EQ(DownloadUrlToFile(peer.url("bytes/25000").c_str(), beyond.c_str()), 0);
}

// A target held open cannot be replaced (MoveFileExA refuses an open target with 5).
TEST_F(DownloadTest, TargetInUseIsNotReplaced) {
  txtest::HttpPeer peer;
  HANDLE held = CreateFileA(kTarget, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(download(peer.url("bytes/25000")), 0);
  CloseHandle(held);
  expect_untouched();
}

// 50000 reads of 10240 bytes is the most a download may take; a longer body is refused
// rather than cut.
TEST_F(DownloadTest, BodyBeyondTheReadLimitFails) {
  txtest::HttpPeer peer;
  constexpr long long kLimit = 50000LL * 10240;
  EXPECT_EQ(download(peer.url("big/" + std::to_string(kLimit + 1))), 0);
  expect_untouched();
  EXPECT_EQ(download(peer.url("big/" + std::to_string(kLimit))), kLimit);
  EXPECT_EQ(std::filesystem::file_size(machine_.host(kTarget)), static_cast<std::uintmax_t>(kLimit));
}

TEST_F(DownloadTest, HttpsNeedsATrustedCertificate) {
  txtest::TestCa ca(machine_, "C:\\pki", "download.test");
  txtest::HttpPeer peer(ca.server_pem(), ca.server_key());
  std::string url = peer.url("bytes/25000", "download.test", true);
  EXPECT_EQ(download(url), 0);
  expect_untouched();

  ca.trust();
  EXPECT_EQ(download(url), 25000);
  EXPECT_EQ(machine_.read_file(kTarget), pattern(25000));
}

}  // namespace
