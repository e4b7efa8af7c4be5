// SHFileOperationA conformance. Expected values: learn.microsoft.com, "SHFileOperationA"
// (shellapi.h) and "SHFILEOPSTRUCTA": 0 is success and the result is not the last error;
// pFrom and pTo are double-NUL-terminated; copies recurse unless FOF_NORECURSION; deletes
// are permanent without FOF_ALLOWUNDO. The legacy DE_* numbers come from the same page's table.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/win32.h"
#include "tests/platform/shell32/shell_error_codes.h"
#include "tests/support/temp_machine.h"
#include "tests/support/wide.h"

namespace {

constexpr FILEOP_FLAGS kCopyFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI;  // 0x614
constexpr FILEOP_FLAGS kDeleteFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;                    // 0x414

// A double-NUL-terminated list of the given paths.
std::string list(std::initializer_list<std::string> paths) {
  std::string text;
  for (const auto& path : paths) text += path + '\0';
  return text + '\0';
}

struct Outcome {
  int result;
  BOOL aborted;
};

class ShellFileOperationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_.write_file("C:\\src\\a.txt", "alpha");
    machine_.write_file("C:\\src\\m.txt", "middle");
    machine_.write_file("C:\\src\\sub\\b.txt", "bravo");
    machine_.write_file("C:\\src\\sub\\deeper\\c.txt", "charlie");
    ASSERT_TRUE(CreateDirectoryA("C:\\src\\empty", nullptr));
  }

  static Outcome run(UINT func, const std::string& from, const std::string& to, FILEOP_FLAGS flags) {
    SHFILEOPSTRUCTA op = {nullptr, func, from.c_str(), to.c_str(), flags, 0x55, nullptr, nullptr};
    int result = SHFileOperationA(&op);
    return {result, op.fAnyOperationsAborted};
  }
  static Outcome copy(const std::string& from, const std::string& to, FILEOP_FLAGS flags = kCopyFlags) {
    return run(FO_COPY, from, to, flags);
  }
  static Outcome remove(const std::string& from, FILEOP_FLAGS flags = kDeleteFlags) {
    return run(FO_DELETE, from, list({""}), flags);
  }

  bool is_folder(const std::string& path) const { return machine_.is_folder(path); }

  txtest::TempMachine machine_;
};

TEST_F(ShellFileOperationTest, PatternCopiesTheWholeTreeIntoAnExistingFolder) {
  machine_.write_file("C:\\dst\\a.txt", "an older and longer text");
  machine_.write_file("C:\\dst\\keep.txt", "keep");
  Outcome out = copy(list({"C:\\src\\*"}), list({"C:\\dst"}));
  EXPECT_EQ(out.result, 0);
  EXPECT_FALSE(out.aborted);
  EXPECT_EQ(machine_.read_file("C:\\dst\\a.txt"), "alpha");  // overwritten and cut to the new size
  EXPECT_EQ(machine_.read_file("C:\\dst\\m.txt"), "middle");
  EXPECT_EQ(machine_.read_file("C:\\dst\\sub\\b.txt"), "bravo");
  EXPECT_EQ(machine_.read_file("C:\\dst\\sub\\deeper\\c.txt"), "charlie");
  EXPECT_TRUE(is_folder("C:\\dst\\empty"));
  EXPECT_EQ(machine_.read_file("C:\\dst\\keep.txt"), "keep");
  EXPECT_FALSE(machine_.exists("C:\\dst\\src")) << "the pattern copies the contents, not the folder";
  EXPECT_EQ(machine_.read_file("C:\\src\\sub\\deeper\\c.txt"), "charlie");

  // Copying again over the first copy succeeds as well (every question answered yes).
  EXPECT_EQ(copy(list({"C:\\src\\*"}), list({"C:\\dst"})).result, 0);
}

// Where each kind of source lands: into an existing folder, or as the destination itself.
TEST_F(ShellFileOperationTest, DestinationsForEachKindOfSource) {
  struct Case {
    std::string from, to;
    const char* expected;  // a file that must exist afterwards
    const char* content;
  } cases[] = {
      {list({"C:\\src\\*"}), list({"C:\\new\\deeper"}), "C:\\new\\deeper\\sub\\b.txt", "bravo"},  // created with parents
      {list({"C:\\src\\a.txt"}), list({"C:\\one\\renamed.txt"}), "C:\\one\\renamed.txt", "alpha"},
      {list({"C:\\src\\a.txt"}), list({"C:\\src\\sub"}), "C:\\src\\sub\\a.txt", "alpha"},
      {list({"C:\\src\\sub"}), list({"C:\\copy"}), "C:\\copy\\deeper\\c.txt", "charlie"},  // the folder as the new name
      {list({"C:\\src\\sub"}), list({"C:\\src\\empty"}), "C:\\src\\empty\\sub\\deeper\\c.txt", "charlie"},
      {list({"C:\\src\\a.txt", "c:\\SRC\\SUB"}), list({"C:\\two"}), "C:\\two\\sub\\b.txt", "bravo"},
      {list({"C:\\src\\?.txt"}), list({"C:\\three"}), "C:\\three\\a.txt", "alpha"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(copy(c.from, c.to).result, 0);
    EXPECT_EQ(machine_.read_file(c.expected), c.content);
  }
  EXPECT_EQ(machine_.read_file("C:\\two\\a.txt"), "alpha");  // names as they are on disk
  EXPECT_EQ(machine_.read_file("C:\\three\\m.txt"), "middle");
  EXPECT_FALSE(machine_.exists("C:\\three\\sub"));  // '?' stands for exactly one character
}

// CopyFile keeps the last-write time ("CopyFile" on learn.microsoft.com: "File attributes for
// the existing file are copied to the new file"; the write time is kept, as Explorer shows).
// Names a Unicode program may write that the ANSI code page (949) cannot hold: e-acute,
// o-umlaut and a Thai letter are not in it.
#define TX_WIDE_NAME_FOLDER "w\u00e9-\u0e01"
#define TX_WIDE_NAME_FILE "l\u00f6g-\u0e01.log"

// Writes a file by its wide name, as a Unicode program does.
void write_wide(const WCHAR* path, const std::string& bytes) {
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  CloseHandle(file);
}

// A file's bytes read by its wide name; empty when it cannot be opened.
std::string read_wide(const WCHAR* path) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  char buffer[256];
  DWORD read = 0;
  ReadFile(file, buffer, sizeof buffer, &read, nullptr);
  CloseHandle(file);
  return std::string(buffer, read);
}

// The ANSI call converts its lists; the shell then copies every file by its wide name, so a file
// whose name the ANSI code page cannot hold is copied like the others, in a folder of such a
// name too, and deleted with its folder (WIN32-NOTES: SHFileOperationA).
TEST_F(ShellFileOperationTest, NamesTheCodePageCannotHoldAreCopiedAndDeleted) {
  ASSERT_TRUE(CreateDirectoryW(TX_WIDE("C:\\src\\" TX_WIDE_NAME_FOLDER), nullptr));
  write_wide(TX_WIDE("C:\\src\\" TX_WIDE_NAME_FILE), "unicode");
  write_wide(TX_WIDE("C:\\src\\" TX_WIDE_NAME_FOLDER "\\" TX_WIDE_NAME_FILE), "deeper");
  Outcome out = copy(list({"C:\\src\\*.*"}), list({"C:\\dst"}));
  EXPECT_EQ(out.result, 0);
  EXPECT_FALSE(out.aborted);
  EXPECT_EQ(read_wide(TX_WIDE("C:\\dst\\" TX_WIDE_NAME_FILE)), "unicode");
  EXPECT_EQ(read_wide(TX_WIDE("C:\\dst\\" TX_WIDE_NAME_FOLDER "\\" TX_WIDE_NAME_FILE)), "deeper");
  EXPECT_EQ(machine_.read_file("C:\\dst\\a.txt"), "alpha");
  EXPECT_EQ(machine_.read_file("C:\\dst\\sub\\deeper\\c.txt"), "charlie");

  EXPECT_EQ(remove(list({"C:\\dst"})).result, 0);
  EXPECT_EQ(GetFileAttributesW(TX_WIDE("C:\\dst")), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(read_wide(TX_WIDE("C:\\src\\" TX_WIDE_NAME_FILE)), "unicode");
}

TEST_F(ShellFileOperationTest, CopyKeepsTheLastWriteTime) {
  const txtest::TempMachine::Time time{978307200, 123456700};  // 2001-01-01
  machine_.set_write_time("C:\\src\\sub\\b.txt", time);
  ASSERT_EQ(copy(list({"C:\\src\\*"}), list({"C:\\dst"})).result, 0);
  EXPECT_EQ(machine_.write_time("C:\\dst\\sub\\b.txt"), time);
}

// A missing source fails the request; its code is not documented (current Windows answers
// ERROR_FILE_NOT_FOUND, older versions 0x7C or 0x402; Wine 0x402 or success for a pattern in
// a missing folder), and nothing is copied.
TEST_F(ShellFileOperationTest, MissingSourcesFailAndCopyNothing) {
  for (const char* source : {"C:\\src\\none.txt", "C:\\nofolder\\a.txt", "C:\\none"}) {
    SCOPED_TRACE(source);
    EXPECT_NE(copy(list({source}), list({"C:\\dst"})).result, 0);
    EXPECT_FALSE(machine_.exists("C:\\dst"));
  }
  // A pattern that matches nothing in an existing folder leaves nothing to do: success.
  EXPECT_EQ(copy(list({"C:\\src\\*.none"}), list({"C:\\dst"})).result, 0);
}

// This layer's answer where none is documented: ERROR_FILE_NOT_FOUND for a missing file and
// a missing folder alike, the request marked aborted, and every source is looked up before
// anything is done, so a delete with one missing source deletes nothing.
// @posix-only: undocumented results of SHFileOperationA for missing sources that this layer pins
TEST_F(ShellFileOperationTest, MissingSourcesGiveFileNotFoundBeforeAnythingIsDone) {
  for (const char* source : {"C:\\src\\none.txt", "C:\\nofolder\\*", "C:\\nofolder\\a.txt", "C:\\none"}) {
    SCOPED_TRACE(source);
    Outcome copied = copy(list({source}), list({"C:\\dst"}));
    EXPECT_EQ(copied.result, ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(copied.aborted);
    EXPECT_EQ(remove(list({"C:\\src\\a.txt", source})).result, ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(machine_.exists("C:\\src\\a.txt"));
  }
}

// Requests that are refused as a whole, each its own case so that each has its own outcome
// under every implementation. What the reference page documents is a nonzero result ("Returns
// zero if successful") and, the request being impossible, nothing done; its table of legacy
// codes names the reason for some of them (DE_SAMEFILE, DE_DESTSUBTREE, DE_FLDDESTISFILE),
// but as a debugging aid that "should not be considered definitive". `result` is this
// layer's answer, held in RefusalsGiveThisLayersCodes.
struct Refusal {
  const char* name;
  UINT func;
  std::string from, to;
  FILEOP_FLAGS flags;
  int result;
};

void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

const Refusal kRefusals[] = {
    {"UnknownOperation", 9, list({"C:\\src\\a.txt"}), list({"C:\\dst"}), 0, ERROR_INVALID_PARAMETER},
    {"EmptySourceList", FO_COPY, list({}), list({"C:\\dst"}), kCopyFlags, ERROR_INVALID_PARAMETER},
    {"ForbiddenCharacter", FO_DELETE, list({"C:\\src\\a|b"}), list({""}), kDeleteFlags, DE_INVALIDFILES},
    // @wine-divergence Requests/ShellFileOperationRefusal.FailsAndDoesNothing/CopyOntoItself
    //   windows: copying a file onto itself fails: a nonzero result (the page's table of legacy
    //     codes names DE_SAMEFILE 0x71 for it)
    //   source: learn.microsoft.com/windows/win32/api/shellapi/nf-shellapi-shfileoperationa
    //     (Return value)
    //   wine: answers 0, and copies nothing
    {"CopyOntoItself", FO_COPY, list({"C:\\src\\a.txt"}), list({"C:\\src"}), kCopyFlags, DE_SAMEFILE},
    // @wine-divergence Requests/ShellFileOperationRefusal.FailsAndDoesNothing/FolderIntoItself
    //   windows: copying a folder into its own subfolder fails: a nonzero result (the table names
    //     DE_DESTSUBTREE 0x76 for it)
    //   source: learn.microsoft.com/windows/win32/api/shellapi/nf-shellapi-shfileoperationa
    //     (Return value)
    //   wine: answers 0, and copies nothing
    {"FolderIntoItself", FO_COPY, list({"C:\\src"}), list({"C:\\src\\sub"}), kCopyFlags, DE_DESTSUBTREE},
    // @wine-divergence Requests/ShellFileOperationRefusal.FailsAndDoesNothing/FolderWhereAFileStands
    //   windows: a folder cannot be copied to a path under an existing file: a nonzero result
    //     (the table names DE_FLDDESTISFILE 0x7E)
    //   source: learn.microsoft.com/windows/win32/api/shellapi/nf-shellapi-shfileoperationa
    //     (Return value)
    //   wine: answers 0, and copies nothing
    {"FolderWhereAFileStands", FO_COPY, list({"C:\\src\\sub"}), list({"C:\\src\\a.txt\\x"}), kCopyFlags,
     DE_FLDDESTISFILE},
};

// Requests this layer refuses where Windows documents another outcome or none: moves and
// renames are not offered (Windows performs them); several destinations without
// FOF_MULTIDESTFILES, and FOF_MULTIDESTFILES itself, are not taken apart; wildcards outside a
// source's file name and in the destination "lead to unpredictable results" (SHFILEOPSTRUCTA,
// pFrom and pTo); an empty destination and deleting a drive root are undocumented.
const Refusal kRefusalsOfThisLayer[] = {
    {"MoveIsNotOffered", FO_MOVE, list({"C:\\src\\a.txt"}), list({"C:\\dst"}), kCopyFlags, ERROR_NOT_SUPPORTED},
    {"RenameIsNotOffered", FO_RENAME, list({"C:\\src\\a.txt"}), list({"C:\\src\\z.txt"}), 0, ERROR_NOT_SUPPORTED},
    {"EmptyDestinationList", FO_COPY, list({"C:\\src\\a.txt"}), list({}), kCopyFlags, ERROR_INVALID_PARAMETER},
    {"SeveralDestinations", FO_COPY, list({"C:\\src\\a.txt"}), list({"C:\\d1", "C:\\d2"}), kCopyFlags, DE_INVALIDFILES},
    {"MultipleDestinationFiles", FO_COPY, list({"C:\\src\\a.txt"}), list({"C:\\d1"}), kCopyFlags | FOF_MULTIDESTFILES,
     ERROR_INVALID_PARAMETER},
    {"WildcardInAFolder", FO_COPY, list({"C:\\s*c\\a.txt"}), list({"C:\\dst"}), kCopyFlags, DE_INVALIDFILES},
    {"WildcardInTheDestination", FO_COPY, list({"C:\\src\\a.txt"}), list({"C:\\d*"}), kCopyFlags, DE_INVALIDFILES},
    {"DriveRoot", FO_DELETE, list({"C:\\"}), list({""}), kDeleteFlags, DE_ROOTDIR},
};

class ShellFileOperationRefusal : public ShellFileOperationTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(ShellFileOperationRefusal, FailsAndDoesNothing) {
  const Refusal& c = GetParam();
  EXPECT_NE(run(c.func, c.from, c.to, c.flags).result, 0);
  EXPECT_EQ(machine_.read_file("C:\\src\\a.txt"), "alpha");
  EXPECT_FALSE(machine_.exists("C:\\dst"));
  EXPECT_FALSE(machine_.exists("C:\\src\\sub\\sub"));
}

INSTANTIATE_TEST_SUITE_P(Requests, ShellFileOperationRefusal, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// This layer's answers: a NULL request (which the caller must not pass: "This parameter must
// contain a valid value that is not NULL") is ERROR_INVALID_PARAMETER; every refusal has its
// code and marks the request aborted.
// @posix-only: this layer's codes for refused requests, and its refusals where Windows moves,
//     renames or documents nothing (a NULL request, which never returns under Wine, and deleting
//     C:\ among them)
TEST_F(ShellFileOperationTest, RefusalsGiveThisLayersCodes) {
  EXPECT_EQ(SHFileOperationA(nullptr), ERROR_INVALID_PARAMETER);
  auto check = [&](const Refusal& c) {
    SCOPED_TRACE(c.name);
    Outcome out = run(c.func, c.from, c.to, c.flags);
    EXPECT_EQ(out.result, c.result);
    EXPECT_TRUE(out.aborted);
  };
  for (const Refusal& c : kRefusals) check(c);
  for (const Refusal& c : kRefusalsOfThisLayer) check(c);
  EXPECT_EQ(machine_.read_file("C:\\src\\a.txt"), "alpha");
  EXPECT_FALSE(machine_.exists("C:\\dst"));
  EXPECT_FALSE(machine_.exists("C:\\src\\sub\\sub"));
}

// The source is read sharing read and write (as a copy of a log another program is writing
// must work), so only a handle that refuses read sharing blocks it. The operation then stops
// with that file's error; files copied before it stay, the blocked one is not created.
// @wine-divergence
//   windows: a file held open without FILE_SHARE_READ cannot be opened for reading, so it is not
//     copied
//   source: learn.microsoft.com/windows/win32/fileio/creating-and-opening-files (sharing rules)
//   wine: SHFileOperationA copies it and reports success
TEST_F(ShellFileOperationTest, SourceHeldWithoutReadSharingStopsTheCopy) {
  struct Case {
    DWORD access, share;
    int result;
  } cases[] = {
      {GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, 0},
      {GENERIC_READ, FILE_SHARE_READ, 0},
      {GENERIC_READ | GENERIC_WRITE, 0, ERROR_SHARING_VIOLATION},
      {GENERIC_READ, FILE_SHARE_WRITE, ERROR_SHARING_VIOLATION},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.share);
    if (machine_.exists("C:\\dst")) {
      ASSERT_EQ(remove(list({"C:\\dst"})).result, 0);
    }
    HANDLE held = CreateFileA("C:\\src\\m.txt", c.access, c.share, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    Outcome out = copy(list({"C:\\src\\*"}), list({"C:\\dst"}));
    CloseHandle(held);
    EXPECT_EQ(out.result, c.result);
    EXPECT_EQ(out.aborted, c.result != 0);
    EXPECT_EQ(machine_.read_file("C:\\dst\\a.txt"), "alpha");
    EXPECT_EQ(machine_.exists("C:\\dst\\m.txt"), c.result == 0);
  }
}

// @wine-divergence
//   windows: FOF_NORECURSION: only the local folder, no recursion into subfolders
//   source: learn.microsoft.com/windows/win32/api/shellapi/ns-shellapi-shfileopstructa (fFlags)
//   wine: copies and deletes subfolders as well
TEST_F(ShellFileOperationTest, NoRecursionStaysAtTheFirstLevel) {
  EXPECT_EQ(copy(list({"C:\\src\\*"}), list({"C:\\flat"}), kCopyFlags | FOF_NORECURSION).result, 0);
  EXPECT_EQ(machine_.read_file("C:\\flat\\a.txt"), "alpha");
  EXPECT_FALSE(machine_.exists("C:\\flat\\sub"));
  EXPECT_EQ(copy(list({"C:\\src\\sub"}), list({"C:\\named"}), kCopyFlags | FOF_NORECURSION).result, 0);
  EXPECT_EQ(machine_.read_file("C:\\named\\b.txt"), "bravo");
  EXPECT_FALSE(machine_.exists("C:\\named\\deeper"));
  EXPECT_EQ(copy(list({"C:\\src\\*"}), list({"C:\\files"}), kCopyFlags | FOF_FILESONLY).result, 0);
  EXPECT_TRUE(machine_.exists("C:\\files\\m.txt"));
  EXPECT_FALSE(machine_.exists("C:\\files\\empty"));

  // A named folder's files go; the folder stays because a sub-folder was not entered.
  Outcome out = remove(list({"C:\\src\\sub"}), kDeleteFlags | FOF_NORECURSION);
  EXPECT_EQ(out.result, ERROR_DIR_NOT_EMPTY);
  EXPECT_FALSE(machine_.exists("C:\\src\\sub\\b.txt"));
  EXPECT_TRUE(machine_.exists("C:\\src\\sub\\deeper\\c.txt"));
}

// FO_DELETE removes whole trees permanently. FOF_ALLOWUNDO would send them to the Recycle
// Bin; this machine has none, so they are deleted permanently as well.
TEST_F(ShellFileOperationTest, DeleteRemovesWholeTrees) {
  for (FILEOP_FLAGS flags : {kDeleteFlags, static_cast<FILEOP_FLAGS>(kDeleteFlags | FOF_ALLOWUNDO)}) {
    SCOPED_TRACE(flags);
    ASSERT_EQ(copy(list({"C:\\src\\*"}), list({"C:\\dst"})).result, 0);
    Outcome out = remove(list({"C:\\dst"}), flags);
    EXPECT_EQ(out.result, 0);
    EXPECT_FALSE(out.aborted);
    EXPECT_FALSE(machine_.exists("C:\\dst"));
  }
  // A pattern deletes what it matches and leaves the folder.
  EXPECT_EQ(remove(list({"C:\\src\\*"})).result, 0);
  EXPECT_TRUE(is_folder("C:\\src"));
  EXPECT_FALSE(machine_.exists("C:\\src\\sub"));
  EXPECT_FALSE(machine_.exists("C:\\src\\a.txt"));
}

// DeleteFileA's rules hold inside a tree: a file open without delete sharing stops the
// delete with ERROR_SHARING_VIOLATION; with delete sharing it goes.
// @wine-divergence
//   windows: a file held open without FILE_SHARE_DELETE cannot be deleted, so the delete stops
//     there and reports it
//   source: learn.microsoft.com/windows/win32/api/fileapi/nf-fileapi-deletefilea (Remarks)
//   wine: removes the tree and reports no aborted operation
TEST_F(ShellFileOperationTest, DeleteStopsAtAFileHeldWithoutDeleteSharing) {
  HANDLE held = CreateFileA("C:\\src\\sub\\deeper\\c.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                            nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  Outcome out = remove(list({"C:\\src"}));
  CloseHandle(held);
  EXPECT_EQ(out.result, ERROR_SHARING_VIOLATION);
  EXPECT_TRUE(out.aborted);
  EXPECT_TRUE(machine_.exists("C:\\src\\sub\\deeper\\c.txt"));

  held = CreateFileA("C:\\src\\sub\\deeper\\c.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(remove(list({"C:\\src"})).result, 0);
  CloseHandle(held);
  EXPECT_FALSE(machine_.exists("C:\\src"));
}

}  // namespace
