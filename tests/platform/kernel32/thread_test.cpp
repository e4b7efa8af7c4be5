// Conformance: CreateThread and waiting for a thread's end (learn.microsoft.com,
// nf-processthreadsapi-createthread, nf-synchapi-waitforsingleobject: dwCreationFlags 0 runs the
// thread at once; the thread's handle is signalled when it ends).
#include <gtest/gtest.h>

#include "platform/win32.h"

namespace {

DWORD WINAPI store_parameter(LPVOID parameter) {
  *static_cast<volatile LONG*>(parameter) = 7;
  return 0;
}

TEST(CreateThread, RunsAtOnceWithItsParameterAndItsHandleIsSignalledAtItsEnd) {
  struct Case {
    SIZE_T stack;
    DWORD flags;
  } cases[] = {{0, 0}, {256 * 1024, 0}, {256 * 1024, STACK_SIZE_PARAM_IS_A_RESERVATION}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    volatile LONG seen = 0;
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, c.stack, store_parameter, const_cast<LONG*>(&seen), c.flags, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());
    EXPECT_EQ(WaitForSingleObject(thread, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(seen, 7);
    EXPECT_TRUE(CloseHandle(thread));
  }
}

// This layer has no ResumeThread: a suspended start, or any flag it does not know, is refused
// rather than run at once behind the caller's back.
// @posix-only: this layer refuses the creation flags it does not implement; Windows honours them
TEST(CreateThread, FlagsThisLayerDoesNotImplementAreRefused) {
  const DWORD refused[] = {CREATE_SUSPENDED, 0x00000100u};
  for (DWORD flags : refused) {
    SCOPED_TRACE(flags);
    volatile LONG seen = 0;
    SetLastError(0xDEAD);
    EXPECT_EQ(CreateThread(nullptr, 0, store_parameter, const_cast<LONG*>(&seen), flags, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    Sleep(50);
    EXPECT_EQ(seen, 0) << "the refused thread ran";
  }
}

void take_twice() {
  SRWLOCK lock = SRWLOCK_INIT;
  AcquireSRWLockExclusive(&lock);
  AcquireSRWLockExclusive(&lock);
}

// @posix-only: Windows never returns from taking an SRW lock the thread holds; this layer ends the process
// A thread that takes an exclusive SRW lock it already holds deadlocks on Windows
// (learn.microsoft.com/windows/win32/sync/slim-reader-writer--srw--locks: exclusive mode SRW
// locks cannot be acquired recursively). This layer ends the process there rather than go on
// without the lock.
TEST(SRWLock, TakingALockTheThreadHoldsEndsTheProcess) { EXPECT_DEATH(take_twice(), "already holds this lock"); }

}  // namespace
