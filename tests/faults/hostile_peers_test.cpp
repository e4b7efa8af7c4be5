// Buggy or hostile programs of the same user against a real controller, each a process of its
// own (tests/helpers/tx_hostile_peer.cpp) talking straight to the window's endpoint: pointer
// messages with made-up addresses, announced payloads that never come, payloads that stop one
// byte short, half-sent frames held open, a flood of connections. The controller stays up,
// loses no job, answers real requests meanwhile and holds no more than its bounds
// (platform/user32/user_intake.h).
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32.h"
#include "tests/faults/fault_support.h"
#include "tests/support/controller_process.h"
#include "tests/support/process.h"
#include "tests/support/temp_machine.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr long kMiB = 1024;  // in the kB that /proc counts in

// Frame statuses (platform/user32/user_frame.h) as the peer prints them.
constexpr int kBusy = 3;
constexpr int kNotCarried = 4;
constexpr int kExpired = 5;

// What sanitizers add to the resident size of the bytes a process holds.
#if defined(__SANITIZE_THREAD__)
constexpr long kShadowFactor = 5;  // ThreadSanitizer's shadow of every byte written
#else
constexpr long kShadowFactor = 1;
#endif

long status_kb(pid_t pid, const std::string& key) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(key + ":", 0) == 0) return std::atol(line.c_str() + key.size() + 1);
  }
  return 0;
}

long open_descriptors(pid_t pid) {
  std::error_code ignored;
  long count = 0;
  for (std::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", ignored), end; it != end;
       it.increment(ignored)) {
    ++count;
  }
  return count;
}

// The largest resident size and the most open descriptors of a process while it runs.
class PeakWatch {
 public:
  explicit PeakWatch(pid_t pid) : pid_(pid), thread_([this] { watch(); }) {}
  ~PeakWatch() { stop(); }
  void stop() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
  }
  long resident_kb() const { return resident_kb_; }
  long descriptors() const { return descriptors_; }

 private:
  void watch() {
    while (!done_) {
      resident_kb_ = std::max(resident_kb_.load(), status_kb(pid_, "VmRSS"));
      descriptors_ = std::max(descriptors_.load(), open_descriptors(pid_));
      std::this_thread::sleep_for(20ms);
    }
  }

  const pid_t pid_;
  std::atomic<bool> done_{false};
  std::atomic<long> resident_kb_{0};
  std::atomic<long> descriptors_{0};
  std::thread thread_;
};

// An attack in a peer process of its own, from when it is in place until it ends by itself.
class Attack {
 public:
  Attack(const txtest::TempMachine& machine, const std::string& mode, int count, int seconds)
      : ready_(machine.root() + "/attack-ready") {
    std::filesystem::remove(ready_);
    thread_ = std::thread([this, mode, count, seconds] {
      result_ = txtest::run_process({txtest::helper_path("tx_hostile_peer"), mode,
                                     txtest::ControllerProcess::kWindowName, std::to_string(count),
                                     std::to_string(seconds), ready_});
    });
    txfault::wait_for([&] { return std::filesystem::exists(ready_); }, 60s);
  }
  ~Attack() {
    if (thread_.joinable()) thread_.join();
  }

  // Waits for the attack's end; what the endpoint did with its connections.
  std::map<std::string, long> outcome() {
    thread_.join();
    std::map<std::string, long> figures;
    std::istringstream lines(result_.output);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line);
      std::string key, status;
      long value = 0;
      words >> key;
      if (key == "answer") words >> status, key += " " + status;
      words >> value;
      figures[key] = value;
    }
    return figures;
  }
  const std::string& output() const { return result_.output; }

 private:
  const std::string ready_;
  txtest::ProcessResult result_;
  std::thread thread_;
};

class HostilePeersTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(machine_.host("C:\\talvex\\bin")); }

  void start(const std::vector<std::string>& environment = {}) {
    window_ = controller_.start(environment);
    ASSERT_NE(window_, nullptr);
    // Settled: its first worker turn is over and the request path has run once.
    request("warm");
    ASSERT_TRUE(controller_.wait_for_log(txfault::started("warm"), 60s)) << controller_.log();
  }

  // A real request as the product's programs send one; how long its answer took.
  Clock::duration request(const std::string& tag) {
    auto sent = Clock::now();
    SetLastError(ERROR_SUCCESS);
    // 16: a type no handler takes; the worker only records its start.
    EXPECT_EQ(txtest::ControllerProcess::copy_text(window_, 16, tag), 0) << tag;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS)) << tag;
    tags_.push_back(tag);
    return Clock::now() - sent;
  }

  // Real requests while an attack runs, one every half second; the slowest answer.
  Clock::duration requests_during(const std::string& name, int count) {
    Clock::duration slowest{};
    for (int i = 0; i < count; ++i) {
      slowest = std::max(slowest, request(name + std::to_string(i)));
      std::this_thread::sleep_for(500ms);
    }
    return slowest;
  }

  // Nothing lost: every request made has its start record, and the controller still runs.
  void expect_every_request_started() {
    request("after");
    for (const auto& tag : tags_) {
      EXPECT_TRUE(controller_.wait_for_log(txfault::started(tag), 60s)) << tag;
    }
    EXPECT_TRUE(txtest::process_alive(controller_.pid()));
  }

  txtest::TempMachine machine_;
  txtest::ControllerProcess controller_{machine_};
  HWND window_ = nullptr;
  std::vector<std::string> tags_;
};

// WM_NCCREATE with a made-up lParam used to end the controller (SIGSEGV in DefWindowProcW).
// Every pointer message is answered "not carried" unread, sent or posted.
TEST_F(HostilePeersTest, PointerMessagesWithMadeUpAddressesAreRefusedUnread) {
  start();
  auto peer = txtest::run_process({txtest::helper_path("tx_hostile_peer"), "pointers",
                                   txtest::ControllerProcess::kWindowName});
  ASSERT_EQ(peer.exit_code, 0) << peer.output;
  std::istringstream lines(peer.output);
  int frames = 0;
  for (std::string line; std::getline(lines, line); ++frames) {
    EXPECT_EQ(line.substr(line.rfind(' ') + 1), std::to_string(kNotCarried)) << line;
  }
  EXPECT_GE(frames, 10);
  // The layer's own senders refuse them before they leave.
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(SendMessageA(window_, WM_NCCREATE, 0, 0x1234), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MESSAGE));
  EXPECT_FALSE(PostMessageA(window_, WM_NCCREATE, 0, 0x1234));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MESSAGE_SYNC_ONLY));
  expect_every_request_started();
}

// Sixteen peers announce a 64 MiB WM_COPYDATA and send a byte a second. The endpoint holds
// only what arrived (a 64 KiB piece each, at most), and drops each frame once its deadline
// (2 s) has passed, answered "expired"; the peers open new ones for the whole attack.
TEST_F(HostilePeersTest, AnnouncedPayloadsAreHeldOnlyAsTheyArrive) {
  start();
  const long before = status_kb(controller_.pid(), "VmRSS");
  PeakWatch peak(controller_.pid());
  Attack attack(machine_, "announce", 16, 8);
  requests_during("announce", 5);
  auto outcome = attack.outcome();
  peak.stop();
  EXPECT_GE(outcome["closed"], 16) << attack.output();
  EXPECT_EQ(outcome["answer " + std::to_string(kExpired)], outcome["closed"]) << attack.output();
  // Generous: the deadline is 2 s; the endpoint used to wait 10 s per byte.
  EXPECT_LT(outcome["longest"], 8000) << attack.output();
  EXPECT_LT(peak.resident_kb() - before, 16 * kMiB * kShadowFactor) << "announced " << 16 * 64 << " MiB";
  expect_every_request_started();
}

// Sixteen peers send all of a 64 MiB WM_COPYDATA but its last byte, over and over. The process
// holds at most 128 MiB of frames in all: the frame holding the most gives way, answered
// "busy", and the real requests get through.
TEST_F(HostilePeersTest, NearlyWholePayloadsAreBoundedInAll) {
  start();
  const long before = status_kb(controller_.pid(), "VmRSS");
  PeakWatch peak(controller_.pid());
  Attack attack(machine_, "stall", 16, 8);
  requests_during("stall", 5);
  auto outcome = attack.outcome();
  peak.stop();
  EXPECT_GT(outcome["answer " + std::to_string(kBusy)], 0) << attack.output();
  // 128 MiB of frames, and as much again for what the allocator and the kernel keep around.
  EXPECT_LT(peak.resident_kb() - before, 256 * kMiB * kShadowFactor) << "attempted " << 16 * 64 << " MiB";
  expect_every_request_started();
}

// 256 peers each hold half a frame header, and open a new one whenever the endpoint drops one.
// Real requests are answered meanwhile (the bound: within 1 s; here a generous deadline), and
// every half-sent frame is dropped at its deadline, answered "expired".
TEST_F(HostilePeersTest, HalfSentFramesDoNotShutOutASender) {
  start();
  Attack attack(machine_, "hold", 256, 8);
  auto slowest = requests_during("hold", 8);
  auto outcome = attack.outcome();
  EXPECT_LT(slowest, 5s);
  EXPECT_GE(outcome["closed"], 256) << attack.output();
  EXPECT_EQ(outcome["answer " + std::to_string(kExpired)] + outcome["answer " + std::to_string(kBusy)],
            outcome["closed"])
      << attack.output();
  expect_every_request_started();
}

// A flood of 3000 connections that send nothing, each replaced as soon as it is dropped: real
// requests are answered within a few seconds (here a generous deadline), and the controller
// keeps no more connections than its bound, half its descriptor limit: run with the limit
// it inherits, and with a low one.
TEST_F(HostilePeersTest, AFloodDoesNotShutOutASender) {
  rlimit inherited{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &inherited), 0);
  for (rlim_t limit : {inherited.rlim_cur, rlim_t{256}}) {
    SCOPED_TRACE("descriptor limit " + std::to_string(limit));
    rlimit lowered = inherited;
    lowered.rlim_cur = std::min(limit, inherited.rlim_cur);
    // The controller takes the limit from this process.
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    start();
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &inherited), 0);
    const long bound = std::clamp<long>(static_cast<long>(lowered.rlim_cur / 2), 16, 1024);
    const long before = open_descriptors(controller_.pid());
    PeakWatch peak(controller_.pid());
    {
      Attack attack(machine_, "flood", 3000, 6);
      auto slowest = requests_during("flood" + std::to_string(limit) + "-", 6);
      auto outcome = attack.outcome();
      EXPECT_LT(slowest, 10s);
      EXPECT_GE(outcome["opened"], 3000) << attack.output();
    }
    peak.stop();
    // A few more: a connection is accepted before the oldest gives way to it, and the
    // controller opens its log file for each request.
    EXPECT_LE(peak.descriptors(), before + bound + 8) << "bound " << bound;
    expect_every_request_started();
    controller_.kill();
    tags_.clear();
  }
}

}  // namespace
