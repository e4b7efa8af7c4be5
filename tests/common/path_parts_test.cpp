// SplitPathPartsFit: whether every part the C runtime's split gives fits its buffer, under
// every reading of a separator that may be the second byte of a double-byte character.
#include <gtest/gtest.h>

#include <string>

#include "common/path_parts.h"

namespace {

TEST(SplitPathPartsFit, EachPartAgainstItsBuffer) {
  // "\x95\\" is one character in code page 932, whose second byte is a backslash; after 'A'
  // (a byte no character starts with two bytes) a backslash is always a separator.
  struct Case {
    std::string path;
    size_t drive, dir, fname, ext;
    bool fits;
  } cases[] = {
      {"C:\\talvex\\updater.exe", 3, 256, 256, 256, true},
      {"C:\\d\\seven77.txt", 0, 0, 8, 5, true},  // 7 and 4 characters: exactly fitting
      {"C:\\d\\eight888.txt", 0, 0, 8, 5, false},
      {"C:\\d\\seven77.text", 0, 0, 8, 5, false},
      {"C:\\d\\name.txt", 2, 0, 0, 0, false},  // the drive needs 3
      {"C:\\" + std::string(253, 'd') + "\\a.b", 3, 256, 256, 256, true},  // a folder of 255
      {"C:\\" + std::string(254, 'd') + "\\a.b", 3, 256, 256, 256, false},
      {"C:\\" + std::string(254, 'd') + "\\a.b", 0, 0, 256, 256, true},  // the folder is not asked for
      {"http://host/" + std::string(255, 'n'), 0, 0, 256, 256, true},
      {"http://host/" + std::string(256, 'n'), 0, 0, 256, 256, false},
      {"http://host/a\x95\\" + std::string(252, 'n'), 0, 0, 256, 256, true},  // 255 read as one name
      {"http://host/a\x95\\" + std::string(253, 'n'), 0, 0, 256, 256, false},
      {"http://host/aA\\" + std::string(253, 'n'), 0, 0, 256, 256, true},
      {"C:\\" + std::string(252, 'd') + "\x95\\n", 3, 256, 256, 256, true},  // a folder of 255 read bytewise
      {"C:\\" + std::string(253, 'd') + "\x95\\n", 3, 256, 256, 256, false},
      {"", 3, 256, 256, 256, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.size());
    EXPECT_EQ(SplitPathPartsFit(c.path.c_str(), c.drive, c.dir, c.fname, c.ext), c.fits);
  }
  EXPECT_FALSE(SplitPathPartsFit(nullptr, 3, 256, 256, 256));
}

}  // namespace
