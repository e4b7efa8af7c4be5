// Conformance: CreateProcessA with no application name and process snapshots, with real
// processes: copies of the sleeper helper (tests/helpers/tx_sleeper.cpp) under the names a
// case needs. Expected values: learn.microsoft.com, CreateProcessA (lpCommandLine: the spaces
// rule, ".exe" appended), System Error Codes, PROCESSENTRY32, Process32First/Process32Next.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "tests/support/process.h"
#include "tests/support/started_programs.h"
#include "tests/support/temp_machine.h"

namespace {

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

  // Waits until the snapshot lists the started program under `name`; false if it never does.
  static bool listed_as(DWORD pid, const std::string& name, PROCESSENTRY32* entry) {
    return txtest::eventually([&] { return find_in_snapshot(pid, entry) && name == entry->szExeFile; });
  }

  txtest::TempMachine machine;
  txtest::StartedPrograms programs{machine};
};

// The candidates are tried in order and the first that exists runs; ".exe" is added to each.
// The program that ran is told by the file name the snapshot gives it; its file is then
// removed (once it has ended: Windows keeps a running program's file), so that the next start
// must take the next candidate.
TEST_F(CreateProcessTest, SpacesRuleTriesLongerPrefixesInOrder) {
  struct Candidate {
    const char* file;
    const char* name;
  } candidates[] = {
      {R"(C:\program.exe)", "program.exe"},
      {R"(C:\program files\sub.exe)", "sub.exe"},
      {R"(C:\program files\sub dir\program.exe)", "program.exe"},
      {R"(C:\program files\sub dir\program name.exe)", "program name.exe"},
  };
  for (const auto& c : candidates) programs.install_sleeper(c.file);
  for (const auto& c : candidates) {
    PROCESS_INFORMATION info = {};
    ASSERT_TRUE(start(R"(c:\program files\sub dir\program name)", &info)) << GetLastError();
    PROCESSENTRY32 entry = {};
    EXPECT_TRUE(listed_as(info.dwProcessId, c.name, &entry)) << c.file << " expected, listed as " << entry.szExeFile;
    txtest::end_process(static_cast<pid_t>(info.dwProcessId));
    EXPECT_TRUE(std::filesystem::remove(machine.host(c.file))) << c.file;
  }
  SetLastError(0xDEAD);
  EXPECT_FALSE(start(R"(c:\program files\sub dir\program name)"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // Under Wine, C:\Program Files is the prefix's own folder, which outlives the case.
  std::filesystem::remove(machine.host(R"(C:\program files\sub dir)"));
}

// learn.microsoft.com, System Error Codes; the cases as CreateProcess reports them. Where the
// documentation names no error for a case, the case pins the failure and the errors Windows
// implementations give (this layer's first, Wine's second).
TEST_F(CreateProcessTest, FailuresGiveWindowsErrorNumbers) {
  machine.write_file(R"(C:\talvex\notes.exe)", "plain text, not a program\n");
  machine.write_file(R"(C:\talvex\empty.exe)", "");
  machine.write_file(R"(C:\talvex\noshell.exe)", "#!/nonexistent/interpreter\n");
  std::filesystem::create_directories(machine.host(R"(C:\talvex\folder.exe)"));
  struct Case {
    const char* line;
    std::vector<DWORD> errors;
  } cases[] = {
      {R"(C:\talvex\missing.exe)", {ERROR_FILE_NOT_FOUND}},
      {R"(C:\talvex\missing)", {ERROR_FILE_NOT_FOUND}},  // tried as missing.exe
      {R"("C:\talvex\missing.exe" --flag)", {ERROR_FILE_NOT_FOUND}},
      {"nosuchprogram", {ERROR_FILE_NOT_FOUND}},  // searched for in every folder of the order
      {R"(C:\nofolder\x.exe)", {ERROR_PATH_NOT_FOUND, ERROR_FILE_NOT_FOUND}},
      {R"(C:\talvex\folder.exe)", {ERROR_ACCESS_DENIED, ERROR_FILE_NOT_FOUND}},  // a folder
      {R"(C:\talvex\notes.exe)", {ERROR_BAD_EXE_FORMAT}},
      {R"(C:\talvex\empty.exe)", {ERROR_BAD_EXE_FORMAT}},
      {R"(C:\talvex\noshell.exe)", {ERROR_BAD_EXE_FORMAT}},
  };
  for (const auto& c : cases) {
    SetLastError(0xDEAD);
    EXPECT_FALSE(start(c.line)) << c.line;
    DWORD error = GetLastError();
    EXPECT_NE(std::find(c.errors.begin(), c.errors.end(), error), c.errors.end()) << c.line << ": error " << error;
  }
}

// A file of an MZ header and nothing after it is, at most, a 16-bit program, which the
// deployed machines, 64-bit Windows, do not run: "Attempts to launch a 16-bit application fail
// with the following error: ERROR_BAD_EXE_FORMAT" (learn.microsoft.com, Running 32-bit
// Applications).
// @wine-divergence
//   windows: 64-bit Windows runs no 16-bit program: starting one fails with ERROR_BAD_EXE_FORMAT
//   source: learn.microsoft.com/windows/win32/winprog64/running-32-bit-applications
//   wine: in a prefix with wine32 (WoW64), CreateProcessA starts it as an MS-DOS program and
//     succeeds
TEST_F(CreateProcessTest, BareMzHeaderIsNoProgramOn64BitWindows) {
  machine.write_file(R"(C:\talvex\windows.exe)", std::string("MZ\x90\0\3\0\0\0", 8) + std::string(120, '\0'));
  SetLastError(0xDEAD);
  EXPECT_FALSE(start(R"(C:\talvex\windows.exe)"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
}

#ifndef _WIN32
// The layer refuses a program without its owner's read bit, for root too. Mode bits are the
// host's: Windows answers to access control lists instead.
// @posix-only: the host's mode bits and "#!" scripts, which stand in for Windows programs on this
//     layer only (Windows answers to access control lists and runs no scripts); compiled only on
//     POSIX
TEST_F(CreateProcessTest, UnreadableProgramIsAccessDenied) {
  machine.write_file(R"(C:\talvex\locked.exe)", "#!/bin/sh\n");
  ::chmod(machine.host(R"(C:\talvex\locked.exe)").c_str(), 0);
  SetLastError(0xDEAD);
  EXPECT_FALSE(start(R"(C:\talvex\locked.exe)"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}
#endif

// On Windows a program needs no mode bits; on POSIX the start must not change the file's.
TEST_F(CreateProcessTest, ProgramWithoutExecuteBitStartsAndKeepsItsMode) {
  programs.install_sleeper(R"(C:\talvex\bin\txnotice.exe)");
  std::string marker = programs.marker();
  PROCESS_INFORMATION info = {};
  ASSERT_TRUE(start(R"(C:\talvex\bin\txnotice.exe )" + marker, &info)) << GetLastError();
  EXPECT_NE(info.dwProcessId, 0u);
  EXPECT_EQ(programs.await_marker(marker), static_cast<pid_t>(info.dwProcessId));
#ifndef _WIN32
  EXPECT_EQ(info.dwThreadId, info.dwProcessId);  // this layer names a program's thread by its process
  struct stat st;
  ASSERT_EQ(::stat(machine.host(R"(C:\talvex\bin\txnotice.exe)").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
#endif
}

#ifndef _WIN32
// A "#!" script stands in for a Windows program on this layer; Windows runs no scripts.
// @posix-only: the host's mode bits and "#!" scripts, which stand in for Windows programs on this
//     layer only (Windows answers to access control lists and runs no scripts); compiled only on
//     POSIX
TEST_F(CreateProcessTest, ScriptWithoutExecuteBitRunsThroughItsInterpreter) {
  std::string marker = machine.root() + "/args";
  machine.write_file(R"(C:\talvex\args.exe)", "#!/bin/sh\necho \"$1|$2\" > " + marker + "\n");
  ASSERT_TRUE(start(R"(C:\talvex\args.exe "two words" a\"b)")) << GetLastError();
  auto read_marker = [&] {
    std::ifstream in(marker);
    std::string text;
    std::getline(in, text);
    return text;
  };
  ASSERT_TRUE(txtest::eventually([&] { return !read_marker().empty(); }));
  EXPECT_EQ(read_marker(), "two words|a\"b");
}
#endif

// The program is not the starter's child: it keeps running when the starter has ended. The
// starter runs without an output pipe: under Wine the program it starts holds its standard
// handles, so a pipe would stay open as long as the program runs.
TEST_F(CreateProcessTest, StartedProgramOutlivesItsStarter) {
  programs.install_sleeper(R"(C:\talvex\bin\txnotice.exe)");
  std::string marker = programs.marker();
  pid_t starter = txtest::start_process({txtest::helper_path("tx_starter"), R"(C:\talvex\bin\txnotice.exe )" + marker});
  ASSERT_EQ(txtest::wait_process(starter), 0);
  pid_t pid = programs.await_marker(marker);
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(txtest::process_alive(pid));
}

// learn.microsoft.com, PROCESSENTRY32: szExeFile is the name of the executable file.
TEST_F(CreateProcessTest, SnapshotNamesStartedProgramsByTheirWindowsFileName) {
  const std::string korean = "\xBE\xCB\xB8\xB2.exe";  // "알림.exe" in code page 949 (Python's cp949 codec)
  programs.install_sleeper(R"(C:\talvex\bin\txnotice.exe)");
#ifdef _WIN32
  programs.install_sleeper("C:\\talvex\\" + korean);  // an ANSI name: the code page is 949
#else
  programs.install_sleeper(R"(C:\talvex\알림.exe)");  // names on disk are UTF-8
  machine.write_file(R"(C:\talvex\updater.exe)", "#!/bin/sh\nwhile :; do sleep 1; done\n");
#endif
  struct Case {
    std::string line;
    std::string name;
  } cases[] = {
      {R"(C:\talvex\bin\txnotice.exe)", "txnotice.exe"},
      {"C:\\talvex\\" + korean, korean},  // in the machine's code page
#ifndef _WIN32
      {R"(C:\talvex\updater.exe)", "updater.exe"},  // a script: the script's name
#endif
  };
  for (const auto& c : cases) {
    PROCESS_INFORMATION info = {};
    ASSERT_TRUE(start(c.line, &info)) << c.line << " " << GetLastError();
    PROCESSENTRY32 entry = {};
    ASSERT_TRUE(listed_as(info.dwProcessId, c.name, &entry)) << c.line << " listed as " << entry.szExeFile;
    // "The identifier of the process that created this process (its parent process)."
    EXPECT_EQ(entry.th32ParentProcessID, GetCurrentProcessId()) << c.line;
    EXPECT_GE(entry.cntThreads, 1u);
  }
  PROCESSENTRY32 self = {};
  ASSERT_TRUE(find_in_snapshot(GetCurrentProcessId(), &self));
#ifdef _WIN32
  EXPECT_STREQ(self.szExeFile, "conformance_tests.exe");
#else
  // Not in drive C: the host file's name.
  EXPECT_EQ(self.szExeFile, std::filesystem::read_symlink("/proc/self/exe").filename().string());
#endif
}

// A program that takes a snapshot as the very first thing it does already finds its creator
// as its parent, whether the creator goes on running or ends as soon as the start returns
// (the id of an ended creator is kept). Several starts each, as the program races its
// creator.
TEST_F(CreateProcessTest, SnapshotAtTheProgramsVeryStartNamesItsCreator) {
  programs.install_sleeper(R"(C:\talvex\bin\txnotice.exe)");
  struct Case {
    const char* creator;
    bool this_process;
  } cases[] = {
      {"this process", true},
      {"a starter that ends at once", false},
  };
  for (const auto& c : cases) {
    for (int round = 0; round < 5; ++round) {
      std::string marker = programs.marker();
      std::string line = R"(C:\talvex\bin\txnotice.exe )" + marker + " parent";
      DWORD creator = 0;
      if (c.this_process) {
        ASSERT_TRUE(start(line)) << GetLastError();
        creator = GetCurrentProcessId();
      } else {
        pid_t starter = txtest::start_process({txtest::helper_path("tx_starter"), line});
        creator = static_cast<DWORD>(starter);
        ASSERT_EQ(txtest::wait_process(starter), 0) << c.creator;
      }
      pid_t pid = programs.await_marker(marker);
      ASSERT_GT(pid, 0) << c.creator << ", round " << round;
      std::ifstream in(marker);
      unsigned long id = 0;
      unsigned long parent = 0;
      ASSERT_TRUE(in >> id >> parent) << c.creator << ", round " << round;
      EXPECT_EQ(parent, creator) << c.creator << ", round " << round;
    }
  }
}

TEST(Toolhelp, WalkChecksTheRecordSizeAndEndsWithNoMoreFiles) {
  txtest::TempMachine machine;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
  PROCESSENTRY32 entry = {};
  // The caller "must set" dwSize; the error for a short one is not documented: the walk must
  // fail, with ERROR_BAD_LENGTH from this layer, ERROR_INSUFFICIENT_BUFFER from Wine.
  entry.dwSize = sizeof entry - 1;
  SetLastError(0xDEAD);
  EXPECT_FALSE(Process32First(snapshot, &entry));
  DWORD error = GetLastError();
  EXPECT_TRUE(error == ERROR_BAD_LENGTH || error == ERROR_INSUFFICIENT_BUFFER) << error;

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
