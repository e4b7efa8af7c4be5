// Stands in for a started program: writes its process id to the file named by its first
// argument (if any), then sleeps until it is ended. With "parent" as its second argument it
// first, before anything else, takes a process snapshot and writes after its id the parent
// id the snapshot gives it (0 when it is not listed).
#include <stdio.h>
#include <string.h>

#include <string>

#include "platform/win32.h"

namespace {

DWORD parent_in_snapshot() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  PROCESSENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  DWORD parent = 0;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
    if (entry.th32ProcessID == GetCurrentProcessId()) {
      parent = entry.th32ParentProcessID;
      break;
    }
  }
  CloseHandle(snapshot);
  return parent;
}

}  // namespace

int main(int argc, char** argv) {
  const bool with_parent = argc > 2 && strcmp(argv[2], "parent") == 0;
  const DWORD parent = with_parent ? parent_in_snapshot() : 0;
  if (argc > 1) {
    // Written under another name and renamed, so a reader never sees half an id.
    std::string part = std::string(argv[1]) + ".part";
    if (FILE* f = fopen(part.c_str(), "w")) {
      fprintf(f, "%lu", static_cast<unsigned long>(GetCurrentProcessId()));
      if (with_parent) fprintf(f, " %lu", static_cast<unsigned long>(parent));
      fprintf(f, "\n");
      fclose(f);
      rename(part.c_str(), argv[1]);
    }
  }
  for (;;) Sleep(INFINITE);
}
