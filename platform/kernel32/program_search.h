// Where CreateProcessA finds the program a command line names, by Windows' rules: the quoted
// first token, or the spaces rule over successively longer prefixes; ".exe" added to a name
// without extension; a bare name searched in the program's folder, the current folder, the
// system folders and PATH's folders of drive C.
#pragma once

#include <optional>
#include <string>

#include "platform/types.h"

namespace platform {

// The program a command line names: its host path, or nullopt with the Windows error.
std::optional<std::string> find_program(const std::string& command_line, DWORD* error);

}  // namespace platform
