// The records of who created each started program (platform/kernel32/process_creators.h), as
// files in the machine's run folder: they are bound to the programs that still run, and a
// record that no longer names its process is neither taken nor kept.
// @posix-only-file: this layer's records of who created each started program, files in the
//     machine's run folder
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "tests/support/process.h"
#include "tests/support/started_programs.h"
#include "tests/support/temp_machine.h"

namespace {

namespace fs = std::filesystem;

std::string boot_id() {
  std::ifstream in("/proc/sys/kernel/random/boot_id");
  std::string id;
  in >> id;
  return id;
}

// Field 22 of /proc/PID/stat, read past the command name.
std::string start_time(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 1));
  std::string field;
  for (int i = 3; i <= 22 && fields >> field; ++i) {
  }
  return field;
}

std::string record_name(pid_t pid, const std::string& boot, const std::string& start) {
  return "creator-" + std::to_string(pid) + "-" + boot + "-" + start;
}

DWORD parent_in_snapshot(DWORD pid) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  EXPECT_NE(snapshot, INVALID_HANDLE_VALUE);
  PROCESSENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  DWORD parent = 0;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
    if (entry.th32ProcessID == pid) parent = entry.th32ParentProcessID;
  }
  CloseHandle(snapshot);
  return parent;
}

class CreatorRecords : public ::testing::Test {
 protected:
  // Starts a sleeper and waits until it runs; its pid.
  pid_t start_sleeper() {
    std::string marker = programs.marker();
    std::string line = R"(C:\talvex\bin\txnotice.exe )" + marker;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    EXPECT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        << GetLastError();
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
    return programs.await_marker(marker);
  }

  // The names of the creator records and writers' files in the run folder, sorted.
  std::vector<std::string> creator_files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(run_dir())) {
      std::string name = entry.path().filename().string();
      if (name.rfind("creator-", 0) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string run_dir() const { return machine.root() + "/run"; }

  void plant(const std::string& name, const std::string& text) const {
    std::ofstream(run_dir() + "/" + name) << text;
  }

  void SetUp() override {
    programs.install_sleeper(R"(C:\talvex\bin\txnotice.exe)");
    fs::create_directories(run_dir());
  }

  txtest::TempMachine machine;
  txtest::StartedPrograms programs{machine};
};

// One record per running program; a program that has ended loses its record at the next start.
TEST_F(CreatorRecords, EndedProgramsLoseTheirRecordsAtTheNextStart) {
  const std::string boot = boot_id();
  ASSERT_EQ(boot.size(), 36u);
  pid_t first = start_sleeper();
  pid_t second = start_sleeper();
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  std::vector<std::string> expected = {record_name(first, boot, start_time(first)),
                                       record_name(second, boot, start_time(second))};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(creator_files(), expected);

  txtest::end_process(first);
  ASSERT_TRUE(txtest::eventually([&] { return !txtest::process_alive(first); }));
  pid_t third = start_sleeper();
  ASSERT_GT(third, 0);
  expected = {record_name(second, boot, start_time(second)), record_name(third, boot, start_time(third))};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(creator_files(), expected);
  EXPECT_EQ(parent_in_snapshot(static_cast<DWORD>(second)), GetCurrentProcessId());
  EXPECT_EQ(parent_in_snapshot(static_cast<DWORD>(third)), GetCurrentProcessId());
}

// Files planted in the run folder, each naming this test's own process in some way: what a
// snapshot takes before the next start, and what that start leaves.
TEST_F(CreatorRecords, RecordsThatNoLongerNameTheirProcessAreNotTakenAndAreRemoved) {
  const std::string boot = boot_id();
  const pid_t self = ::getpid();
  const std::string started = start_time(self);
  const std::string other_boot = "00000000-0000-4000-8000-000000000000";
  ASSERT_NE(boot, other_boot);
  struct Case {
    const char* what;
    std::string name;
    bool kept;
  } cases[] = {
      {"a record from another boot", record_name(self, other_boot, started), false},
      {"a record of another process with this id", record_name(self, boot, started + "0"), false},
      {"a writer's file of another process with this id", record_name(self, boot, started + "0") + ".4242.part", false},
      {"a writer's file from another boot", record_name(self, other_boot, started) + ".4242.part", false},
      {"an unreadable name", "creator-" + std::to_string(self) + "-garbage", false},
      {"an earlier scheme's record", "creator-" + std::to_string(self), false},
      {"an earlier scheme's writer's file", "creator-" + std::to_string(self) + ".part", false},
      {"a writer's file of a running process", record_name(self, boot, started) + ".4242.part", true},
      {"another kind of file", "mutex-creator-" + std::to_string(self), true},
  };
  const DWORD planted_creator = 4242;
  for (const auto& c : cases) plant(c.name, std::to_string(planted_creator) + "\n");
  // None of them is this process's record: the snapshot gives the host's parent.
  EXPECT_EQ(parent_in_snapshot(static_cast<DWORD>(self)), static_cast<DWORD>(::getppid()));

  pid_t program = start_sleeper();
  ASSERT_GT(program, 0);
  for (const auto& c : cases) EXPECT_EQ(fs::exists(run_dir() + "/" + c.name), c.kept) << c.what;
  EXPECT_TRUE(fs::exists(run_dir() + "/" + record_name(program, boot, start_time(program))));

  // The record of a running process is taken, and kept by the next start.
  const std::string own = record_name(self, boot, started);
  plant(own, std::to_string(planted_creator) + "\n");
  EXPECT_EQ(parent_in_snapshot(static_cast<DWORD>(self)), planted_creator);
  ASSERT_GT(start_sleeper(), 0);
  EXPECT_TRUE(fs::exists(run_dir() + "/" + own));
}

// A start that fails after the program's child was forked and recorded leaves no record
// behind: an environment far beyond the host's limit for an exec.
TEST_F(CreatorRecords, StartThatFailsAtExecLeavesNoRecord) {
  std::string environment;
  for (int i = 0; i < 40; ++i) environment += "TX_FILL" + std::to_string(i) + "=" + std::string(100000, 'x') + '\0';
  environment += '\0';
  char line[] = R"(C:\talvex\bin\txnotice.exe)";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  SetLastError(0xDEAD);
  EXPECT_FALSE(CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, environment.data(), nullptr, &startup, &info));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(creator_files(), std::vector<std::string>{});
}

}  // namespace
