// txsend against a real window in a helper process (tests/helpers/tx_window_host.cpp, whose
// procedure answers WM_COPYDATA with the FNV-1a hash of the delivered bytes, -1 for NULL).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32.h"
#include "tests/platform/user32/window_host.h"
#include "tests/support/process.h"

namespace {

constexpr char kName[] = "txsend target";

// The host window answers the bytes' hash as its LRESULT, which txsend prints as the signed
// number it is: an LRESULT is as wide as a pointer, so a 32-bit build prints a hash of 2^31 or
// more as a negative number.
std::string fnv1a(const std::string& bytes) {
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : bytes) hash = (hash ^ c) * 16777619u;
  return std::to_string(static_cast<LRESULT>(hash));
}

std::vector<std::string> txsend_argv(const std::vector<std::string>& args, const char* window = kName) {
  std::vector<std::string> argv{txtest::bin_path("txsend")};
  if (window) argv.insert(argv.end(), {"--window", window});
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

// Its output with each line ended by LF alone: the Windows C runtime ends the lines a console
// program prints with CR LF.
txtest::ProcessResult lines_ended_by_lf(txtest::ProcessResult result) {
  std::string text;
  for (std::size_t i = 0; i < result.output.size(); ++i) {
    if (result.output[i] == '\r' && i + 1 < result.output.size() && result.output[i + 1] == '\n') continue;
    text += result.output[i];
  }
  result.output = text;
  return result;
}

txtest::ProcessResult txsend(const std::vector<std::string>& args, const char* window = kName) {
  return lines_ended_by_lf(txtest::run_process(txsend_argv(args, window)));
}

class Txsend : public txtest::WindowHostTest {
 protected:
  Txsend() : WindowHostTest(kName, kName) {}
};

TEST_F(Txsend, DeliversEachFormAndPrintsTheAnswer) {
  struct Case {
    std::vector<std::string> args;
    std::string output;
  } cases[] = {
      {{"copydata", "3", "abc"}, fnv1a("abc") + "\n"},
      {{"copydata", "5", "ab"}, fnv1a(std::string("ab\0\0\0", 5)) + "\n"},  // zero-padded to cbData
      {{"copydata", "2"}, "-1\n"},                                          // no text: lpData NULL
      {{"send", "1025"}, "0\n"},
      {{"send", "0x401"}, "0\n"},
      {{"post", "2425"}, "posted\n"},
      {{"command", "104"}, "1104\n"},
  };
  for (const auto& c : cases) {
    auto result = txsend(c.args);
    EXPECT_EQ(result.exit_code, 0) << c.args[0] << " " << c.args[1];
    EXPECT_EQ(result.output, c.output) << c.args[0] << " " << c.args[1];
  }
}

TEST_F(Txsend, SaysWhenALongerTextArrivesCut) {
  auto result = txsend({"copydata", "3", "abcdef"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_NE(result.output.find("only the first 3 arrive"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find(fnv1a("abc")), std::string::npos) << result.output;
}

TEST_F(Txsend, BadArgumentsGiveUsageAndStatusTwo) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {}, {"frob"}, {"post"}, {"post", "x"}, {"send", "-1"}, {"command", "70000"}, {"close", "now"},
           {"copydata"}, {"copydata", "3", "a", "b"}}) {
    auto result = txsend(args);
    EXPECT_EQ(result.exit_code, 2) << (args.empty() ? "" : args[0]);
    EXPECT_NE(result.output.find("usage"), std::string::npos) << result.output;
  }
}

// One process, many requests: each line is answered as it is read, a bad line with "error",
// and the exit status is the worst line's.
TEST_F(Txsend, RequestsFromStandardInputAreAnsweredLineByLine) {
  auto result = lines_ended_by_lf(txtest::run_process(txsend_argv({"-"}), "copydata 5 a b\nfrob\r\ncommand 104"));
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.output, fnv1a(std::string("a b\0\0", 5)) + "\ntxsend: not a request: frob\nerror\n1104\n");
}

// A message that is not delivered to a window that is there says why, not that the window is
// missing: a pointer message posted (PostMessageA: ERROR_MESSAGE_SYNC_ONLY, even with NULL
// parameters).
TEST_F(Txsend, AnUndeliveredMessageSaysWhy) {
  auto result = txsend({"post", "12"});  // WM_SETTEXT
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.output.find("can only be sent, not posted (error 1159)"), std::string::npos) << result.output;
  EXPECT_EQ(result.output.find("is it running"), std::string::npos) << result.output;
  EXPECT_EQ(close_host(), 0);
  EXPECT_EQ(log_lines(), (std::vector<std::string>{"close"}));
}

TEST_F(Txsend, CloseEndsTheWindowAndAMissingWindowIsStatusOne) {
  auto closed = txsend({"close"});
  EXPECT_EQ(closed.exit_code, 0) << closed.output;
  EXPECT_EQ(wait_host(), 0);
  for (const char* verb : {"close", "post"}) {
    auto result = verb == std::string("post") ? txsend({"post", "2425"}) : txsend({"close"});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.output.find("no window \"txsend target\""), std::string::npos) << result.output;
  }
  EXPECT_EQ(txsend({"close"}, nullptr).exit_code, 1);  // the default window is not running either
}

}  // namespace
