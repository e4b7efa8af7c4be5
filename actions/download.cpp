#include "actions/download.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "platform/win32.h"

namespace {

const char g_szUserAgent[] = "txupdate";
// S3 answers a missing or forbidden object with an XML document that holds this text.
const char g_szErrorMarker[] = "<Error><Code>";
const char g_szTempSuffix[] = ".part";
// The temporary file of a target whose path leaves no room for the suffix (a path of 255 to
// 259 characters): a short name in the target's own folder. Every folder the ANSI functions
// can create (MAX_PATH - 12 characters at most) leaves room for it. The second name serves a
// target that bears the first.
const char g_szShortTempName[] = "~tx.part";
const char g_szShortTempNameOther[] = "~ty.part";
const DWORD g_dwReadSize = 10240;
const int g_nMaxReads = 50000;
// The file's own buffer gathers several reads into one write to the disk.
const size_t g_nFileBuffer = static_cast<size_t>(64) * 1024;

// Closes an Internet handle when the download leaves its scope.
class CInternetHandle {
 public:
  explicit CInternetHandle(HINTERNET hHandle) : m_hHandle(hHandle) {}
  ~CInternetHandle() {
    if (m_hHandle) InternetCloseHandle(m_hHandle);
  }
  CInternetHandle(const CInternetHandle&) = delete;
  CInternetHandle& operator=(const CInternetHandle&) = delete;

  HINTERNET Get() const { return m_hHandle; }

 private:
  HINTERNET m_hHandle;
};

bool HasSuccessStatus(HINTERNET hUrl) {
  DWORD dwStatus = 0;
  DWORD dwSize = sizeof(dwStatus);
  if (!HttpQueryInfoA(hUrl, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &dwStatus, &dwSize, NULL)) {
    return false;
  }
  return dwStatus >= 200 && dwStatus < 300;
}

// The length the server announced for the body, or -1 when it announced none (a chunked
// body, or one that ends when the connection closes). Taken as text, since a DWORD number
// could not hold every length a server may announce.
long long AnnouncedLength(HINTERNET hUrl) {
  char szLength[32];
  DWORD dwSize = sizeof(szLength);
  if (!HttpQueryInfoA(hUrl, HTTP_QUERY_CONTENT_LENGTH, szLength, &dwSize, NULL) || dwSize >= sizeof(szLength)) {
    return -1;
  }
  szLength[dwSize] = '\0';
  char* pEnd = NULL;
  long long nLength = strtoll(szLength, &pEnd, 10);
  if (pEnd == szLength || *pEnd != '\0' || nLength < 0) return -1;
  return nLength;
}

// The chunk is taken as text up to its first NUL byte, so the binary start of an executable
// or an image ends the test early and its later bytes never count as a marker.
bool HoldsErrorMarker(const char* pChunk, DWORD dwSize) {
  const void* pNul = memchr(pChunk, 0, dwSize);
  size_t nText = pNul ? static_cast<size_t>(static_cast<const char*>(pNul) - pChunk) : dwSize;
  size_t nMarker = sizeof(g_szErrorMarker) - 1;
  for (size_t i = 0; i + nMarker <= nText; ++i) {
    if (memcmp(pChunk + i, g_szErrorMarker, nMarker) == 0) return true;
  }
  return false;
}

// Streams the body into pFile; the byte count when it arrived whole, -1 otherwise. WinINet may
// end a body that the connection cut short like a complete one (TRUE with 0 bytes), so the
// count is held against the announced length here rather than trusting the last read.
int CopyBody(HINTERNET hUrl, FILE* pFile, long long nAnnounced) {
  static_assert(g_dwReadSize * static_cast<long long>(g_nMaxReads) <= 0x7FFFFFFF, "the total fits the result");
  char buffer[g_dwReadSize];
  int nTotal = 0;
  for (int nReads = 0;; ++nReads) {
    DWORD dwRead = 0;
    if (!InternetReadFile(hUrl, buffer, g_dwReadSize, &dwRead)) return -1;
    if (dwRead == 0) return nAnnounced < 0 || nTotal == nAnnounced ? nTotal : -1;
    // A body that still has data after the last permitted read would be cut short.
    if (nReads == g_nMaxReads) return -1;
    if (HoldsErrorMarker(buffer, dwRead)) return -1;
    if (fwrite(buffer, dwRead, 1, pFile) != 1) return -1;
    nTotal += static_cast<int>(dwRead);
  }
}

// ASCII letters alike in either case, as Windows compares these names.
bool SameNameIgnoringCase(const char* pszA, const char* pszB) {
  for (; *pszA && *pszB; ++pszA, ++pszB) {
    char a = *pszA;
    char b = *pszB;
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
    if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
    if (a != b) return false;
  }
  return *pszA == *pszB;
}

// The temporary file for pszPath, in the same folder so that the final rename is atomic: the
// target's path and ".part" when that fits MAX_PATH, the short name otherwise. False when the
// target itself does not fit MAX_PATH or its folder leaves no room even for the short name.
bool MakeTempPath(const char* pszPath, char (&szTemp)[MAX_PATH]) {
  if (strnlen(pszPath, MAX_PATH) >= MAX_PATH) return false;
  int nLength = snprintf(szTemp, sizeof(szTemp), "%s%s", pszPath, g_szTempSuffix);
  if (nLength >= 0 && nLength < static_cast<int>(sizeof(szTemp))) return true;
  const char* pszName = pszPath;
  for (const char* p = pszPath; *p; ++p) {
    if (*p == '\\' || *p == '/' || (p == pszPath + 1 && *p == ':')) pszName = p + 1;
  }
  const char* pszShort = SameNameIgnoringCase(pszName, g_szShortTempName) ? g_szShortTempNameOther : g_szShortTempName;
  nLength = snprintf(szTemp, sizeof(szTemp), "%.*s%s", static_cast<int>(pszName - pszPath), pszPath, pszShort);
  return nLength >= 0 && nLength < static_cast<int>(sizeof(szTemp));
}

}  // namespace

int DownloadUrlToFile(const char* pszUrl, const char* pszPath) {
  if (!pszUrl || !pszPath) return 0;
  char szTemp[MAX_PATH];
  if (!MakeTempPath(pszPath, szTemp)) return 0;

  CInternetHandle internet(InternetOpenA(g_szUserAgent, INTERNET_OPEN_TYPE_DIRECT, NULL, NULL, 0));
  if (!internet.Get()) return 0;
  CInternetHandle url(InternetOpenUrlA(internet.Get(), pszUrl, NULL, 0, 0, 0));
  if (!url.Get() || !HasSuccessStatus(url.Get())) return 0;

  // Declared before the file: the stream uses it until fclose.
  std::vector<char> fileBuffer(g_nFileBuffer);
  FILE* pFile = _fsopen(szTemp, "wb", _SH_DENYNO);
  if (!pFile) return 0;
  // Refused, the stream keeps a buffer of its own: the same bytes, in more writes.
  (void)setvbuf(pFile, fileBuffer.data(), _IOFBF, fileBuffer.size());
  int nTotal = CopyBody(url.Get(), pFile, AnnouncedLength(url.Get()));
  if (fclose(pFile) != 0) nTotal = -1;
  // An empty body is no file worth keeping: an empty notice image would be shown, an empty
  // remote-support program would count as present and never be fetched again.
  if (nTotal <= 0 || !MoveFileExA(szTemp, pszPath, MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileA(szTemp);
    return 0;
  }
  return nTotal;
}
