// This layer's reading of Windows command lines (platform/kernel32/command_line.h): how it
// splits one into the started program's arguments, and which program names it tries. Internal
// functions, so built for POSIX alone; the CreateProcess cases (process_test.cpp) check what
// started programs see.
// @posix-only-file: the splitting of a command line inside this layer's CreateProcessA
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel32/command_line.h"

namespace {

using Args = std::vector<std::string>;

// learn.microsoft.com, CommandLineToArgvW: the table of examples, each after a program name.
TEST(CommandLine, SplitsArgumentsAsCommandLineToArgvW) {
  struct Case {
    const char* line;
    Args args;
  } cases[] = {
      {R"(prog "abc" d e)", {"prog", "abc", "d", "e"}},
      {R"(prog a\\\b d"e f"g h)", {"prog", R"(a\\\b)", "de fg", "h"}},
      {R"(prog a\\\"b c d)", {"prog", R"(a\"b)", "c", "d"}},
      {R"(prog a\\\\"b c" d e)", {"prog", R"(a\\b c)", "d", "e"}},
      // Two quotation marks inside a quoted part give one (unverified: the docs' last example,
      // not stated as a rule; pinned so that the child's arguments stay as CRT programs see them).
      {R"(prog a"b"" c d)", {"prog", R"(ab" c d)"}},
      {"prog\ta\t\tb  ", {"prog", "a", "b"}},  // tabs separate; trailing white space is ignored
      {R"(prog "")", {"prog", ""}},
      // argv[0]: quotes only group, backslashes are literal.
      {R"("C:\Program Files\a b.exe" x)", {R"(C:\Program Files\a b.exe)", "x"}},
      {R"(C:\dir\a\"b x)", {R"(C:\dir\a\"b)", "x"}},
      {R"(C:\dir\ "x")", {R"(C:\dir\)", "x"}},
      // Leading white space makes argv[0] empty (documented).
      {"  x y", {"", "x", "y"}},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::split_command_line(c.line), c.args) << c.line;
  EXPECT_TRUE(platform::split_command_line("").empty());
}

// learn.microsoft.com, CreateProcessA, lpCommandLine: the example of the spaces rule.
TEST(CommandLine, ProgramCandidatesFollowTheSpacesRule) {
  EXPECT_EQ(platform::program_name_candidates(R"(c:\program files\sub dir\program name)"),
            (Args{R"(c:\program)", R"(c:\program files\sub)", R"(c:\program files\sub dir\program)",
                  R"(c:\program files\sub dir\program name)"}));
  EXPECT_EQ(platform::program_name_candidates(R"("c:\program files\a.exe" x y)"), (Args{R"(c:\program files\a.exe)"}));
  EXPECT_EQ(platform::program_name_candidates(R"(  C:\a.exe)"), (Args{R"(C:\a.exe)"}));
}

}  // namespace
