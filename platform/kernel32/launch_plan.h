// How CreateProcessA runs a program file of the host: a dynamic ELF program through the loader
// named in its own PT_INTERP header, a "#!" script through its interpreter, a static ELF
// program directly; anything else is no program here (ERROR_BAD_EXE_FORMAT).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/types.h"

namespace platform {

// How a program file is run: the file to execute and the arguments put before the
// command line's own (which start with argv[0] unless the loader is told it).
struct Launch {
  std::string file;
  std::vector<std::string> leading;
  bool loader = false;
  bool script = false;
};

// The plan for the program file at host, or nullopt with the Windows error.
std::optional<Launch> plan_launch(const std::string& host, DWORD* error);

}  // namespace platform
