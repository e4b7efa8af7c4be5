// A step that throws ends alone: through a real process (tests/helpers/tx_contained_step.cpp)
// that runs the controller's RunContained and log writer, one of its steps meeting memory
// running out inside the log writer's lock.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/temp_machine.h"

namespace {

const char kFolder[] = "C:\\talvex\\log\\conlog";

// The helper's exit code, or a failure when it has not ended within a minute (a lock left held
// hangs it) or ended by a signal (a lock taken twice by one thread ends it).
void ExpectEndsWithinAMinute(pid_t pid) {
  for (int tick = 0; tick < 600; ++tick) {
    int status = 0;
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "helper status " << status;
      return;
    }
    if (done < 0 && errno != EINTR) {
      ADD_FAILURE() << "waitpid failed";
      return;
    }
    ::usleep(100000);
  }
  txtest::kill_process(pid);
  ADD_FAILURE() << "the helper still ran after a minute: a record waits for a lock nobody releases";
}

// Each record of the day file as its tag and its text ("[date][TXCO<tag>][thread][line] text").
std::vector<std::string> Messages(const txtest::TempMachine& machine) {
  std::string body = machine.read_file(std::string(kFolder) + "\\Log_07.log");
  std::vector<std::string> out;
  std::size_t start = 0, end;
  while ((end = body.find("\r\n", start)) != std::string::npos) {
    std::string record = body.substr(start, end - start);
    std::size_t tag = record.find("][TXCO");
    std::size_t text = record.find("] ", tag);
    EXPECT_TRUE(tag != std::string::npos && text != std::string::npos) << record;
    if (tag != std::string::npos && text != std::string::npos) {
      out.push_back(record.substr(tag + 6, record.find(']', tag + 1) - tag - 6) + " " + record.substr(text + 2));
    }
    start = end + 2;
  }
  EXPECT_EQ(start, body.size()) << "the file must end with a whole record";
  return out;
}

TEST(ContainedStep, AThrowingStepIsRecordedAndTheStepsAfterItRun) {
  txtest::TempMachine machine;
  std::filesystem::create_directories(machine.host(kFolder));
  // At a fixed local time, so that every record goes to one day's file.
  ExpectEndsWithinAMinute(txtest::start_process(
      {"/usr/bin/faketime", "-f", "@2026-03-07 12:00:00", txtest::helper_path("tx_contained_step"), kFolder}));
  std::vector<std::string> expected = {
      "INF1 warm-up",
      "ERR [Test]Log Without Memory Failed",  // its own record "lost" could not be written
      "ERR [Test]Throw Int Failed",           // not an exception class: contained all the same
      "INF1 next step",
      "INF1 other thread",
  };
  EXPECT_EQ(Messages(machine), expected);
}

}  // namespace
