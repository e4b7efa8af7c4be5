// The Windows form of a test's own machine: drive C: itself. The conformance runner
// (tests/wine/conformance.py) starts every case in a process of its own, with C: of the Wine
// prefix pointed at a fresh folder tree (the Windows folder linked in, an empty user profile
// with its desktop), and says so in TX_FRESH_DRIVE_C. Without that, a case would work on a
// drive other cases and programs share, so it refuses to start.
#include <windows.h>

#include <cstdlib>
#include <stdexcept>

#include "tests/support/temp_machine.h"

namespace txtest {

namespace {

std::string backslashed(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

void make_parents(const std::string& path) {
  for (size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1)) {
    CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
  }
}

}  // namespace

// The current user's keys the cases work in. The registry is the prefix's, shared by every
// case: a fresh machine has none of them.
constexpr const char* kScratchKeys[] = {"Software\\Test", "Software\\New"};

TempMachine::TempMachine() : root_("C:\\") {
  if (!std::getenv("TX_FRESH_DRIVE_C")) {
    throw std::runtime_error("C: is not a fresh drive of this case: run it through tests/wine/conformance.py");
  }
  for (const char* key : kScratchKeys) RegDeleteTreeA(HKEY_CURRENT_USER, key);
}

TempMachine::~TempMachine() = default;

std::string TempMachine::host(const std::string& windows_path) const { return backslashed(windows_path); }

void TempMachine::write_file(const std::string& windows_path, const std::string& bytes) const {
  std::string path = host(windows_path);
  make_parents(path);
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot write " + path);
  DWORD written = 0;
  BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  if (!ok || written != bytes.size()) throw std::runtime_error("cannot write " + path);
}

std::string TempMachine::read_file(const std::string& windows_path) const {
  HANDLE file = CreateFileA(host(windows_path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string text;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) text.append(buffer, read);
  CloseHandle(file);
  return text;
}

void TempMachine::set_read_only(const std::string& windows_path, bool read_only) const {
  std::string path = host(windows_path);
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) throw std::runtime_error("no file " + path);
  attributes = read_only ? (attributes | FILE_ATTRIBUTE_READONLY) : (attributes & ~FILE_ATTRIBUTE_READONLY);
  if (!SetFileAttributesA(path.c_str(), attributes)) throw std::runtime_error("cannot change " + path);
}

bool TempMachine::exists(const std::string& windows_path) const {
  return GetFileAttributesA(host(windows_path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace txtest
