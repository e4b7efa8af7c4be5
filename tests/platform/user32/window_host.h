// A real window in a helper process (tests/helpers/tx_window_host.cpp) for the message cases:
// started before each case and found by its class and title, ended after it. The host logs
// every message of interest to a file of the case's machine, one line each.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "tests/support/process.h"
#include "tests/support/temp_machine.h"

namespace txtest {

class WindowHostTest : public ::testing::Test {
 protected:
  static constexpr const char* kLog = "C:\\host.log";

  WindowHostTest(const char* class_name, const char* title) : class_(class_name), title_(title) {}

  void SetUp() override {
    machine_.write_file(kLog, "");
    host_ = start_process({helper_path("tx_window_host"), class_, title_, machine_.host(kLog)});
    // The window becomes findable once the host has created it.
    for (int i = 0; i < 1000 && !window_; ++i) {
      window_ = FindWindowA(class_, title_);
      if (!window_) Sleep(10);
    }
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    if (host_ > 0) kill_process(host_);
  }
  // Closes the host's window and waits for the host to end; its exit code.
  int close_host() {
    SendMessageA(window_, WM_CLOSE, 0, 0);
    return wait_host();
  }
  // Waits for the host to end by itself; its exit code.
  int wait_host() {
    int code = wait_process(host_);
    host_ = -1;
    return code;
  }
  // Ends the host at once, as a crash would end it.
  void kill_host() {
    kill_process(host_);
    host_ = -1;
  }
  std::vector<std::string> log_lines() const {
    std::istringstream in(machine_.read_file(kLog));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  const char* class_;
  const char* title_;
  TempMachine machine_;
  pid_t host_ = -1;
  HWND window_ = nullptr;
};

}  // namespace txtest
