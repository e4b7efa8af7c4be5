// Several writers of WritePrivateProfileStringA at once, in threads and in processes of the
// layer: none loses another's keys and a reader never sees a half-written file. Windows
// promises nothing of the kind for profile files; this layer does, so the case is its own.
// @posix-only-file: several writers of one profile file at once: a guarantee of this layer, not
//     of Windows
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32.h"
#include "tests/support/temp_machine.h"

namespace {

constexpr const char* kFile = "C:\\cfg\\test.ini";

std::string value_of(const char* section, const char* key) {
  char buffer[64];
  DWORD length = GetPrivateProfileStringA(section, key, "<default>", buffer, sizeof buffer, kFile);
  return std::string(buffer, length);
}

// Writers of threads and of processes each add their own keys at once; none is lost, and a
// reader never sees a half-written file.
TEST(ProfileWrite, ConcurrentWritersLoseNothing) {
  txtest::TempMachine machine;
  ASSERT_TRUE(CreateDirectoryA("C:\\cfg", nullptr));
  ASSERT_TRUE(WritePrivateProfileStringA("s", "stable", "yes", kFile));
  constexpr int kWriters = 3;
  constexpr int kKeys = 20;
  auto write_keys = [](const std::string& prefix) {
    for (int i = 0; i < kKeys; ++i) {
      std::string key = prefix + std::to_string(i);
      if (!WritePrivateProfileStringA("s", key.c_str(), "v", kFile)) return false;
    }
    return true;
  };

  // Chars, not one-letter literals, before the temporaries below: GCC 12 at -O3 reports a false
  // -Wrestrict inside that operator+ (GCC bug 105329).
  std::vector<pid_t> children;
  for (int p = 0; p < kWriters; ++p) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) ::_exit(write_keys('p' + std::to_string(p) + "_") ? 0 : 1);
    children.push_back(pid);
  }
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    while (!done) {
      char buffer[8];
      if (GetPrivateProfileStringA("s", "stable", "", buffer, sizeof buffer, kFile) != 3) ++torn;
    }
  });
  std::vector<std::thread> threads;
  std::atomic<int> failed{0};
  for (int t = 0; t < kWriters; ++t) {
    threads.emplace_back([&, t] {
      if (!write_keys('t' + std::to_string(t) + "_")) ++failed;
    });
  }
  for (auto& thread : threads) thread.join();
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  done = true;
  reader.join();
  EXPECT_EQ(failed.load(), 0);
  EXPECT_EQ(torn.load(), 0);
  for (const char* kind : {"p", "t"}) {
    for (int w = 0; w < kWriters; ++w) {
      for (int i = 0; i < kKeys; ++i) {
        std::string key = kind + std::to_string(w) + "_" + std::to_string(i);
        EXPECT_EQ(value_of("s", key.c_str()), "v") << key;
      }
    }
  }
}

}  // namespace
