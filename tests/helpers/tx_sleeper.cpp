// Stands in for a started program: writes its process id to the file named by its first
// argument (if any), then sleeps until it is ended.
#include <stdio.h>

#include <string>

#include "platform/win32.h"

int main(int argc, char** argv) {
  if (argc > 1) {
    // Written under another name and renamed, so a reader never sees half an id.
    std::string part = std::string(argv[1]) + ".part";
    if (FILE* f = fopen(part.c_str(), "w")) {
      fprintf(f, "%lu\n", static_cast<unsigned long>(GetCurrentProcessId()));
      fclose(f);
      rename(part.c_str(), argv[1]);
    }
  }
  for (;;) Sleep(INFINITE);
}
