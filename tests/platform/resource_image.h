// The program module's linked resources, read through the kernel32 resource functions, for
// the conformance cases of the modules that use them.
#pragma once

#include <cstring>
#include <string>

#include "platform/win32.h"

namespace txtest {

inline HMODULE program() { return GetModuleHandleA(nullptr); }

inline std::string resource_bytes(HRSRC found) {
  HGLOBAL loaded = LoadResource(program(), found);
  const void* bytes = LockResource(loaded);
  if (!bytes) return {};
  return std::string(static_cast<const char*>(bytes), SizeofResource(program(), found));
}

template <class T>
T read_at(const std::string& bytes, size_t offset) {
  T value{};
  if (offset + sizeof value <= bytes.size()) std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

}  // namespace txtest
