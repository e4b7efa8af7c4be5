#include "common/log_writer.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

char g_szLogFolder[MAX_PATH] = "";
char g_szLogPrefix[1024] = "";
DWORD g_nLogLevel = 0;
volatile LONG g_bLogFirstWrite = 1;

namespace {

// Serialises the file part of WriteLog within the process, so that the controller's own
// threads never meet at the exclusive open below.
SRWLOCK g_srwLogFile = SRWLOCK_INIT;

// Holds an SRW lock exclusively for as long as it lives, so that however its scope is left
// (an exception from the POSIX build's path mapping included) the lock is released.
class CExclusiveLock {
 public:
  explicit CExclusiveLock(SRWLOCK& lock) : m_lock(lock) { AcquireSRWLockExclusive(&m_lock); }
  ~CExclusiveLock() { ReleaseSRWLockExclusive(&m_lock); }
  CExclusiveLock(const CExclusiveLock&) = delete;
  CExclusiveLock& operator=(const CExclusiveLock&) = delete;

 private:
  SRWLOCK& m_lock;
};

const int kDeleteAttempts = 4;
const DWORD kDeleteRetryDelayMs = 50;

// Other processes (a second start, the product's other programs) append to the same daily
// file, each holding it exclusively for one record. An open that meets such a holder is tried
// again, every millisecond, for up to a quarter of a second: on a busy machine a holder can be
// descheduled for tens of milliseconds while it holds the file, and a neighbour that writes
// many records in a row leaves only short gaps between them; a record must not be lost to
// either, nor may records interleave. A file that stays locked that long, or is missing or
// unwritable, loses the record as before.
const DWORD kOpenRetryBudgetMs = 250;
const DWORD kOpenRetryDelayMs = 1;

FILE* OpenForRecord(const char* path) {
  const DWORD start = GetTickCount();
  for (;;) {
    FILE* file = _fsopen(path, "ab", _SH_DENYRW);
    if (file) return file;
    DWORD error = GetLastError();
    if (error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION) return nullptr;
    if (GetTickCount() - start >= kOpenRetryBudgetMs) return nullptr;
    Sleep(kOpenRetryDelayMs);
  }
}

// Appends as much of message as fits after the record's head, then CR LF, so an over-long
// message is cut but the record still ends as every record does. Returns the record length.
size_t FinishRecord(char* record, size_t headLength, const char* message) {
  const size_t room = LOG_MESSAGE_MAX - 1 - 2;
  if (headLength > room) headLength = room;
  size_t messageLength = strlen(message);
  if (messageLength > room - headLength) messageLength = room - headLength;
  // NOLINTNEXTLINE(bugprone-not-null-terminated-result): the line end and the terminator follow.
  memcpy(record + headLength, message, messageLength);
  memcpy(record + headLength + messageLength, "\r\n", 3);
  return headLength + messageLength + 2;
}

// The file's size as the whole 64-bit number: ftell's long is 32 bits on both Windows builds,
// so it could not measure a file of 2 GiB or more, and such a file would never be discarded.
// The open shares read access only, as the runtime's "rb" open with _SH_DENYWR does. False
// when the file cannot be opened or measured.
bool MeasureFile(const char* path, ULONGLONG& size) {
  HANDLE hFile = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  if (hFile == INVALID_HANDLE_VALUE) return false;
  DWORD high = 0;
  // A low part of 0xFFFFFFFF is a size like any other unless the call set an error.
  SetLastError(ERROR_SUCCESS);
  DWORD low = GetFileSize(hFile, &high);
  bool measured = low != INVALID_FILE_SIZE || GetLastError() == ERROR_SUCCESS;
  CloseHandle(hFile);
  size = (static_cast<ULONGLONG>(high) << 32) | low;
  return measured;
}

void DiscardOversizedFile(const char* path) {
  ULONGLONG size = 0;
  if (!MeasureFile(path, size) || size < static_cast<ULONGLONG>(LOG_ROTATE_SIZE)) return;
  for (int attempt = 0; attempt < kDeleteAttempts; ++attempt) {
    if (DeleteFileA(path)) return;
    if (attempt + 1 < kDeleteAttempts) Sleep(kDeleteRetryDelayMs);
  }
}

// The debugger's record: no date, no file.
void WriteDebuggerRecord(const char* tag, DWORD threadId, int line, const char* message) {
  char record[LOG_MESSAGE_MAX];
  int head = snprintf(record, sizeof record, "[%s%s][%d][%d] ", g_szLogPrefix, tag, static_cast<int>(threadId), line);
  FinishRecord(record, head < 0 ? 0 : static_cast<size_t>(head), message);
  OutputDebugStringA(record);
}

void WriteFileRecord(const char* tag, DWORD threadId, int line, const char* message) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  char path[MAX_PATH];
  int pathLength = snprintf(path, sizeof path, "%s\\Log_%02d.log", g_szLogFolder, now.wDay);
  if (pathLength < 0 || static_cast<size_t>(pathLength) >= sizeof path) return;  // would name another file

  char record[LOG_MESSAGE_MAX];
  int head = snprintf(record, sizeof record, "[%04d/%02d/%02d %02d:%02d:%02d.%03d][%s%s][%d][%d] ", now.wYear,
                      now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds, g_szLogPrefix,
                      tag, static_cast<int>(threadId), line);
  size_t length = FinishRecord(record, head < 0 ? 0 : static_cast<size_t>(head), message);

  CExclusiveLock lock(g_srwLogFile);
  if (InterlockedExchange(&g_bLogFirstWrite, 0) != 0) DiscardOversizedFile(path);
  FILE* file = OpenForRecord(path);
  if (file) {
    // A record the disk refuses is lost: the writer reports nothing about itself.
    (void)fwrite(record, 1, length, file);
    (void)fclose(file);
  }
}

}  // namespace

int WriteLog(DWORD level, const char* tag, DWORD threadId, int line, const char* format, ...) {
  if ((level & g_nLogLevel) == 0) return 0;

  char message[LOG_MESSAGE_MAX];
  va_list args;
  va_start(args, format);
  int formatted = vsnprintf(message, sizeof message, format, args);
  va_end(args);
  if (formatted < 0) message[0] = '\0';

  // On the POSIX build the layer maps paths into strings, so memory running out throws from
  // inside the file and debugger calls. Nothing reaches the caller: the record is lost, as a
  // record the file refuses is, and the lock's owner has let the lock go.
  try {
    if ((g_nLogLevel & LOG_TO_FILE) == 0) {
      WriteDebuggerRecord(tag, threadId, line, message);
    } else {
      WriteFileRecord(tag, threadId, line, message);
    }
  } catch (...) {
  }
  return 0;
}
