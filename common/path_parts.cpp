#include "common/path_parts.h"

#include <string.h>

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Lead bytes of every double-byte code page lie from 0x81 up; the bytes '\', '/', '.' and ':'
// are never the second half of a character that begins below that.
bool MayLeadACharacter(char c) { return static_cast<unsigned char>(c) >= 0x81; }

bool Fits(size_t nSize, size_t nLength) { return nSize == 0 || nLength < nSize; }

}  // namespace

bool SplitPathPartsFit(const char* pszPath, size_t nDriveSize, size_t nDirSize, size_t nFnameSize, size_t nExtSize) {
  if (!pszPath) return false;
  const size_t nDrive = pszPath[0] != '\0' && pszPath[1] == ':' ? 2 : 0;
  if (!Fits(nDriveSize, nDrive)) return false;
  const char* pRest = pszPath + nDrive;
  const size_t nRest = strlen(pRest);

  // The folder part ends after some separator between the last one that is surely a
  // separator and the last byte that may be one; the file name is what follows it.
  size_t nSure = 0;  // the folder's length when it ends after the last sure separator
  for (size_t i = 0; i < nRest; ++i) {
    if (IsSeparator(pRest[i]) && (i == 0 || !MayLeadACharacter(pRest[i - 1]))) nSure = i + 1;
  }
  for (size_t nDir = nSure; nDir <= nRest; ++nDir) {
    if (nDir != nSure && !IsSeparator(pRest[nDir - 1])) continue;
    const char* pName = pRest + nDir;
    const char* pDot = strrchr(pName, '.');
    const size_t nName = nRest - nDir;
    const size_t nExt = pDot ? strlen(pDot) : 0;
    if (!Fits(nDirSize, nDir) || !Fits(nFnameSize, nName - nExt) || !Fits(nExtSize, nExt)) return false;
  }
  return true;
}
