// Conformance: _splitpath and _splitpath_s (learn.microsoft.com/cpp/c-runtime-library/
// reference/splitpath-s-wsplitpath-s). The dot rules for ".profile" and ".." follow from the
// reference's description of ext ("the filename extension, including the leading period"),
// read as: the extension starts at the last dot of the last name, whatever comes before it;
// Embarcadero's _splitpath reference (docwiki.embarcadero.com, "_splitpath, _wsplitpath":
// "ext includes the dot preceding the extension") reads the same.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "platform/win32.h"

namespace {

// The runtime's invalid parameter handler for the life of the object: it counts its calls and
// returns, so that the function goes on to give its documented error rather than end the
// process, as the runtime's default handler does.
class CountingHandler {
 public:
  CountingHandler() : previous_(_set_invalid_parameter_handler(count)) { calls_ = 0; }
  ~CountingHandler() { _set_invalid_parameter_handler(previous_); }
  CountingHandler(const CountingHandler&) = delete;
  CountingHandler& operator=(const CountingHandler&) = delete;

  int calls() const { return calls_; }

 private:
  static void count(const wchar_t*, const wchar_t*, const wchar_t*, unsigned int, uintptr_t) { ++calls_; }
  static inline int calls_ = 0;
  _invalid_parameter_handler previous_;
};

TEST(SplitPath, Parts) {
  struct Case {
    const char *path, *drive, *dir, *fname, *ext;
  } cases[] = {
      {"C:\\talvex\\bulogzip", "C:", "\\talvex\\", "bulogzip", ""},
      {"C:\\data\\logs.old", "C:", "\\data\\", "logs", ".old"},
      {"http://host/dl/updater.exe", "", "http://host/dl/", "updater", ".exe"},
      {"http://host/a.b/noext", "", "http://host/a.b/", "noext", ""},
      {"C:foo", "C:", "", "foo", ""},
      {"a.b.c", "", "", "a.b", ".c"},
      {".profile", "", "", "", ".profile"},
      {"..", "", "", ".", "."},
      {"dir/", "", "dir/", "", ""},
      {"", "", "", "", ""},
  };
  for (const auto& c : cases) {
    char drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
    _splitpath(c.path, drive, dir, fname, ext);
    EXPECT_STREQ(drive, c.drive) << c.path;
    EXPECT_STREQ(dir, c.dir) << c.path;
    EXPECT_STREQ(fname, c.fname) << c.path;
    EXPECT_STREQ(ext, c.ext) << c.path;
    char d2[_MAX_DRIVE], p2[_MAX_DIR], f2[_MAX_FNAME], e2[_MAX_EXT];
    EXPECT_EQ(_splitpath_s(c.path, d2, p2, f2, e2), 0) << c.path;
    EXPECT_STREQ(f2, c.fname) << c.path;
    EXPECT_STREQ(e2, c.ext) << c.path;
  }
}

TEST(SplitPath, SecureFormErrors) {
  CountingHandler handler;
  char fname[8] = "x", ext[5] = "x";
  // A part that does not fit: every buffer cleared, ERANGE.
  EXPECT_EQ(_splitpath_s("C:\\d\\longname.txt", nullptr, 0, nullptr, 0, fname, sizeof fname, ext, sizeof ext), ERANGE);
  EXPECT_STREQ(fname, "");
  EXPECT_STREQ(ext, "");
  // Exactly fitting parts: 7 characters and the NUL.
  EXPECT_EQ(_splitpath_s("C:\\d\\seven77.txt", nullptr, 0, nullptr, 0, fname, sizeof fname, ext, sizeof ext), 0);
  EXPECT_STREQ(fname, "seven77");
  EXPECT_EQ(_splitpath_s(nullptr, nullptr, 0, nullptr, 0, fname, sizeof fname, ext, sizeof ext), EINVAL);
  EXPECT_EQ(_splitpath_s("a", nullptr, 0, nullptr, 0, fname, 0, ext, sizeof ext), EINVAL);  // buffer without size
  EXPECT_EQ(_splitpath_s("a", nullptr, 5, nullptr, 0, fname, sizeof fname, ext, sizeof ext), EINVAL);
}

// A part too long for its buffer, with a handler that returns: "If any of the buffers is too
// short to hold the result, these functions clear all the buffers to empty strings, set errno
// to ERANGE, and return ERANGE". Whether the handler is called first is not documented for
// this condition: this layer calls it, as it does for the invalid arguments; Wine's msvcrt.dll
// calls none (and exports no _set_invalid_parameter_handler: mingw-w64's keeps the handler to
// itself), so the calls are not pinned.
TEST(SplitPath, APartTooLongForItsBufferClearsEveryPartAndGivesERANGE) {
  CountingHandler handler;
  const std::string long_dir = "C:\\" + std::string(255, 'd') + "\\";  // 257 characters with its separators
  struct Case {
    std::string path;
    size_t drive, dir, fname, ext;
  } cases[] = {
      {"C:\\d\\" + std::string(256, 'n') + ".txt", _MAX_DRIVE, _MAX_DIR, _MAX_FNAME, _MAX_EXT},
      {"C:\\d\\name." + std::string(255, 'e'), _MAX_DRIVE, _MAX_DIR, _MAX_FNAME, _MAX_EXT},
      {long_dir + "name.txt", _MAX_DRIVE, _MAX_DIR, _MAX_FNAME, _MAX_EXT},
      {"C:\\d\\name.txt", 2, _MAX_DIR, _MAX_FNAME, _MAX_EXT},  // "C:" and its NUL need 3
      {"C:\\d\\name.txt", _MAX_DRIVE, 3, _MAX_FNAME, _MAX_EXT},  // "\d\" and its NUL need 4
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.size());
    char drive[_MAX_DRIVE] = "x", dir[_MAX_DIR] = "x", fname[_MAX_FNAME] = "x", ext[_MAX_EXT] = "x";
    errno = 0;
    EXPECT_EQ(_splitpath_s(c.path.c_str(), drive, c.drive, dir, c.dir, fname, c.fname, ext, c.ext), ERANGE);
    EXPECT_EQ(errno, ERANGE);
    EXPECT_STREQ(drive, "");
    EXPECT_STREQ(dir, "");
    EXPECT_STREQ(fname, "");
    EXPECT_STREQ(ext, "");
  }
}

// @wine-divergence
//   windows: a NULL path, or a buffer and a size that disagree, first invoke the invalid
//     parameter handler; when it returns, errno and the result are EINVAL
//   source: learn.microsoft.com/cpp/c-runtime-library/reference/splitpath-s-wsplitpath-s (Error
//     Conditions)
//   wine: msvcrt.dll exports no _set_invalid_parameter_handler (mingw-w64's keeps the handler to
//     itself) and calls no handler: EINVAL comes back at once
// "If any of the above conditions occurs [a NULL path, a buffer and its size that disagree],
// the invalid parameter handler is invoked ... If execution is allowed to continue, these
// functions set errno to EINVAL and return EINVAL."
TEST(SplitPath, InvalidArgumentsGoToTheHandlerFirst) {
  CountingHandler handler;
  char fname[8], ext[5];
  errno = 0;
  EXPECT_EQ(_splitpath_s(nullptr, nullptr, 0, nullptr, 0, fname, sizeof fname, ext, sizeof ext), EINVAL);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(handler.calls(), 1);
  EXPECT_EQ(_splitpath_s("a", nullptr, 0, nullptr, 0, fname, 0, ext, sizeof ext), EINVAL);
  EXPECT_EQ(handler.calls(), 2);
}

// The runtime's own handler ends the process ("By default, the invalid parameter calls
// _invoke_watson which causes the application to crash", Parameter Validation; "a default
// global invalid parameter handler that terminates the program", _set_invalid_parameter_handler).
void split_null_path() {
  char fname[8], ext[5];
  _splitpath_s(nullptr, nullptr, 0, nullptr, 0, fname, sizeof fname, ext, sizeof ext);
}

// @wine-divergence
//   windows: the runtime's default invalid parameter handler terminates the program
//   source: learn.microsoft.com/cpp/c-runtime-library/parameter-validation
//   wine: calls no handler: _splitpath_s answers EINVAL and the process goes on
TEST(SplitPath, WithoutAHandlerAnInvalidArgumentEndsTheProcess) { EXPECT_DEATH(split_null_path(), ""); }

// @posix-only: undocumented: what _splitpath does with a part beyond its _MAX_ size
// The reference warns that such a part overruns the caller's buffer. This layer takes it as the
// checked form takes a part that does not fit: the handler first, then every part cleared.
TEST(SplitPath, UncheckedFormTakesAnOverlongPartAsTheCheckedFormDoes) {
  CountingHandler handler;
  char drive[_MAX_DRIVE] = "x", dir[_MAX_DIR] = "x", fname[_MAX_FNAME] = "x", ext[_MAX_EXT] = "x";
  std::string path = "C:\\d\\" + std::string(256, 'n') + ".txt";
  _splitpath(path.c_str(), drive, dir, fname, ext);
  EXPECT_EQ(handler.calls(), 1);
  EXPECT_STREQ(drive, "");
  EXPECT_STREQ(dir, "");
  EXPECT_STREQ(fname, "");
  EXPECT_STREQ(ext, "");
}

}  // namespace
