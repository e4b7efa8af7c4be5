// Measuring a path's parts before the C runtime splits it. A part too long for its buffer is
// an invalid parameter to _splitpath and _splitpath_s, and the runtime's default handler of
// invalid parameters ends the process: a caller that can meet a long part measures first.
#pragma once

#include <stddef.h>

// True when every part of pszPath that _splitpath and _splitpath_s give (drive, folder, file
// name, extension) fits its buffer; each size counts the terminator, and 0 stands for a part
// that is not asked for.
//
// The runtime reads the path's multibyte characters by the code page it is set to, which this
// call cannot know: a '\' or '/' that follows a lead byte may be the second half of a
// character rather than a separator. Each part is therefore measured under every reading the
// path allows, and all of them must fit.
bool SplitPathPartsFit(const char* pszPath, size_t nDriveSize, size_t nDirSize, size_t nFnameSize, size_t nExtSize);
