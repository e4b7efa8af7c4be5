// Stands in for an updater that is already at work: records its start in "sleeper-started"
// beside itself and runs until it is killed.
#include "platform/win32.h"

#include <cstring>

int main() {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return 1;
  char* slash = std::strrchr(path, '\\');
  if (!slash || static_cast<std::size_t>(slash + 1 - path) + sizeof "sleeper-started" > MAX_PATH) return 1;
  std::strcpy(slash + 1, "sleeper-started");
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  CloseHandle(file);
  for (;;) Sleep(INFINITE);
}
