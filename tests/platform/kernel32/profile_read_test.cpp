// Conformance: GetPrivateProfileStringA and GetPrivateProfileIntA.
// Sources: learn.microsoft.com (nf-winbase-getprivateprofilestringa, -getprivateprofileint) and
// the black-box results of github.com/WelliSolutions/IniFileFormatReverseEngineering run against
// Windows 10.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "tests/platform/kernel32/profile_support.h"
#include "tests/support/temp_machine.h"

namespace {

using namespace profiletest;

// The layout rules of the reverse-engineering suite (documentation/GetPrivateProfileString.md,
// Comments.md), one line each.
const char kRules[] =
    "stray=before any section\r\n"
    "[Main]\r\n"
    "Name = Value Case  \r\n"
    "quoted = \"  spaced  \"\r\n"
    "single='x'\n"
    "mismatch=\"x'\r\n"
    "nested=\"\"twice\"\"\r\n"
    "semi=a;b\r\n"
    ";comment=hidden\r\n"
    "   ; indented=hidden\r\n"
    "#hash=seen\r\n"
    "dup=first\r\n"
    "dup=second\r\n"
    "blanks=\t\vtabs\t \r\n"
    "  [  Spaced  ] text after the bracket\r"
    "k=v\r\n"
    "[MAIN]\r\n"
    "later=hidden\r\n"
    "[open\r\n"
    "k2=v2";

// One case per rule, so that each has its own outcome under every implementation.
struct LayoutRule {
  const char* name;
  const char* section;
  const char* key;
  const char* value;
};

void PrintTo(const LayoutRule& rule, std::ostream* out) { *out << rule.name; }

const LayoutRule kLayoutRules[] = {
    {"NamesIgnoreCaseValuesKeepIt", "main", "NAME", "Value Case"},  // blanks around the value cut
    {"BlanksAroundTheCallersNamesAreIgnored", " Main ", " Name ", "Value Case"},
    {"OuterQuotesGoBlanksInsideStay", "Main", "quoted", "  spaced  "},
    {"SingleQuotesGo", "Main", "single", "x"},
    {"MismatchedQuotesStay", "Main", "mismatch", "\"x'"},
    {"OnlyTheOutermostQuotesGo", "Main", "nested", "\"twice\""},
    {"NoEndOfLineComments", "Main", "semi", "a;b"},
    // @wine-divergence Rules/ProfileLayout.ReadsAsWindowsDoes/SemicolonStartsACommentLine
    //   windows: a line whose first non-blank character is ';' is a comment
    //   source: github.com/WelliSolutions/IniFileFormatReverseEngineering (black-box results on
    //     Windows 10), documentation/Comments.md and GetPrivateProfileString.md
    //   wine: ';comment=hidden' is read as key ';comment'
    {"SemicolonStartsACommentLine", "Main", ";comment", "<default>"},
    // @wine-divergence Rules/ProfileLayout.ReadsAsWindowsDoes/IndentedSemicolonStartsACommentLine
    //   windows: a line whose first non-blank character is ';' is a comment, blanks before it or
    //     not
    //   source: github.com/WelliSolutions/IniFileFormatReverseEngineering (black-box results on
    //     Windows 10), documentation/Comments.md and GetPrivateProfileString.md
    //   wine: '   ; indented=hidden' is read as key '; indented'
    {"IndentedSemicolonStartsACommentLine", "Main", "; indented", "<default>"},
    {"HashIsNoComment", "Main", "#hash", "seen"},
    {"FirstDuplicateWins", "Main", "dup", "first"},
    {"SpaceTabAndVerticalTabAreCut", "Main", "blanks", "tabs"},
    {"BlanksInsideBracketsAndTextAfterThemAreIgnored", "Spaced", "k", "v"},
    {"OnlyTheFirstCopyOfASectionIsSearched", "Main", "later", "<default>"},
    // @wine-divergence Rules/ProfileLayout.ReadsAsWindowsDoes/MissingBracketEndsTheNameAtTheLineEnd
    //   windows: a section line without ']' ends its name at the line end
    //   source: github.com/WelliSolutions/IniFileFormatReverseEngineering (black-box results on
    //     Windows 10), documentation/Comments.md and GetPrivateProfileString.md
    //   wine: '[open' without ']' names no section
    {"MissingBracketEndsTheNameAtTheLineEnd", "open", "k2", "v2"},
    {"LinesBeforeTheFirstSectionAreIgnored", "Main", "stray", "<default>"},
    {"MissingKey", "Main", "missing", "<default>"},
    {"MissingSection", "Nowhere", "k", "<default>"},
};

class ProfileLayout : public ::testing::TestWithParam<LayoutRule> {};

TEST_P(ProfileLayout, ReadsAsWindowsDoes) {
  txtest::TempMachine machine;
  machine.write_file(kFile, kRules);
  const LayoutRule& c = GetParam();
  Read r = read_string(c.section, c.key, "<default>", 64, kFile, 0);
  EXPECT_EQ(r.text, c.value);
  EXPECT_EQ(r.result, std::string(c.value).size());
}

INSTANTIATE_TEST_SUITE_P(Rules, ProfileLayout, ::testing::ValuesIn(kLayoutRules),
                         [](const ::testing::TestParamInfo<LayoutRule>& info) { return std::string(info.param.name); });

// A value that does not fit is cut to nSize - 1 and NUL-terminated; nSize < 2 gives 0. One case
// per buffer size; the last error is checked apart (CutValueLeavesMoreData), so that the cut and
// the error each have their own outcome under every implementation.
struct CutCase {
  const char* name;
  DWORD size;
  DWORD result;
  DWORD error;
  std::string text;
};

void PrintTo(const CutCase& cut, std::ostream* out) { *out << cut.name; }

const CutCase kCuts[] = {
    {"Roomy", 64, 6, ERROR_SUCCESS, std::string("abcdef\0", 7)},
    {"ExactFit", 7, 6, ERROR_SUCCESS, std::string("abcdef\0", 7)},
    {"OneShort", 6, 5, ERROR_MORE_DATA, std::string("abcde\0", 6)},
    {"TwoCharacters", 2, 1, ERROR_MORE_DATA, std::string("a\0", 2)},
    {"OneCharacter", 1, 0, ERROR_MORE_DATA, std::string("\0", 1)},
    {"NoBuffer", 0, 0, ERROR_MORE_DATA, ""},
};

class ProfileCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(ProfileCut, BufferSizeCutsTheValue) {
  txtest::TempMachine machine;
  machine.write_file(kFile, "[s]\r\nk=abcdef\r\n");
  const CutCase& c = GetParam();
  Read r = read_string("s", "k", "default", c.size);
  EXPECT_EQ(r.result, c.result);
  EXPECT_EQ(r.text, c.text);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ProfileCut, ::testing::ValuesIn(kCuts),
                         [](const ::testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

// The reverse-engineering suite observed ERROR_MORE_DATA whenever the value was cut.
// @wine-divergence
//   windows: a value cut to nSize - 1 leaves ERROR_MORE_DATA
//   source: github.com/WelliSolutions/IniFileFormatReverseEngineering (black-box results on
//     Windows 10)
//   wine: the last error stays ERROR_SUCCESS, or untouched with no buffer
TEST(ProfileRead, CutValueLeavesMoreData) {
  txtest::TempMachine machine;
  machine.write_file(kFile, "[s]\r\nk=abcdef\r\n");
  for (const CutCase& c : kCuts) EXPECT_EQ(read_string("s", "k", "default", c.size).error, c.error) << c.name;
  machine.write_file(kFile, "[s]\r\nk=" + std::string(1500, 'v') + "\r\n");
  EXPECT_EQ(read_string("s", "k", nullptr, 1023).error, static_cast<DWORD>(ERROR_MORE_DATA)) << "1500 characters";
}

TEST(ProfileRead, LongValueIsCutToTheBuffer) {
  txtest::TempMachine machine;
  std::string value(1500, 'v');
  machine.write_file(kFile, "[s]\r\nk=" + value + "\r\n");
  Read r = read_string("s", "k", nullptr, 1023);
  EXPECT_EQ(r.result, 1022u);
  EXPECT_EQ(r.text, value.substr(0, 1022) + '\0');
}

TEST(ProfileRead, DefaultValue) {
  txtest::TempMachine machine;
  machine.write_file(kFile, "[s]\r\nk=v\r\n");
  // NULL is ""; trailing spaces, and only spaces, are cut; the default is cut to nSize too.
  struct Case {
    const char* fallback;
    DWORD size;
    std::string text;
  } cases[] = {
      {nullptr, 16, std::string("\0", 1)},
      {"", 16, std::string("\0", 1)},
      {"dflt   ", 16, std::string("dflt\0", 5)},
      {"  dflt\t ", 16, std::string("  dflt\t\0", 8)},
      {"dflt", 5, std::string("dflt\0", 5)},
      {"dflt", 4, std::string("dfl\0", 4)},
  };
  for (const auto& c : cases) {
    Read r = read_string("s", "missing", c.fallback, c.size);
    EXPECT_EQ(r.text, c.text) << (c.fallback ? c.fallback : "NULL") << " nSize " << c.size;
    EXPECT_EQ(r.result, c.text.size() - 1);
  }
}

// This layer's answers where the documentation gives none (Wine differs on each).
// @posix-only: undocumented answers of the profile functions that this layer pins
TEST(ProfileRead, ChoicesWhereNothingIsDocumented) {
  txtest::TempMachine machine;
  machine.write_file(kFile, "[s]\r\nk=v\r\n[two]\r\n");
  // A cut default leaves ERROR_MORE_DATA, as a cut value does.
  EXPECT_EQ(read_string("s", "missing", "dflt", 4).error, static_cast<DWORD>(ERROR_MORE_DATA));
  // A missing key of a file that exists reports success.
  EXPECT_EQ(read_string("s", "missing", "dflt", 16).error, static_cast<DWORD>(ERROR_SUCCESS));
  // The list forms do not use the default: an empty list is "\0\0".
  Read empty = read_string("absent", nullptr, "dflt", 16);
  EXPECT_EQ(empty.result, 0u);
  EXPECT_EQ(empty.text, std::string(1, '\0'));
  EXPECT_EQ(read_string("two", nullptr, "dflt", 16, kFile, 2).text, std::string(2, '\0'));
  // A folder that is missing, or a file held without sharing, read as a missing file.
  for (const char* file : {"C:\\no\\folder\\absent.ini", kFile}) {
    HANDLE exclusive = CreateFileA(kFile, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(exclusive, INVALID_HANDLE_VALUE);
    EXPECT_EQ(read_string("s", "k", "dflt", 16, file).error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND)) << file;
    CloseHandle(exclusive);
  }
}

TEST(ProfileRead, MissingOrLockedFileGivesTheDefaultAndFileNotFound) {
  txtest::TempMachine machine;
  for (const char* file : {"C:\\cfg\\absent.ini", "C:\\no\\folder\\absent.ini"}) {
    EXPECT_EQ(read_string("s", "k", "dflt", 16, file).text, std::string("dflt\0", 5)) << file;
  }
  // A handle that shares nothing keeps the reader out: it gets the default.
  machine.write_file(kFile, "[s]\r\nk=v\r\n");
  // A missing file of a folder that exists: ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(read_string("s", "k", "dflt", 16, "C:\\cfg\\absent.ini").error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  HANDLE exclusive = CreateFileA(kFile, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(exclusive, INVALID_HANDLE_VALUE);
  EXPECT_EQ(read_string("s", "k", "dflt", 16).text, std::string("dflt\0", 5));
  CloseHandle(exclusive);
  EXPECT_EQ(value_of("s", "k"), "v");
}

TEST(ProfileRead, NameWithoutFolderIsInTheWindowsFolder) {
  txtest::TempMachine machine;
  machine.write_file("C:\\Windows\\app.ini", "[s]\r\nk=windows\r\n");
  EXPECT_EQ(value_of("s", "k", "app.ini"), "windows");
  EXPECT_EQ(value_of("s", "k", "APP.INI"), "windows");
}

// The lists of section and key names: each name NUL-terminated, the list ends in a second NUL,
// duplicates are listed again. One case per list and buffer size.
const char kLists[] = "[one]\r\na=1\r\n;c=x\r\nbb=2\r\na=3\r\n[two]\r\n[one]\r\nzz=4\r\n";

struct ListCase {
  const char* name;
  const char* section;  // NULL: the list of sections
  std::string list;
};

void PrintTo(const ListCase& list, std::ostream* out) { *out << list.name; }

const ListCase kListCases[] = {
    // @wine-divergence Lists/ProfileList.ExactFitIsWhole/Sections
    //   windows: a list that fits (nSize is its length + 1) is copied whole; the answer counts it
    //     without the last NUL
    //   source: learn.microsoft.com/windows/win32/api/winbase/nf-winbase-getprivateprofilestringa
    //     (Return value)
    //   wine: cuts it as if it did not fit, and answers nSize - 2
    // @wine-divergence Lists/ProfileList.OneShortIsCutToNSizeMinusTwoAndStillEndsInTwoNuls/Sections
    //   windows: a list cut to fit "is truncated and followed by two null characters"
    //   source: learn.microsoft.com/windows/win32/api/winbase/nf-winbase-getprivateprofilestringa
    //     (Return value)
    //   wine: follows the cut name with one NUL only
    // @wine-divergence Lists/ProfileList.BufferOfTwoOrLessGivesAnEmptyList/Sections
    //   windows: with nSize 2 the list is cut to nSize - 2 = 0 characters and two NULs; a NULL
    //     key name lists the keys, never the default
    //   source: learn.microsoft.com/windows/win32/api/winbase/nf-winbase-getprivateprofilestringa
    //     (lpKeyName, Return value); github.com/WelliSolutions/IniFileFormatReverseEngineering
    //     (black-box results on Windows 10)
    //   wine: writes one NUL for the sections, and answers the default cut to "d" for the keys
    // @wine-divergence Lists/ProfileList.CutListLeavesMoreData/Sections
    //   windows: a cut list leaves ERROR_MORE_DATA
    //   source: github.com/WelliSolutions/IniFileFormatReverseEngineering (black-box results on
    //     Windows 10)
    //   wine: the last error stays ERROR_SUCCESS
    {"Sections", nullptr, std::string("one\0two\0one\0", 12)},
    // @wine-divergence Lists/ProfileList.ExactFitIsWhole/KeysOfTheFirstCopy
    //   windows: a list that fits (nSize is its length + 1) is copied whole; the answer counts it
    //     without the last NUL
    //   source: learn.microsoft.com/windows/win32/api/winbase/nf-winbase-getprivateprofilestringa
    //     (Return value)
    //   wine: cuts it as if it did not fit, and answers nSize - 2
    // @wine-divergence Lists/ProfileList.OneShortIsCutToNSizeMinusTwoAndStillEndsInTwoNuls/KeysOfTheFirstCopy
    //   windows: a list cut to fit "is truncated and followed by two null characters"
    //   source: learn.microsoft.com/windows/win32/api/winbase/nf-winbase-getprivateprofilestringa
    //     (Return value)
    //   wine: follows the cut name with one NUL only
    // @wine-divergence Lists/ProfileList.BufferOfTwoOrLessGivesAnEmptyList/KeysOfTheFirstCopy
    //   windows: with nSize 2 the list is cut to nSize - 2 = 0 characters and two NULs; a NULL
    //     key name lists the keys, never the default
    //   source: learn.microsoft.com/windows/win32/api/winbase/nf-winbase-getprivateprofilestringa
    //     (lpKeyName, Return value); github.com/WelliSolutions/IniFileFormatReverseEngineering
    //     (black-box results on Windows 10)
    //   wine: writes one NUL for the sections, and answers the default cut to "d" for the keys
    // @wine-divergence Lists/ProfileList.CutListLeavesMoreData/KeysOfTheFirstCopy
    //   windows: a cut list leaves ERROR_MORE_DATA
    //   source: github.com/WelliSolutions/IniFileFormatReverseEngineering (black-box results on
    //     Windows 10)
    //   wine: the last error stays ERROR_SUCCESS
    {"KeysOfTheFirstCopy", "ONE", std::string("a\0bb\0a\0", 7)},
};

class ProfileList : public ::testing::TestWithParam<ListCase> {
 protected:
  void SetUp() override { machine_.write_file(kFile, kLists); }
  DWORD length() const { return static_cast<DWORD>(GetParam().list.size()); }

  txtest::TempMachine machine_;
};

TEST_P(ProfileList, ExactFitIsWhole) {
  Read fit = read_string(GetParam().section, nullptr, "dflt", length() + 1);
  EXPECT_EQ(fit.result, length());
  EXPECT_EQ(fit.text, GetParam().list + '\0');
}

TEST_P(ProfileList, OneShortIsCutToNSizeMinusTwoAndStillEndsInTwoNuls) {
  Read shortened = read_string(GetParam().section, nullptr, "dflt", length(), kFile, 2);
  EXPECT_EQ(shortened.result, length() - 2);
  EXPECT_EQ(shortened.text, GetParam().list.substr(0, length() - 2) + std::string(2, '\0'));
}

// nSize < 2 returns 0 rather than nSize - 2.
TEST_P(ProfileList, BufferOfTwoOrLessGivesAnEmptyList) {
  for (DWORD size : {0u, 1u, 2u}) EXPECT_EQ(read_string(GetParam().section, nullptr, "dflt", size).result, 0u) << size;
  EXPECT_EQ(read_string(GetParam().section, nullptr, "dflt", 2, kFile, 2).text, std::string(2, '\0'));
}

TEST_P(ProfileList, CutListLeavesMoreData) {
  EXPECT_EQ(read_string(GetParam().section, nullptr, "dflt", length() + 1).error, static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(read_string(GetParam().section, nullptr, "dflt", length()).error, static_cast<DWORD>(ERROR_MORE_DATA));
}

INSTANTIATE_TEST_SUITE_P(Lists, ProfileList, ::testing::ValuesIn(kListCases),
                         [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

TEST(ProfileRead, BinaryBytesAndHugeLinesAreHarmless) {
  txtest::TempMachine machine;
  std::string bytes = "[s]\r\n";
  for (int i = 0; i < 4096; ++i) bytes.push_back(static_cast<char>((i * 7919) & 0xFF));
  bytes += "\r\n" + std::string(2 * 1024 * 1024, 'L') + "\r\n";
  bytes += "[t]\r\nhuge=" + std::string(300000, 'h') + "\r\nk=after\r\n";
  machine.write_file(kFile, bytes);
  EXPECT_EQ(value_of("t", "k"), "after");
  Read r = read_string("t", "huge", nullptr, 100);
  EXPECT_EQ(r.result, 99u);
  EXPECT_LT(read_string(nullptr, nullptr, nullptr, 4096).result, 4096u);
  machine.write_file(kFile, std::string("\xFF\xFE\x00", 3));  // a BOM and half a character
  EXPECT_EQ(value_of("s", "k"), "<default>");
}

TEST(ProfileRead, Utf16FileIsReadInTheAnsiCodePage) {
  txtest::TempMachine machine;
  machine.write_file(kFile, utf16le(u"[S]\r\nname=\uD55C\uAE00\r\n"));
  // U+D55C U+AE00 in code page 949, as Python's cp949 codec gives them.
  EXPECT_EQ(value_of("s", "name"), "\xC7\xD1\xB1\xDB");
}

// @wine-divergence
//   windows: a UTF-8 byte order mark is not understood and spoils the first line
//   source: github.com/WelliSolutions/IniFileFormatReverseEngineering (black-box results on
//     Windows 10)
//   wine: skips the byte order mark
TEST(ProfileRead, Utf8BomSpoilsTheFirstLine) {
  txtest::TempMachine machine;
  machine.write_file(kFile, "\xEF\xBB\xBF[first]\r\nk=1\r\n[second]\r\nk=2\r\n");
  EXPECT_EQ(value_of("first", "k"), "<default>");
  EXPECT_EQ(value_of("second", "k"), "2");
}

const char kNumbers[] =
    "[n]\r\nplain=42\r\npadded=  7  \r\ntail=55zz\r\nword=abc\r\nempty=\r\n"
    "negative=-5\r\nhex=0x10\r\nquoted=\"12\"\r\n";

// The documented contract: the integer the value starts with; the default when the key is
// missing.
TEST(ProfileInt, LeadingDecimalDigits) {
  txtest::TempMachine machine;
  machine.write_file(kFile, kNumbers);
  struct Case {
    const char* key;
    UINT value;
  } cases[] = {{"plain", 42}, {"PADDED", 7}, {"tail", 55}, {"quoted", 12}, {"absent", 99}};
  for (const auto& c : cases) EXPECT_EQ(GetPrivateProfileIntA("N", c.key, 99, kFile), c.value) << c.key;
  EXPECT_EQ(GetPrivateProfileIntA("n", "plain", -1, "C:\\cfg\\absent.ini"), static_cast<UINT>(-1));
}

// This layer's answers where the documentation gives none: a value below zero gives 0 (as the
// documentation said before it was shortened), "0x" is not read as hexadecimal, a value
// without digits gives 0, and the last error is that of the file's lookup.
// @posix-only: undocumented answers of the profile functions that this layer pins
TEST(ProfileInt, ChoicesWhereNothingIsDocumented) {
  txtest::TempMachine machine;
  machine.write_file(kFile, kNumbers);
  for (const char* key : {"word", "empty", "negative", "hex", "plain"}) {
    SetLastError(kSentinel);
    EXPECT_EQ(GetPrivateProfileIntA("N", key, 99, kFile), std::string(key) == "plain" ? 42u : 0u) << key;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS)) << key;
  }
  SetLastError(kSentinel);
  EXPECT_EQ(GetPrivateProfileIntA("n", "plain", -1, "C:\\cfg\\absent.ini"), static_cast<UINT>(-1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

}  // namespace
