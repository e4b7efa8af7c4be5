// The operator tools' own options, as an operator meets them: --help and -h print the usage on
// standard output and succeed, --version prints the project's version, and wrong usage puts
// the usage on standard error with status 2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/temp_machine.h"

namespace {

// A tool's exit code and what it printed on one of its two streams; the shell sends the
// other one to /dev/null.
txtest::ProcessResult run_tool(const std::string& tool, const std::vector<std::string>& args, bool standard_error) {
  std::vector<std::string> argv = {"/bin/sh", "-c", standard_error ? "\"$@\" 2>&1 >/dev/null" : "\"$@\" 2>/dev/null",
                                   "sh", txtest::bin_path(tool)};
  argv.insert(argv.end(), args.begin(), args.end());
  return txtest::run_process(argv);
}

TEST(ToolOptions, HelpAndVersionSucceedAndWrongUsageIsStatusTwo) {
  txtest::TempMachine machine;
  struct Tool {
    std::string name;
    std::vector<std::string> wrong;
  } tools[] = {
      {"txmachine", {"frobnicate"}},
      {"txsend", {"frobnicate"}},
      {"txseal", {"00112233445566778899AABBCCDDEEFF", "extra"}},  // one argument too many
  };
  for (const auto& tool : tools) {
    SCOPED_TRACE(tool.name);
    const std::string usage = "usage: " + tool.name;
    for (const char* option : {"--help", "-h"}) {
      auto out = run_tool(tool.name, {option}, false);
      EXPECT_EQ(out.exit_code, 0) << option;
      EXPECT_EQ(out.output.rfind(usage, 0), 0u) << option << " printed: " << out.output;
      EXPECT_EQ(run_tool(tool.name, {option}, true).output, "") << option;
    }
    auto version = run_tool(tool.name, {"--version"}, false);
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.output, tool.name + " " + TX_PROJECT_VERSION + "\n");

    auto wrong_out = run_tool(tool.name, tool.wrong, false);
    EXPECT_EQ(wrong_out.exit_code, 2);
    EXPECT_EQ(wrong_out.output, "");
    auto wrong_err = run_tool(tool.name, tool.wrong, true);
    EXPECT_EQ(wrong_err.exit_code, 2);
    EXPECT_NE(wrong_err.output.find(usage), std::string::npos) << wrong_err.output;
  }
}

}  // namespace
