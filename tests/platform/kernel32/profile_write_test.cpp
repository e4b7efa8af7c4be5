// Conformance: WritePrivateProfileStringA, and how a write edits the file.
// Sources: learn.microsoft.com (nf-winbase-writeprivateprofilestringa) and the black-box results
// of github.com/WelliSolutions/IniFileFormatReverseEngineering run against Windows 10.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "tests/platform/kernel32/profile_support.h"
#include "tests/support/temp_machine.h"

namespace {

using namespace profiletest;

BOOL write(const char* section, const char* key, const char* value, DWORD* error, const char* file = kFile) {
  SetLastError(kSentinel);
  BOOL ok = WritePrivateProfileStringA(section, key, value, file);
  *error = GetLastError();
  return ok;
}

// A write changes only its own line and keeps every other byte. One case per edit.
const char kEdited[] =
    "; header comment  \n"
    "[Alpha]\r\n"
    "  Key = old value \r\n"
    "other=1\n"
    "; trailing comment\r\n"
    "\r\n"
    "[Beta]\r\n"
    "b=2";

struct EditCase {
  const char* name;
  const char* section;
  const char* key;
  const char* value;
  std::string expected;
};

void PrintTo(const EditCase& edit, std::ostream* out) { *out << edit.name; }

const EditCase kEdits[] = {
    // @wine-divergence Edits/ProfileEdit.KeepsEveryOtherLineByteForByte/ReplaceKeepsTheFilesKeySpellingAndTheLinesOwnEnding
    //   windows: a write changes only its own line and keeps every other byte, a new key goes
    //     after the section's last entry, a new section after a blank line
    //   source: github.com/WelliSolutions/IniFileFormatReverseEngineering (black-box results on
    //     Windows 10)
    //   wine: rewrites the whole file: blanks around names and after comments cut, every line
    //     ended in CR LF, blank lines and the comments of a deleted section dropped; the last
    //     error is left ERROR_ALREADY_EXISTS
    {"ReplaceKeepsTheFilesKeySpellingAndTheLinesOwnEnding", "alpha", "KEY", "new",
     "; header comment  \n[Alpha]\r\nKey=new\r\nother=1\n; trailing comment\r\n\r\n[Beta]\r\nb=2"},
    // @wine-divergence Edits/ProfileEdit.KeepsEveryOtherLineByteForByte/NewKeyFollowsTheSectionsLastEntry
    //   windows: a write changes only its own line and keeps every other byte, a new key goes
    //     after the section's last entry, a new section after a blank line
    //   source: github.com/WelliSolutions/IniFileFormatReverseEngineering (black-box results on
    //     Windows 10)
    //   wine: rewrites the whole file: blanks around names and after comments cut, every line
    //     ended in CR LF, blank lines and the comments of a deleted section dropped; the last
    //     error is left ERROR_ALREADY_EXISTS
    {"NewKeyFollowsTheSectionsLastEntry", " ALPHA ", " added ", "x y ",
     "; header comment  \n[Alpha]\r\n  Key = old value \r\nother=1\nadded=x y \r\n; trailing comment\r\n\r\n"
     "[Beta]\r\nb=2"},
    // @wine-divergence Edits/ProfileEdit.KeepsEveryOtherLineByteForByte/NewKeyAfterALastLineWithoutAnEnding
    //   windows: a write changes only its own line and keeps every other byte, a new key goes
    //     after the section's last entry, a new section after a blank line
    //   source: github.com/WelliSolutions/IniFileFormatReverseEngineering (black-box results on
    //     Windows 10)
    //   wine: rewrites the whole file: blanks around names and after comments cut, every line
    //     ended in CR LF, blank lines and the comments of a deleted section dropped; the last
    //     error is left ERROR_ALREADY_EXISTS
    {"NewKeyAfterALastLineWithoutAnEnding", "beta", "c", "3",
     "; header comment  \n[Alpha]\r\n  Key = old value \r\nother=1\n; trailing comment\r\n\r\n[Beta]\r\nb=2\r\n"
     "c=3\r\n"},
    // @wine-divergence Edits/ProfileEdit.KeepsEveryOtherLineByteForByte/NewSectionGoesAtTheEndAfterABlankLine
    //   windows: a write changes only its own line and keeps every other byte, a new key goes
    //     after the section's last entry, a new section after a blank line
    //   source: github.com/WelliSolutions/IniFileFormatReverseEngineering (black-box results on
    //     Windows 10)
    //   wine: rewrites the whole file: blanks around names and after comments cut, every line
    //     ended in CR LF, blank lines and the comments of a deleted section dropped; the last
    //     error is left ERROR_ALREADY_EXISTS
    {"NewSectionGoesAtTheEndAfterABlankLine", "Gamma", "g", "1",
     "; header comment  \n[Alpha]\r\n  Key = old value \r\nother=1\n; trailing comment\r\n\r\n[Beta]\r\nb=2\r\n"
     "\r\n[Gamma]\r\ng=1\r\n"},
    // @wine-divergence Edits/ProfileEdit.KeepsEveryOtherLineByteForByte/NullValueDeletesTheKey
    //   windows: a write changes only its own line and keeps every other byte, a new key goes
    //     after the section's last entry, a new section after a blank line
    //   source: github.com/WelliSolutions/IniFileFormatReverseEngineering (black-box results on
    //     Windows 10)
    //   wine: rewrites the whole file: blanks around names and after comments cut, every line
    //     ended in CR LF, blank lines and the comments of a deleted section dropped; the last
    //     error is left ERROR_ALREADY_EXISTS
    {"NullValueDeletesTheKey", "Alpha", "key", nullptr,
     "; header comment  \n[Alpha]\r\nother=1\n; trailing comment\r\n\r\n[Beta]\r\nb=2"},
    // @wine-divergence Edits/ProfileEdit.KeepsEveryOtherLineByteForByte/NullKeyDeletesTheSectionButNotItsComments
    //   windows: a write changes only its own line and keeps every other byte, a new key goes
    //     after the section's last entry, a new section after a blank line
    //   source: github.com/WelliSolutions/IniFileFormatReverseEngineering (black-box results on
    //     Windows 10)
    //   wine: rewrites the whole file: blanks around names and after comments cut, every line
    //     ended in CR LF, blank lines and the comments of a deleted section dropped; the last
    //     error is left ERROR_ALREADY_EXISTS
    {"NullKeyDeletesTheSectionButNotItsComments", "alpha", nullptr, nullptr,
     "; header comment  \n; trailing comment\r\n\r\n[Beta]\r\nb=2"},
    {"DeletingAMissingKeyChangesNothing", "Alpha", "absent", nullptr, kEdited},
    {"DeletingAMissingSectionChangesNothing", "absent", nullptr, "ignored", kEdited},
};

class ProfileEdit : public ::testing::TestWithParam<EditCase> {};

TEST_P(ProfileEdit, KeepsEveryOtherLineByteForByte) {
  txtest::TempMachine machine;
  machine.write_file(kFile, kEdited);
  const EditCase& c = GetParam();
  DWORD error = 0;
  EXPECT_TRUE(write(c.section, c.key, c.value, &error));
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(machine.read_file(kFile), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Edits, ProfileEdit, ::testing::ValuesIn(kEdits),
                         [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

// A new section follows a blank line, whatever the file ends with. One case per ending.
struct SpacingCase {
  const char* name;
  std::string before;
  std::string after;
};

void PrintTo(const SpacingCase& spacing, std::ostream* out) { *out << spacing.name; }

const SpacingCase kSpacings[] = {
    {"EmptyFile", "", "[s]\r\nk=v\r\n"},
    // @wine-divergence Endings/ProfileNewSection.FollowsABlankLine/LastLineEnded
    //   windows: a new section is written after a blank line
    //   source: github.com/WelliSolutions/IniFileFormatReverseEngineering (black-box results on
    //     Windows 10)
    //   wine: adds no blank line
    {"LastLineEnded", "[a]\r\nx=1\r\n", "[a]\r\nx=1\r\n\r\n[s]\r\nk=v\r\n"},
    // @wine-divergence Endings/ProfileNewSection.FollowsABlankLine/LastLineWithoutAnEnding
    //   windows: a new section is written after a blank line
    //   source: github.com/WelliSolutions/IniFileFormatReverseEngineering (black-box results on
    //     Windows 10)
    //   wine: adds no blank line
    {"LastLineWithoutAnEnding", "[a]\r\nx=1", "[a]\r\nx=1\r\n\r\n[s]\r\nk=v\r\n"},
    // @wine-divergence Endings/ProfileNewSection.FollowsABlankLine/AlreadyEndsInABlankLine
    //   windows: a new section is written after a blank line
    //   source: github.com/WelliSolutions/IniFileFormatReverseEngineering (black-box results on
    //     Windows 10)
    //   wine: adds no blank line
    {"AlreadyEndsInABlankLine", "[a]\r\nx=1\r\n\r\n", "[a]\r\nx=1\r\n\r\n[s]\r\nk=v\r\n"},
};

class ProfileNewSection : public ::testing::TestWithParam<SpacingCase> {};

TEST_P(ProfileNewSection, FollowsABlankLine) {
  txtest::TempMachine machine;
  machine.write_file(kFile, GetParam().before);
  DWORD error = 0;
  EXPECT_TRUE(write("s", "k", "v", &error));
  EXPECT_EQ(machine.read_file(kFile), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(Endings, ProfileNewSection, ::testing::ValuesIn(kSpacings),
                         [](const ::testing::TestParamInfo<SpacingCase>& info) { return std::string(info.param.name); });

TEST(ProfileWrite, WriteThenRead) {
  txtest::TempMachine machine;
  ASSERT_TRUE(CreateDirectoryA("C:\\cfg", nullptr));
  DWORD error = 0;
  ASSERT_TRUE(write("Section", "Key", "Mixed Case", &error));
  ASSERT_TRUE(write("Section", "Second", "2", &error));
  ASSERT_TRUE(write("SECTION", "key", "Replaced", &error));
  EXPECT_EQ(value_of("section", "KEY"), "Replaced");
  EXPECT_EQ(GetPrivateProfileIntA("Section", "Second", 0, kFile), 2u);
  EXPECT_EQ(machine.read_file(kFile), "[Section]\r\nKey=Replaced\r\nSecond=2\r\n");
  ASSERT_TRUE(write("Section", "Key", nullptr, &error));
  EXPECT_EQ(value_of("Section", "Key"), "<default>");
  ASSERT_TRUE(write("Section", nullptr, nullptr, &error));
  EXPECT_EQ(read_string(nullptr, nullptr, nullptr, 16).result, 0u);
}

// Observed by the reverse-engineering suite: a created file still reports ERROR_FILE_NOT_FOUND,
// with success.
// @wine-divergence
//   windows: a write that creates the file succeeds with last error ERROR_FILE_NOT_FOUND
//   source: github.com/WelliSolutions/IniFileFormatReverseEngineering (black-box results on
//     Windows 10)
//   wine: leaves ERROR_SUCCESS
TEST(ProfileWrite, CreatesTheFileAndReportsFileNotFound) {
  txtest::TempMachine machine;
  machine.write_file("C:\\cfg\\other", "");
  DWORD error = 0;
  EXPECT_TRUE(write("s", "k", "v", &error));
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(machine.read_file(kFile), "[s]\r\nk=v\r\n");
}

TEST(ProfileWrite, MakesNoFolder) {
  txtest::TempMachine machine;
  DWORD error = 0;
  EXPECT_FALSE(write("s", "k", "v", &error, "C:\\missing\\folder\\new.ini"));
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(machine.exists("C:\\missing"));
}

TEST(ProfileWrite, DeletingFromAMissingFileCreatesNothing) {
  txtest::TempMachine machine;
  machine.write_file("C:\\cfg\\other", "");
  DWORD error = 0;
  EXPECT_TRUE(write("s", "k", nullptr, &error, "C:\\cfg\\never.ini"));
  EXPECT_FALSE(machine.exists("C:\\cfg\\never.ini"));
}

TEST(ProfileWrite, NameWithoutFolderIsInTheWindowsFolder) {
  txtest::TempMachine machine;
  DWORD error = 0;
  EXPECT_TRUE(write("s", "k", "win", &error, "plain.ini"));
  EXPECT_EQ(machine.read_file("C:\\Windows\\plain.ini"), "[s]\r\nk=win\r\n");
}

// All three NULL flushes the (absent) cache and returns FALSE, as documented.
TEST(ProfileWrite, AllNullFlushesAndReturnsFalse) {
  txtest::TempMachine machine;
  DWORD error = 0;
  EXPECT_FALSE(write(nullptr, nullptr, nullptr, &error));
}

TEST(ProfileWrite, NullSectionFails) {
  txtest::TempMachine machine;
  DWORD error = 0;
  EXPECT_FALSE(write(nullptr, "k", "v", &error));
}

// This layer's answer where the documentation gives none (Wine gives ERROR_PATH_NOT_FOUND).
// @posix-only: undocumented answers of the profile functions that this layer pins
TEST(ProfileWrite, ChoicesWhereNothingIsDocumented) {
  txtest::TempMachine machine;
  DWORD error = 0;
  EXPECT_FALSE(write(nullptr, "k", "v", &error));
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// @wine-divergence
//   windows: a read-only file is not written (FILE_ATTRIBUTE_READONLY: applications cannot write
//     to it)
//   source: learn.microsoft.com/windows/win32/fileio/file-attribute-constants
//   wine: running as root, writes the read-only file
TEST(ProfileWrite, ReadOnlyFileIsNotWritten) {
  txtest::TempMachine machine;
  machine.write_file(kFile, "[s]\r\nk=v\r\n");
  machine.set_read_only(kFile, true);
  DWORD error = 0;
  EXPECT_FALSE(write("s", "k", "w", &error));
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  machine.set_read_only(kFile, false);
  EXPECT_EQ(machine.read_file(kFile), "[s]\r\nk=v\r\n");
}

TEST(ProfileWrite, ReaderWithoutWriteSharingKeepsTheWriterOut) {
  txtest::TempMachine machine;
  machine.write_file(kFile, "[s]\r\nk=v\r\n");
  HANDLE reader = CreateFileA(kFile, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  DWORD error = 0;
  EXPECT_FALSE(write("s", "k", "w", &error));
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  CloseHandle(reader);
  EXPECT_EQ(machine.read_file(kFile), "[s]\r\nk=v\r\n");
}

const std::string kHangulAe00 = "\xB1\xDB";  // U+AE00 in code page 949 (Python's cp949 codec)

TEST(ProfileWrite, NewKeyInAUtf16FileIsUtf16) {
  txtest::TempMachine machine;
  machine.write_file(kFile, utf16le(u"[S]\r\nold=\uD55C\r\n"));
  DWORD error = 0;
  ASSERT_TRUE(write("S", "new", kHangulAe00.c_str(), &error));
  EXPECT_EQ(machine.read_file(kFile), utf16le(u"[S]\r\nold=\uD55C\r\nnew=\uAE00\r\n"));
  EXPECT_EQ(value_of("s", "new"), kHangulAe00);
}

// @wine-divergence
//   windows: a UTF-16LE file stays UTF-16LE and a new section follows a blank line
//   source: github.com/WelliSolutions/IniFileFormatReverseEngineering (black-box results on
//     Windows 10)
//   wine: adds no blank line before the new section
TEST(ProfileWrite, NewSectionInAUtf16FileFollowsABlankLine) {
  txtest::TempMachine machine;
  machine.write_file(kFile, utf16le(u"[S]\r\nold=\uD55C\r\n"));
  DWORD error = 0;
  ASSERT_TRUE(write("T", "k", "v", &error));
  EXPECT_EQ(machine.read_file(kFile), utf16le(u"[S]\r\nold=\uD55C\r\n\r\n[T]\r\nk=v\r\n"));
}

TEST(ProfileWrite, FileOfAByteOrderMarkAloneIsWrittenAsUtf16) {
  txtest::TempMachine machine;
  machine.write_file(kFile, "\xFF\xFE");
  DWORD error = 0;
  ASSERT_TRUE(write("S", "k", "v", &error));
  EXPECT_EQ(machine.read_file(kFile), utf16le(u"[S]\r\nk=v\r\n"));
}

}  // namespace
