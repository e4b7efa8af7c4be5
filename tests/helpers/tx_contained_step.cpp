// Test peer: runs contained steps as the controller's threads do, with the controller's own
// RunContained and log writer, and writes these records into FOLDER's day file:
//   tx_contained_step FOLDER
//   "warm-up"; then the step "[Test]Log Without Memory", which writes the record "lost" while
//   every allocation of its thread fails (inside the log writer's lock, where the POSIX
//   build maps the file's path) and then throws std::bad_alloc; the step "[Test]Throw Int",
//   which throws an int; the step "[Test]Next Step", which writes "next step"; and last
//   "other thread" from a second thread.
#include <cstdio>
#include <cstdlib>
#include <new>

#include "app/contained_step.h"
#include "common/log_writer.h"

namespace {

thread_local bool t_fail_allocations = false;

// Every allocation of the calling thread fails while one of these lives.
class FailingAllocations {
 public:
  FailingAllocations() { t_fail_allocations = true; }
  ~FailingAllocations() { t_fail_allocations = false; }
  FailingAllocations(const FailingAllocations&) = delete;
  FailingAllocations& operator=(const FailingAllocations&) = delete;
};

void Record(const char* text) { WriteLog(LOG_LEVEL_INFO, "INF1", GetCurrentThreadId(), __LINE__, "%s", text); }

DWORD OtherThread(LPVOID) {
  Record("other thread");
  return 0;
}

}  // namespace

void* operator new(std::size_t size) {
  if (!t_fail_allocations) {
    if (void* block = std::malloc(size ? size : 1)) return block;
  }
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tx_contained_step FOLDER\n");
    return 2;
  }
  std::snprintf(g_szLogFolder, sizeof g_szLogFolder, "%s", argv[1]);
  std::snprintf(g_szLogPrefix, sizeof g_szLogPrefix, "%s", "TXCO");
  g_nLogLevel = LOG_LEVEL_DEFAULT;

  // The process's first record measures the day file and loads the time zone: the failing
  // record below meets only the path mapping.
  Record("warm-up");
  RunContained("[Test]Log Without Memory", __LINE__, [] {
    {
      FailingAllocations failing;
      Record("lost");
    }
    throw std::bad_alloc();
  });
  RunContained("[Test]Throw Int", __LINE__, [] { throw 42; });
  RunContained("[Test]Next Step", __LINE__, [] { Record("next step"); });

  HANDLE thread = CreateThread(nullptr, 0, OtherThread, nullptr, 0, nullptr);
  if (!thread) return 1;
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return 0;
}
