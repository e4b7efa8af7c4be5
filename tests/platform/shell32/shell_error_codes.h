// SHFileOperationA's legacy DE_* results. Its reference page (learn.microsoft.com,
// SHFileOperationA, "Return value") documents them in a table; the Windows headers do not
// declare them, so the Windows build of the cases takes them from here.
#pragma once

#ifdef _WIN32
#define DE_SAMEFILE 0x71
#define DE_ROOTDIR 0x74
#define DE_DESTSUBTREE 0x76
#define DE_INVALIDFILES 0x7C
#define DE_FLDDESTISFILE 0x7E
#endif
