// The log writer, through real writer processes. Writers run under faketime where the
// result depends on the date, so the day's file name is known.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/log_writer.h"
#include "tests/support/held_file.h"
#include "tests/support/process.h"
#include "tests/support/temp_machine.h"

namespace {

const char* kFolder = "C:\\talvex\\log\\conlog";
// The record the writer writes first, as the fixture's write() runs it.
const std::regex kFirstRecord(R"(\[2026/03/07 12:00:0\d\.\d{3}\]\[TXCOINF1\]\[\d+\]\[\d+\] msg t0 #0\r\n)");

class LogWriterTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(machine_.host(kFolder)); }

  // Runs the writer, at a fixed local time when `when` is given.
  void write(const std::string& mask, long records, int threads = 1, int sleep_ms = 0, const std::string& text = "msg",
             const std::string& when = "2026-03-07 12:00:00", const std::string& level = "8") {
    std::vector<std::string> argv;
    if (!when.empty()) argv = {"/usr/bin/faketime", "-f", "@" + when};
    for (const std::string& a : {txtest::helper_path("tx_log_writer"), std::string(kFolder), mask,
                                 std::to_string(records), std::to_string(threads), std::to_string(sleep_ms), text,
                                 level}) {
      argv.push_back(a);
    }
    auto result = txtest::run_process(argv);
    ASSERT_EQ(result.exit_code, 0) << result.output;
  }

  std::string day_file(int day) const {
    char name[64];
    std::snprintf(name, sizeof name, "%s\\Log_%02d.log", kFolder, day);
    return name;
  }

  std::vector<std::string> records(int day) const {
    std::string text = machine_.read_file(day_file(day));
    std::vector<std::string> out;
    std::size_t start = 0, end;
    while ((end = text.find("\r\n", start)) != std::string::npos) {
      out.push_back(text.substr(start, end - start));
      start = end + 2;
    }
    EXPECT_EQ(start, text.size()) << "the file must end with a whole record";
    return out;
  }

  txtest::TempMachine machine_;
};

TEST_F(LogWriterTest, RecordFormatInTheDaysFile) {
  write("0x1003F", 1, 1, 0, "execute new!!");
  auto lines = records(7);
  ASSERT_EQ(lines.size(), 1u);
  std::regex format(R"(\[2026/03/07 12:00:0\d\.\d{3}\]\[TXCOINF1\]\[\d+\]\[\d+\] execute new!! t0 #0)");
  EXPECT_TRUE(std::regex_match(lines[0], format)) << lines[0];
}

TEST_F(LogWriterTest, LevelMaskDecidesWhetherAndWhere) {
  struct Case {
    const char* mask;
    const char* level;
    bool to_file;
    bool to_debug;
  } cases[] = {
      {"0x1003F", "8", true, false},
      {"0x1003F", "2", true, false},
      {"0x10000", "8", false, false},  // the file destination alone lets no record through
      {"0x10004", "8", false, false},
      {"0x10004", "4", true, false},
      {"0x3F", "8", false, true},      // without LOG_TO_FILE records go to the debugger output
      {"0", "8", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mask) + " level " + c.level);
    std::filesystem::remove(machine_.host(day_file(7)));
    std::filesystem::remove(machine_.root() + "/debug.log");
    write(c.mask, 1, 1, 0, "msg", "2026-03-07 12:00:00", c.level);
    EXPECT_EQ(machine_.exists(day_file(7)), c.to_file);
    EXPECT_EQ(std::filesystem::exists(machine_.root() + "/debug.log"), c.to_debug);
  }
}

TEST_F(LogWriterTest, DebuggerRecordsHaveNoDate) {
  write("0x3F", 1, 1, 0, "hello", "2026-03-07 12:00:00", "2");
  std::ifstream in(machine_.root() + "/debug.log", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_TRUE(std::regex_match(text.str(), std::regex(R"(\[TXCOERR\]\[\d+\]\[\d+\] hello t0 #0\r\n)"))) << text.str();
}

TEST_F(LogWriterTest, RecordsFollowTheDayAcrossMidnight) {
  // Starts half a second before midnight; the second record is written after it.
  write("0x1003F", 2, 1, 1000, "tick", "2026-03-07 23:59:59.5");
  auto before = records(7), after = records(8);
  ASSERT_EQ(before.size(), 1u);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(before[0].substr(0, 12), "[2026/03/07 ");
  EXPECT_EQ(after[0].substr(0, 12), "[2026/03/08 ");
}

TEST_F(LogWriterTest, FirstRecordDiscardsADaysFileOfThreeMegabytes) {
  // 3 MiB exactly is discarded, one byte less is kept: the kept file's bytes stay as they were
  // with the record after them; of a discarded one nothing is left, and the record alone
  // starts the new file.
  for (std::size_t size : {3145727u, 3145728u}) {
    SCOPED_TRACE(size);
    const std::string old_bytes(size, 'x');
    machine_.write_file(day_file(7), old_bytes);
    write("0x1003F", 1);
    std::string text = machine_.read_file(day_file(7));
    std::string record = text;
    if (size < 3145728u) {
      ASSERT_GT(text.size(), size);
      EXPECT_EQ(text.substr(0, size), old_bytes) << "kept";
      record = text.substr(size);
    }
    ASSERT_LT(record.size(), 1000u) << "bytes of the discarded file are left";
    EXPECT_TRUE(std::regex_match(record, kFirstRecord)) << record;
  }
}

// A neighbour (a program reading the log) holds the day file open without sharing its
// deletion. Held for a moment, the deletion fails at first and succeeds on a later try, at
// the fourth and last at the latest; held through all four tries, the file is kept and the
// record appended to it.
TEST_F(LogWriterTest, DeletionIsTriedFourTimesWhileANeighbourHoldsTheFile) {
  struct Case {
    int failures;  // the neighbour lets go after this many failed tries
    int tries;
    bool discarded;
  } cases[] = {{1, 2, true}, {3, 4, true}, {4, 4, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failures);
    const std::string old_bytes(3145728u, 'x');
    machine_.write_file(day_file(7), old_bytes);
    auto result = txtest::run_process({"/usr/bin/faketime", "-f", "@2026-03-07 12:00:00",
                                       txtest::helper_path("tx_log_deletion"), kFolder, std::to_string(c.failures)});
    ASSERT_EQ(result.exit_code, 0) << result.output;
    EXPECT_EQ(result.output, "tries " + std::to_string(c.tries) + "\n");
    std::string text = machine_.read_file(day_file(7));
    std::string record = text;
    if (!c.discarded) {
      ASSERT_GT(text.size(), old_bytes.size());
      EXPECT_EQ(text.substr(0, old_bytes.size()), old_bytes) << "kept";
      record = text.substr(old_bytes.size());
    }
    ASSERT_LT(record.size(), 1000u) << "bytes of the discarded file are left";
    EXPECT_TRUE(std::regex_match(
        record, std::regex(R"(\[2026/03/07 12:00:0\d\.\d{3}\]\[TXCOINF1\]\[\d+\]\[\d+\] first record\r\n)")))
        << record;
  }
}

// The size is taken whole: a file of 2 GiB or more is discarded like any other from 3 MiB on,
// whatever a 32-bit offset or the size's low 32 bits (100 for the second) would say. The files
// are sparse, so they take no room on the disk.
TEST_F(LogWriterTest, FirstRecordDiscardsADaysFileOfTwoGigabytesOrMore) {
  for (std::uintmax_t size : {std::uintmax_t{1} << 31, (std::uintmax_t{1} << 32) + 100}) {
    SCOPED_TRACE(size);
    std::string host = machine_.host(day_file(7));
    machine_.write_file(day_file(7), "old\r\n");
    std::filesystem::resize_file(host, size);
    struct stat st {};
    ASSERT_EQ(::stat(host.c_str(), &st), 0);
    if (st.st_blocks > 2048) GTEST_SKIP() << "this file system cannot make a sparse file";
    write("0x1003F", 1);
    ASSERT_LT(std::filesystem::file_size(host), 200u) << "kept";
    auto lines = records(7);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(0, 12), "[2026/03/07 ");
  }
}

TEST_F(LogWriterTest, OnlyTheFirstRecordOfAProcessMeasures) {
  machine_.write_file(day_file(7), "");
  // The first record finds a small file; the writer then grows it past the limit itself
  // with further records, which never measure again.
  std::string big(51200, 'b');
  write("0x1003F", 70, 1, 0, big);
  EXPECT_GT(static_cast<long>(std::filesystem::file_size(machine_.host(day_file(7)))), 3145728L);
  EXPECT_EQ(records(7).size(), 70u);
}

TEST_F(LogWriterTest, OverlongMessagesAreCutAndStillEndTheRecord) {
  std::string big(60000, 'm');
  write("0x1003F", 1, 1, 0, big);
  auto lines = records(7);
  ASSERT_EQ(lines.size(), 1u);
  // A record is at most 51,199 bytes, its CR LF included.
  EXPECT_EQ(lines[0].size() + 2, 51199u);
}

TEST_F(LogWriterTest, TwoThreadsOfOneProcessLoseNothing) {
  write("0x1003F", 10000, 2);
  auto lines = records(7);
  EXPECT_EQ(lines.size(), 20000u);
}

// Ends a started writer within a minute; one that is still running by then is reported with
// where it waits in the kernel, and killed, so that a hang shows as a failure that says where.
void ExpectEndsCleanly(pid_t pid) {
  for (int tick = 0; tick < 600; ++tick) {
    int status = 0;
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer status " << status;
      return;
    }
    if (done < 0 && errno != EINTR) {
      ADD_FAILURE() << "waitpid: " << std::strerror(errno);
      return;
    }
    ::usleep(100000);
  }
  std::ifstream wchan("/proc/" + std::to_string(pid) + "/wchan"), stack("/proc/" + std::to_string(pid) + "/stack");
  std::stringstream where;
  where << wchan.rdbuf() << "\n" << stack.rdbuf();
  txtest::kill_process(pid);
  ADD_FAILURE() << "writer " << pid << " still running after a minute, waiting in " << where.str();
}

// Every record of the folder's day files, whichever days the run crossed.
std::vector<std::string> AllRecords(const txtest::TempMachine& machine) {
  std::vector<std::string> out;
  for (const auto& entry : std::filesystem::directory_iterator(machine.host(kFolder))) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string body = text.str();
    std::size_t start = 0, end;
    while ((end = body.find("\r\n", start)) != std::string::npos) {
      out.push_back(body.substr(start, end - start));
      start = end + 2;
    }
    EXPECT_EQ(start, body.size()) << entry.path() << " must end with a whole record";
  }
  return out;
}

// Each record holds the file exclusively: the other process's opens wait for it, so nothing
// interleaves and nothing is lost. The writers run on the real clock, as two programs of one
// machine do.
TEST_F(LogWriterTest, TwoProcessesNeverInterleaveAndLoseNothing) {
  auto writer = [](const std::string& text) {
    return txtest::start_process({txtest::helper_path("tx_log_writer"), kFolder, "0x1003F", "3000", "1", "0", text});
  };
  pid_t a = writer("A");
  pid_t b = writer("B");
  ExpectEndsCleanly(a);
  ExpectEndsCleanly(b);
  std::regex whole(R"(\[\d{4}/\d\d/\d\d \d\d:\d\d:\d\d\.\d{3}\]\[TXCOINF1\]\[\d+\]\[\d+\] [AB] t0 #\d+)");
  auto lines = AllRecords(machine_);
  EXPECT_EQ(lines.size(), 6000u);
  for (const auto& line : lines) ASSERT_TRUE(std::regex_match(line, whole)) << line;
}

// A day file that another program keeps open without sharing loses the records written
// meanwhile, and only those: the writer neither waits for it forever nor damages it, and the
// first record after the file is let go arrives.
TEST_F(LogWriterTest, AFileKeptLockedLosesOnlyTheRecordsOfThatTime) {
  machine_.write_file(day_file(7), "kept\r\n");
  {
    txtest::HeldFile held(day_file(7), "exclusive");
    ASSERT_TRUE(held.held());
    write("0x1003F", 5);
  }
  write("0x1003F", 1, 1, 0, "after");
  auto lines = records(7);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "kept");
  EXPECT_NE(lines[1].find("] after t0 #0"), std::string::npos) << lines[1];
}

}  // namespace

namespace {

TEST(LogWriterFlag, AFilteredCallTouchesNothing) {
  txtest::TempMachine machine;
  std::snprintf(g_szLogFolder, sizeof g_szLogFolder, "%s", "C:\\");
  g_nLogLevel = LOG_TO_FILE | LOG_LEVEL_WARNING;
  WriteLog(LOG_LEVEL_INFO, "INF1", GetCurrentThreadId(), __LINE__, "filtered");
  EXPECT_EQ(g_bLogFirstWrite, 1);
  EXPECT_FALSE(std::filesystem::exists(machine.root() + "/debug.log"));
}

}  // namespace
