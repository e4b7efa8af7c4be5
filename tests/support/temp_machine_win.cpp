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

// The runner names drive C: as a host folder in TX_HOST_DRIVE_C.
std::string TempMachine::host_tool_path(const std::string& windows_path) const {
  const char* drive_c = std::getenv("TX_HOST_DRIVE_C");
  if (!drive_c) throw std::runtime_error("TX_HOST_DRIVE_C is not set: run the case through tests/wine/conformance.py");
  std::string path = drive_c;
  for (char c : windows_path.substr(2)) path += c == '\\' ? '/' : c;
  return path;
}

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

void TempMachine::copy_in(const std::string& host_path, const std::string& windows_path) const {
  std::string path = host(windows_path);
  make_parents(path);
  if (!CopyFileA(host_path.c_str(), path.c_str(), FALSE)) throw std::runtime_error("cannot copy to " + path);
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

bool TempMachine::is_folder(const std::string& windows_path) const {
  DWORD attributes = GetFileAttributesA(host(windows_path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

namespace {

// FILETIME counts 100-nanosecond intervals from 1601-01-01, 11644473600 s before the Unix epoch.
constexpr std::int64_t kEpochSeconds = 11644473600;

HANDLE open_for_times(const std::string& path, DWORD access) {
  HANDLE file = CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
  return file;
}

}  // namespace

TempMachine::Time TempMachine::write_time(const std::string& windows_path) const {
  HANDLE file = open_for_times(host(windows_path), GENERIC_READ);
  FILETIME written{};
  BOOL ok = GetFileTime(file, nullptr, nullptr, &written);
  CloseHandle(file);
  if (!ok) throw std::runtime_error("cannot read the time of " + windows_path);
  std::int64_t ticks = (static_cast<std::int64_t>(written.dwHighDateTime) << 32) | written.dwLowDateTime;
  return {ticks / 10000000 - kEpochSeconds, static_cast<long>(ticks % 10000000) * 100};
}

void TempMachine::set_write_time(const std::string& windows_path, Time time) const {
  std::int64_t ticks = (time.seconds + kEpochSeconds) * 10000000 + time.nanoseconds / 100;
  FILETIME written{static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(ticks >> 32)};
  HANDLE file = open_for_times(host(windows_path), FILE_WRITE_ATTRIBUTES);
  BOOL ok = SetFileTime(file, nullptr, nullptr, &written);
  CloseHandle(file);
  if (!ok) throw std::runtime_error("cannot set the time of " + windows_path);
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
