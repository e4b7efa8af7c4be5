// Conformance: named mutexes (learn.microsoft.com/windows/win32/api/synchapi/
// nf-synchapi-createmutexa: an existing name gives a handle to the existing object and
// ERROR_ALREADY_EXISTS; names are case-sensitive; "Local\" names the session namespace).
// A fresh creation leaves last error 0: the reference for CreateMutex
// (learn.microsoft.com/previous-versions/ms959960) tells the creator apart from an opener by
// GetLastError alone ("Otherwise, the caller created the mutex"), so the call must not leave
// a stale error behind; the last error is set before each call to catch that.
#include <gtest/gtest.h>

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
  txtest::kill_process(holder);
  HANDLE after = CreateMutexA(nullptr, TRUE, "Held Name");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  CloseHandle(after);
}

}  // namespace
