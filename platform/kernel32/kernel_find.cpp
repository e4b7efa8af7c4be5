// kernel32 directory listing: FindFirstFileA/W, FindFirstFileExA, FindNextFileA/W, FindClose.
//
// The listing is taken whole when the search starts. Entries come sorted by their upper-cased
// names, the order NTFS gives; "." and ".." come first, for every folder but a drive root.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "platform/machine/codepage.h"
#include "platform/machine/errno_table.h"
#include "platform/kernel32/file_object.h"
#include "platform/machine/handle_table.h"
#include "platform/kernel32/kernel.h"
#include "platform/machine/path_map.h"
#include "platform/machine/scoped_handle.h"
#include "platform/kernel32/wildcard.h"
#include "platform/machine/ascii_text.h"

namespace platform {

namespace {

// One entry of a listing, by its name on disk; each call hands it out in its own text.
struct Entry {
  std::string utf8_name;
  struct stat st;
};

struct FindObject : KernelObject {
  std::vector<Entry> entries;
  std::size_t next = 0;
};

template <class Data>
void fill_common(const struct stat& st, Data* data) {
  data->dwFileAttributes = attributes_from_stat(st);
  data->ftCreationTime = filetime_from_timespec(st.st_mtim);
  data->ftLastAccessTime = filetime_from_timespec(st.st_atim);
  data->ftLastWriteTime = filetime_from_timespec(st.st_mtim);
  if (!S_ISDIR(st.st_mode)) {
    auto size = static_cast<std::uint64_t>(st.st_size);
    data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(size);
  }
}

// A name the code page cannot hold comes out with '?' for what it cannot, as Windows gives it.
void entry_data(const Entry& entry, WIN32_FIND_DATAA* data) {
  *data = WIN32_FIND_DATAA{};
  fill_common(entry.st, data);
  std::string name = utf8_to_ansi(entry.utf8_name);
  std::size_t n = std::min(name.size(), sizeof data->cFileName - 1);
  std::memcpy(data->cFileName, name.data(), n);
}

void entry_data(const Entry& entry, WIN32_FIND_DATAW* data) {
  *data = WIN32_FIND_DATAW{};
  fill_common(entry.st, data);
  std::u16string name = utf8_to_utf16(entry.utf8_name);
  std::size_t n = std::min(name.size(), std::size(data->cFileName) - 1);
  std::copy_n(name.begin(), n, data->cFileName);
}

// A pattern's last name, in the call's text, against one name on disk.
bool name_matches(std::string_view pattern, PathText text, const std::string& utf8_name) {
  if (text == PathText::ansi) return dos_wildcard_match(pattern, utf8_to_ansi(utf8_name));
  return dos_wildcard_match(utf8_to_utf16(pattern), utf8_to_utf16(utf8_name));
}

bool list_folder(const std::string& host_folder, std::string_view pattern, PathText text, bool drive_root,
                 std::vector<Entry>* out, DWORD* error) {
  ScopedDir dir(::opendir(host_folder.c_str()));
  if (!dir) {
    *error = errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : win32_error_from_errno(errno);
    return false;
  }
  std::vector<std::pair<std::string, Entry>> found;
  while (dirent* entry = ::readdir(dir.get())) {
    std::string_view name = entry->d_name;
    if (drive_root && (name == "." || name == "..")) continue;
    if (!name_matches(pattern, text, entry->d_name)) continue;
    Entry listed{entry->d_name, {}};
    if (::stat((host_folder + "/" + entry->d_name).c_str(), &listed.st) != 0) continue;
    std::string key = ascii_uppered(text == PathText::ansi ? utf8_to_ansi(name) : std::string(name));
    found.emplace_back(std::move(key), std::move(listed));
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    bool a_dot = a.first == "." || a.first == "..";
    bool b_dot = b.first == "." || b.first == "..";
    if (a_dot != b_dot) return a_dot;
    return a.first < b.first;
  });
  for (auto& [key, entry] : found) out->push_back(std::move(entry));
  if (out->empty()) {
    *error = ERROR_FILE_NOT_FOUND;
    return false;
  }
  return true;
}

template <class Data>
HANDLE find_first(std::string_view raw, PathText text, Data* data) {
  if (!raw.empty() && (raw.back() == '\\' || raw.back() == '/')) {
    SetLastError(ERROR_FILE_NOT_FOUND);  // a trailing separator names no entry
    return INVALID_HANDLE_VALUE;
  }
  DWORD error = 0;
  std::string full = full_windows_path(raw, &error, text);
  if (full.empty()) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  if (is_drive_root(full)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::size_t slash = full.rfind('\\');
  std::string folder = full.substr(0, slash == 2 ? 3 : slash);
  std::string name = full.substr(slash + 1);

  auto object = std::make_shared<FindObject>();
  auto host_folder = host_path(folder, &error, HostPathOptions{false, text});
  if (!host_folder) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  if (name.find_first_of("*?") != std::string::npos) {
    DWORD invalid = 0;
    if (!host_path(full, &invalid, HostPathOptions{true, text})) {
      SetLastError(invalid);
      return INVALID_HANDLE_VALUE;
    }
    if (!list_folder(*host_folder, name, text, is_drive_root(folder), &object->entries, &error)) {
      SetLastError(error);
      return INVALID_HANDLE_VALUE;
    }
  } else {
    auto host = host_path(full, &error, HostPathOptions{false, text});
    struct stat st;
    if (!host || ::stat(host->c_str(), &st) != 0) {
      SetLastError(!host ? error : missing_file_error(*host));
      return INVALID_HANDLE_VALUE;
    }
    object->entries.push_back(Entry{host->substr(host->rfind('/') + 1), st});
  }
  entry_data(object->entries[0], data);
  object->next = 1;
  SetLastError(ERROR_SUCCESS);
  return insert_handle(std::move(object));
}

template <class Data>
BOOL find_next(HANDLE find, Data* data) {
  auto object = lookup_handle_as<FindObject>(find);
  if (!object || !data) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (object->next >= object->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  entry_data(object->entries[object->next++], data);
  return TRUE;
}

}  // namespace

}  // namespace platform

HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
  if (!pattern || !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  return platform::find_first(pattern, platform::PathText::ansi, data);
}

HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
  if (!pattern || !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  return platform::find_first(platform::utf16_to_utf8(pattern), platform::PathText::utf8, data);
}

HANDLE FindFirstFileExA(LPCSTR pattern, FINDEX_INFO_LEVELS level, LPVOID data, FINDEX_SEARCH_OPS op, LPVOID filter,
                        DWORD) {
  if ((level != FindExInfoStandard && level != FindExInfoBasic) || filter ||
      (op != FindExSearchNameMatch && op != FindExSearchLimitToDirectories)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  // Limiting to folders is advisory on Windows too: file systems may return files as well.
  return FindFirstFileA(pattern, static_cast<LPWIN32_FIND_DATAA>(data));
}

BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data) { return platform::find_next(find, data); }

BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data) { return platform::find_next(find, data); }

BOOL FindClose(HANDLE find) {
  if (!platform::lookup_handle_as<platform::FindObject>(find) || !platform::remove_handle(find)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
