// Test peer: the process's first record meets a day file that a neighbour holds open, reading
// it and sharing reading and writing but not deletion, as a program reading the log would.
//   tx_log_deletion FOLDER FAILURES
// The neighbour lets the file go once the log writer's deletion has failed FAILURES times.
// Prints "tries N": how many times the log writer tried to delete the file.
//
// The log writer's DeleteFileA calls reach the real one through __wrap__Z11DeleteFileAPKc below,
// which counts them: tests/CMakeLists.txt links this program with the linker's --wrap for
// DeleteFileA(const char*), whose symbol is _Z11DeleteFileAPKc.
#include <cstdio>
#include <cstdlib>

#include "common/log_writer.h"

namespace {

HANDLE g_neighbour = INVALID_HANDLE_VALUE;
int g_failures_held = 0;
int g_tries = 0;
int g_failures = 0;

}  // namespace

extern "C" BOOL __real__Z11DeleteFileAPKc(LPCSTR path);

extern "C" BOOL __wrap__Z11DeleteFileAPKc(LPCSTR path) {
  ++g_tries;
  BOOL deleted = __real__Z11DeleteFileAPKc(path);
  if (!deleted && ++g_failures == g_failures_held && g_neighbour != INVALID_HANDLE_VALUE) {
    CloseHandle(g_neighbour);
    g_neighbour = INVALID_HANDLE_VALUE;
  }
  return deleted;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tx_log_deletion FOLDER FAILURES\n");
    return 2;
  }
  std::snprintf(g_szLogFolder, sizeof g_szLogFolder, "%s", argv[1]);
  std::snprintf(g_szLogPrefix, sizeof g_szLogPrefix, "%s", "TXCO");
  g_nLogLevel = LOG_LEVEL_DEFAULT;
  g_failures_held = std::atoi(argv[2]);

  SYSTEMTIME now;
  GetLocalTime(&now);
  char path[MAX_PATH];
  std::snprintf(path, sizeof path, "%s\\Log_%02d.log", argv[1], now.wDay);
  g_neighbour = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (g_neighbour == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "the neighbour cannot open %s: error %lu\n", path, static_cast<unsigned long>(GetLastError()));
    return 1;
  }
  WriteLog(LOG_LEVEL_INFO, "INF1", GetCurrentThreadId(), __LINE__, "first record");
  if (g_neighbour != INVALID_HANDLE_VALUE) CloseHandle(g_neighbour);
  std::printf("tries %d\n", g_tries);
  return 0;
}
