// Conformance: CreateProcessA with no application name, command-line splitting, and process
// snapshots, with real processes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/machine/codepage.h"
#include "platform/kernel32/command_line.h"
#include "platform/win32.h"
#include "tests/support/process.h"
#include "tests/support/started_programs.h"
#include "tests/support/temp_machine.h"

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

class CreateProcessTest : public ::testing::Test {
 protected:
  BOOL start(std::string line, PROCESS_INFORMATION* info = nullptr) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION local = {};
    PROCESS_INFORMATION* out = info ? info : &local;
    BOOL ok = CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, out);
    if (ok) {
      programs.adopt(static_cast<pid_t>(out->dwProcessId));
      EXPECT_TRUE(CloseHandle(out->hProcess));
      EXPECT_TRUE(CloseHandle(out->hThread));
    }
    return ok;
  }

  // A script that records the path it runs as ($0, the host path) in marker.
  void write_recorder(const std::string& windows_path, const std::string& marker) {
    machine.write_file(windows_path, "#!/bin/sh\necho \"$0\" > " + marker + "\n");
  }

  std::string read_host(const std::string& path) {
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    return text;
  }

  txtest::TempMachine machine;
  txtest::StartedPrograms programs{machine};
};

// The candidates are tried in order and the first that exists runs; ".exe" is added to each.
TEST_F(CreateProcessTest, SpacesRuleTriesLongerPrefixesInOrder) {
  const char* files[] = {R"(C:\program.exe)", R"(C:\program files\sub.exe)", R"(C:\program files\sub dir\program.exe)",
                         R"(C:\program files\sub dir\program name.exe)"};
  std::string marker = machine.root() + "/ran";
  for (const char* file : files) write_recorder(file, marker);
  for (const char* file : files) {
    std::filesystem::remove(marker);
    ASSERT_TRUE(start(R"(c:\program files\sub dir\program name)")) << GetLastError();
    ASSERT_TRUE(txtest::eventually([&] { return !read_host(marker).empty(); })) << file;
    EXPECT_EQ(read_host(marker), machine.host(file));
    std::filesystem::remove(machine.host(file));
  }
  SetLastError(0xDEAD);
  EXPECT_FALSE(start(R"(c:\program files\sub dir\program name)"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// learn.microsoft.com, System Error Codes; the cases as CreateProcess reports them.
TEST_F(CreateProcessTest, FailuresGiveWindowsErrorNumbers) {
  machine.write_file(R"(C:\talvex\notes.exe)", "plain text, not a program\n");
  machine.write_file(R"(C:\talvex\empty.exe)", "");
  machine.write_file(R"(C:\talvex\windows.exe)", std::string("MZ\x90\0\3\0\0\0", 8) + std::string(120, '\0'));
  machine.write_file(R"(C:\talvex\noshell.exe)", "#!/nonexistent/interpreter\n");
  std::filesystem::create_directories(machine.host(R"(C:\talvex\folder.exe)"));
  struct Case {
    const char* line;
    DWORD error;
  } cases[] = {
      {R"(C:\talvex\missing.exe)", ERROR_FILE_NOT_FOUND},
      {R"(C:\talvex\missing)", ERROR_FILE_NOT_FOUND},  // tried as missing.exe
      {R"("C:\talvex\missing.exe" --flag)", ERROR_FILE_NOT_FOUND},
      {"nosuchprogram", ERROR_FILE_NOT_FOUND},  // searched for in every folder of the order
      {R"(C:\nofolder\x.exe)", ERROR_PATH_NOT_FOUND},
      {R"(C:\talvex\folder.exe)", ERROR_ACCESS_DENIED},  // a folder
      {R"(C:\talvex\notes.exe)", ERROR_BAD_EXE_FORMAT},
      {R"(C:\talvex\empty.exe)", ERROR_BAD_EXE_FORMAT},
      {R"(C:\talvex\windows.exe)", ERROR_BAD_EXE_FORMAT},  // a PE image: nothing runs one here
      {R"(C:\talvex\noshell.exe)", ERROR_BAD_EXE_FORMAT},
  };
  for (const auto& c : cases) {
    SetLastError(0xDEAD);
    EXPECT_FALSE(start(c.line)) << c.line;
    EXPECT_EQ(GetLastError(), c.error) << c.line;
  }
}

// The layer refuses a program without its owner's read bit, for root too.
TEST_F(CreateProcessTest, UnreadableProgramIsAccessDenied) {
  machine.write_file(R"(C:\talvex\locked.exe)", "#!/bin/sh\n");
  ::chmod(machine.host(R"(C:\talvex\locked.exe)").c_str(), 0);
  SetLastError(0xDEAD);
  EXPECT_FALSE(start(R"(C:\talvex\locked.exe)"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

// On Windows a program needs no mode bits; the start must not change the file either.
TEST_F(CreateProcessTest, ProgramWithoutExecuteBitStartsAndKeepsItsMode) {
  programs.install_sleeper(R"(C:\talvex\bin\txnotice.exe)");
  const std::string host = machine.host(R"(C:\talvex\bin\txnotice.exe)");
  std::string marker = programs.marker();
  PROCESS_INFORMATION info = {};
  ASSERT_TRUE(start(R"(C:\talvex\bin\txnotice.exe )" + marker, &info)) << GetLastError();
  EXPECT_NE(info.dwProcessId, 0u);
  EXPECT_EQ(info.dwThreadId, info.dwProcessId);
  EXPECT_EQ(programs.await_marker(marker), static_cast<pid_t>(info.dwProcessId));
  struct stat st;
  ASSERT_EQ(::stat(host.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(CreateProcessTest, ScriptWithoutExecuteBitRunsThroughItsInterpreter) {
  std::string marker = machine.root() + "/args";
  machine.write_file(R"(C:\talvex\args.exe)", "#!/bin/sh\necho \"$1|$2\" > " + marker + "\n");
  ASSERT_TRUE(start(R"(C:\talvex\args.exe "two words" a\"b)")) << GetLastError();
  ASSERT_TRUE(txtest::eventually([&] { return !read_host(marker).empty(); }));
  EXPECT_EQ(read_host(marker), "two words|a\"b");
}

// The program is not the starter's child: it keeps running when the starter has ended.
TEST_F(CreateProcessTest, StartedProgramOutlivesItsStarter) {
  programs.install_sleeper(R"(C:\talvex\bin\txnotice.exe)");
  std::string marker = programs.marker();
  auto result = txtest::run_process({txtest::helper_path("tx_starter"), R"(C:\talvex\bin\txnotice.exe )" + marker});
  ASSERT_EQ(result.exit_code, 0) << result.output;
  pid_t pid = programs.await_marker(marker);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(std::to_string(pid) + "\n", result.output);
  EXPECT_TRUE(txtest::process_alive(pid));
}

bool find_in_snapshot(DWORD pid, PROCESSENTRY32* found) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  PROCESSENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  bool hit = false;
  for (BOOL more = Process32First(snapshot, &entry); more && !hit; more = Process32Next(snapshot, &entry)) {
    if (entry.th32ProcessID == pid) {
      *found = entry;
      hit = true;
    }
  }
  CloseHandle(snapshot);
  return hit;
}

// learn.microsoft.com, PROCESSENTRY32: szExeFile is the name of the executable file.
TEST_F(CreateProcessTest, SnapshotNamesStartedProgramsByTheirWindowsFileName) {
  const std::string korean = "\xBE\xCB\xB8\xB2.exe";  // "알림.exe" in code page 949 (Python's cp949 codec)
  programs.install_sleeper(R"(C:\talvex\bin\txnotice.exe)");
  programs.install_sleeper(R"(C:\talvex\알림.exe)");  // names on disk are UTF-8
  machine.write_file(R"(C:\talvex\updater.exe)", "#!/bin/sh\nwhile :; do sleep 1; done\n");
  struct Case {
    std::string line;
    std::string name;
  } cases[] = {
      {R"(C:\talvex\bin\txnotice.exe)", "txnotice.exe"},
      {"C:\\talvex\\" + korean, korean},  // in the machine's code page
      {R"(C:\talvex\updater.exe)", "updater.exe"},  // a script: the script's name
  };
  for (const auto& c : cases) {
    PROCESS_INFORMATION info = {};
    ASSERT_TRUE(start(c.line, &info)) << c.line << " " << GetLastError();
    PROCESSENTRY32 entry = {};
    ASSERT_TRUE(txtest::eventually([&] { return find_in_snapshot(info.dwProcessId, &entry) && c.name == entry.szExeFile; }))
        << c.line << " listed as " << entry.szExeFile;
    EXPECT_EQ(entry.th32ParentProcessID == static_cast<DWORD>(::getpid()), false);
    EXPECT_GE(entry.cntThreads, 1u);
  }
  PROCESSENTRY32 self = {};
  ASSERT_TRUE(find_in_snapshot(static_cast<DWORD>(::getpid()), &self));
  // Not in drive C: the host file's name.
  EXPECT_EQ(self.szExeFile, std::filesystem::read_symlink("/proc/self/exe").filename().string());
}

TEST(Toolhelp, WalkChecksTheRecordSizeAndEndsWithNoMoreFiles) {
  txtest::TempMachine machine;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
  PROCESSENTRY32 entry = {};
  // Unverified: the error for a short dwSize is not documented; the walk must fail, and the
  // layer reports ERROR_BAD_LENGTH.
  entry.dwSize = sizeof entry - 1;
  SetLastError(0xDEAD);
  EXPECT_FALSE(Process32First(snapshot, &entry));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_LENGTH));

  entry.dwSize = sizeof entry;
  ASSERT_TRUE(Process32First(snapshot, &entry));
  DWORD first = entry.th32ProcessID;
  int count = 1;
  while (Process32Next(snapshot, &entry)) ++count;
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));  // documented end of the walk
  EXPECT_GT(count, 1);
  ASSERT_TRUE(Process32First(snapshot, &entry));  // starts the walk again
  EXPECT_EQ(entry.th32ProcessID, first);
  EXPECT_TRUE(CloseHandle(snapshot));

  SetLastError(0xDEAD);
  EXPECT_FALSE(Process32First(snapshot, &entry));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

}  // namespace
