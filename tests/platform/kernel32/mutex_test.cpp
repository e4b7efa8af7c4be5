// Conformance: named mutexes (learn.microsoft.com, CreateMutexA: an existing name gives a
// handle to the existing object and ERROR_ALREADY_EXISTS). A fresh creation leaving last
// error 0 is marked unverified in the project's notes; the layer pins it.
#include <gtest/gtest.h>
#include <signal.h>

#include "platform/win32.h"
#include "tests/support/process.h"
#include "tests/support/temp_machine.h"

namespace {

TEST(NamedMutex, SecondCreatorGetsAHandleAndAlreadyExists) {
  txtest::TempMachine machine;
  SetLastError(0xDEAD);
  HANDLE first = CreateMutexA(nullptr, TRUE, "Some_Name-1");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  HANDLE second = CreateMutexA(nullptr, TRUE, "Some_Name-1");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  HANDLE other_case = CreateMutexA(nullptr, TRUE, "some_name-1");  // names are case-sensitive
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  HANDLE local = CreateMutexA(nullptr, FALSE, "Local\\Some_Name-1");  // the session namespace
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  for (HANDLE h : {first, second, other_case, local}) CloseHandle(h);
  // Once every handle is closed the name is free again.
  HANDLE again = CreateMutexA(nullptr, TRUE, "Some_Name-1");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  CloseHandle(again);
}

TEST(NamedMutex, HolderKilledReleasesTheName) {
  txtest::TempMachine machine;
  pid_t holder = txtest::start_process({txtest::helper_path("tx_mutex_holder"), "Held Name"});
  // The helper creates the mutex and then prints nothing; wait until the name exists.
  bool seen = false;
  for (int i = 0; i < 200 && !seen; ++i) {
    HANDLE probe = CreateMutexA(nullptr, FALSE, "Held Name");
    seen = GetLastError() == ERROR_ALREADY_EXISTS;
    CloseHandle(probe);
    if (!seen) Sleep(10);
  }
  ASSERT_TRUE(seen);
  ::kill(holder, SIGKILL);
  txtest::wait_process(holder);
  HANDLE after = CreateMutexA(nullptr, TRUE, "Held Name");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  CloseHandle(after);
}

}  // namespace
