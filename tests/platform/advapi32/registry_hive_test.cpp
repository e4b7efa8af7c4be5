// The machine's current-user hive, user.reg: the .reg text it is read from and written back
// as (KB 310516 for the format), damaged files, and changes by several processes at once.
// The machine folder is this layer's own, so these cases do not run on Windows.
// @posix-only-file: the machine's hive file: its text, damaged files, changes of several
//     processes to it
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/win32.h"
#include "tests/platform/advapi32/registry_support.h"
#include "tests/support/temp_machine.h"

namespace {

using namespace regtest;

std::string hive_path() { return platform::Machine::current().registry_hive(); }

void write_hive(const std::string& bytes) {
  std::ofstream out(hive_path(), std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string read_hive() {
  std::ifstream in(hive_path(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A version 5 file: UTF-8 source text as UTF-16LE after the byte order mark.
std::string v5_file(const std::string& body) {
  std::u16string wide = platform::utf8_to_utf16("Windows Registry Editor Version 5.00\r\n\r\n" + body);
  return "\xFF\xFE" + std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
}

std::string regedit4_file(const std::string& body) { return "REGEDIT4\r\n\r\n" + body; }

// Lines both formats read the same way. Korean text is added per format (CP949 or UTF-16).
const char kCommonBody[] =
    "; a comment line\r\n"
    "\"BeforeAnyKey\"=\"ignored\"\r\n"
    "[HKEY_CURRENT_USER\\Software\\Test]\r\n"
    "\"Text\"=\"hello\"\r\n"
    "\"Escaped\"=\"C:\\\\dir\\\\ \\\"q\\\"\"\r\n"
    "  ; an indented comment\r\n"
    "\"Number\"=dword:0001003f\r\n"
    "\"Short\"=dword:1f\r\n"
    "\"Blob\"=hex:00,01,fe,FF\r\n"
    "\"Empty\"=hex:\r\n"
    "\"Quad\"=hex(b):88,77,66,55,44,33,22,11\r\n"
    "\"Other\"=hex(5):01,02\r\n"
    "\"Wrapped\"=hex:01,02,\\\r\n"
    "  03,04,\\\r\n"
    "  05\r\n"
    "@=\"default\"\r\n"
    "\"Later\"=\"first\"\r\n"
    "\"later\"=\"second\"\r\n"
    "\"Gone\"=\"x\"\r\n"
    "\"Gone\"=-\r\n"
    "[HKEY_CURRENT_USER\\Software\\Test\\Sub]\r\n"
    "\"InSub\"=dword:00000001\r\n"
    "[-HKEY_CURRENT_USER\\Software\\Test\\Sub]\r\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Test]\r\n"
    "\"Foreign\"=\"not ours\"\r\n"
    "[HKEY_CURRENT_USER\\Software\\Test]\r\n"
    "\"Again\"=\"second block of the same key\"\r\n";

TEST(Registry, ReadsTheEntriesOfBothFileFormats) {
  struct Format {
    const char* name;
    std::string file;
  } formats[] = {
      {"REGEDIT4", regedit4_file(std::string(kCommonBody) +
                                 "\"Korean\"=\"\xC5\xBB\xBA\xA4\xBD\xBA\"\r\n"
                                 // ANSI bytes in a REGEDIT4 file.
                                 "\"Path\"=hex(2):25,54,45,4d,50,25,00\r\n"
                                 "\"Multi\"=hex(7):61,00,62,63,00,00\r\n")},
      {"version 5", v5_file(std::string(kCommonBody) +
                            "\"Korean\"=\"\xED\x83\x88\xEB\xB2\xA1\xEC\x8A\xA4\"\r\n"
                            // UTF-16LE bytes in a version 5 file.
                            "\"Path\"=hex(2):25,00,54,00,45,00,4d,00,50,00,25,00,00,00\r\n"
                            "\"Multi\"=hex(7):61,00,00,00,62,00,63,00,00,00,00,00\r\n")},
  };
  struct Expected {
    const char* name;
    DWORD type;
    std::string data;
  } expected[] = {
      {"Text", REG_SZ, std::string("hello", 6)},  // the size includes the stored NUL
      {"Escaped", REG_SZ, std::string("C:\\dir\\ \"q\"", 12)},
      {"Number", REG_DWORD, bytes({0x3f, 0x00, 0x01, 0x00})},
      {"Short", REG_DWORD, bytes({0x1f, 0, 0, 0})},
      {"Blob", REG_BINARY, bytes({0x00, 0x01, 0xfe, 0xff})},
      {"Empty", REG_BINARY, ""},
      {"Quad", REG_QWORD, bytes({0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11})},
      {"Other", 5, bytes({1, 2})},
      {"Wrapped", REG_BINARY, bytes({1, 2, 3, 4, 5})},
      {"", REG_SZ, std::string("default", 8)},
      {"Later", REG_SZ, std::string("second", 7)},  // entries apply in file order
      {"Again", REG_SZ, std::string("second block of the same key", 29)},
      {"Korean", REG_SZ, std::string("\xC5\xBB\xBA\xA4\xBD\xBA", 7)},  // the A call answers in CP949
      {"Path", REG_EXPAND_SZ, std::string("%TEMP%", 7)},
      {"Multi", REG_MULTI_SZ, std::string("a\0bc\0\0", 6)},
  };
  for (const auto& format : formats) {
    SCOPED_TRACE(format.name);
    txtest::TempMachine machine;
    write_hive(format.file);
    for (const auto& e : expected) expect_value(kKey, e.name, e.type, e.data);
    for (const char* name : {"Gone", "Foreign", "BeforeAnyKey"}) expect_missing(kKey, name);
    expect_missing("Software\\Test\\Sub", "InSub");
    HKEY key = nullptr;
    EXPECT_EQ(CALL(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Test\\Sub", 0, KEY_READ, &key)), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(CALL(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Test", 0, KEY_READ, &key)), ERROR_FILE_NOT_FOUND);
  }
}


// A damaged hive never stops the program: what cannot be read is missing. Pins this layer's
// choices: a broken key line drops the entries below it (they belong to no known key), and a
// hex list whose continuation is missing is dropped while the next line still counts.
TEST(Registry, DamagedFilesLoseOnlyWhatIsDamaged) {
  const std::string key_line = "[HKEY_CURRENT_USER\\Software\\Test]\r\n";
  struct Case {
    const char* what;
    std::string file;
    std::vector<const char*> present;
    std::vector<const char*> missing;
  } cases[] = {
      {"empty file", "", {}, {"a"}},
      {"binary garbage", bytes({0x00, 0xff, 0x13, 0x5b, 0x0a, 0x22, 0x61, 0x22, 0x3d, 0x00, 0x80}), {}, {"a"}},
      {"no header", key_line + "\"a\"=\"x\"\r\n", {}, {"a"}},
      {"header only", "REGEDIT4", {}, {"a"}},
      {"cut in a string", regedit4_file(key_line + "\"ok\"=\"x\"\r\n\"a\"=\"cu"), {"ok"}, {"a"}},
      {"cut in a continuation", regedit4_file(key_line + "\"ok\"=dword:1\r\n\"a\"=hex:01,02,\\"), {"ok"}, {"a"}},
      {"continuation broken by an entry", regedit4_file(key_line + "\"a\"=hex:01,\\\r\n\"ok\"=dword:1\r\n"),
       {"ok"}, {"a"}},
      {"garbage lines",
       regedit4_file(key_line +
                     "this is not an entry\r\n\"a\"\r\n\"a\"=dword:123456789\r\n\"a\"=hex:1,zz\r\n"
                     "\"a\"=hex(zz):00\r\n\"a\"=\"unterminated\r\n\"a\"=unknown:00\r\n\"a\"=\"x\" trailing\r\n"
                     "=\"no name\"\r\n\x01\x02\r\n\"ok\"=\"x\"\r\n"),
       {"ok"},
       {"a"}},
      {"broken key line", regedit4_file(key_line + "\"ok\"=\"x\"\r\n[HKEY_CURRENT_USER\\Software\\Test\r\n\"a\"=\"x\"\r\n"),
       {"ok"}, {"a"}},
      {"odd UTF-16 length", v5_file(key_line + "\"ok\"=\"x\"\r\n\"a\"=\"y\"").substr(0, v5_file(key_line).size() + 19),
       {"ok"}, {"a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    txtest::TempMachine machine;
    write_hive(c.file);
    for (const char* name : c.present) EXPECT_EQ(query(kKey, name).status, ERROR_SUCCESS) << name;
    for (const char* name : c.missing) EXPECT_EQ(query(kKey, name).status, ERROR_FILE_NOT_FOUND) << name;
  }
}

TEST(Registry, WrittenValuesAreKeptAsRegedit4Text) {
  txtest::TempMachine machine;
  set_value("Software\\Test\\Deep", "Text", REG_SZ, std::string("a\\b \"q\" =;[x]", 14));
  set_value("Software\\Test\\Deep", "Korean", REG_SZ, std::string("\xC5\xBB\xBA\xA4\xBD\xBA", 7));
  set_value("Software\\Test\\Deep", "Dword", REG_DWORD, bytes({0x2a, 0, 0, 0}));
  set_value("Software\\Test\\Deep", "Quad", REG_QWORD, bytes({1, 2, 3, 4, 5, 6, 7, 8}));
  std::string file = read_hive();
  EXPECT_TRUE(file.starts_with("REGEDIT4\r\n\r\n")) << "a new hive is REGEDIT4";
  EXPECT_NE(file.find("[HKEY_CURRENT_USER\\Software\\Test\\Deep]\r\n"), std::string::npos);
  EXPECT_NE(file.find("\"Text\"=\"a\\\\b \\\"q\\\" =;[x]\"\r\n"), std::string::npos);
  EXPECT_NE(file.find("\"Dword\"=dword:0000002a\r\n"), std::string::npos);
  EXPECT_NE(file.find("\"Quad\"=hex(b):01,02,03,04,05,06,07,08\r\n"), std::string::npos);
  EXPECT_NE(file.find("\"Korean\"=\"\xC5\xBB\xBA\xA4\xBD\xBA\"\r\n"), std::string::npos) << "ANSI text";
}

// Pins this layer's choice for the roots it does not hold: nothing to read, nothing writable.
TEST(Registry, RootsThisMachineDoesNotHoldAreEmptyAndReadOnly) {
  txtest::TempMachine machine;
  const BYTE one[4] = {1, 0, 0, 0};
  EXPECT_EQ(CALL(RegSetValueExA(HKEY_LOCAL_MACHINE, "N", 0, REG_DWORD, one, 4)), ERROR_ACCESS_DENIED);
  EXPECT_EQ(query(HKEY_LOCAL_MACHINE, "N").status, ERROR_FILE_NOT_FOUND);
}

TEST(Registry, Version5HivesStayVersion5AndKeepTheirText) {
  txtest::TempMachine machine;
  // U+0E01 has no CP949 form: a rewrite in the ANSI code page would lose it.
  write_hive(v5_file("[HKEY_CURRENT_USER\\Software\\Test]\r\n\"Thai\"=\"\xE0\xB8\x81\"\r\n"));
  HKEY key = nullptr;
  ASSERT_EQ(CALL(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_ALL_ACCESS, &key)), ERROR_SUCCESS);
  const BYTE text[] = "\xC5\xBB";
  ASSERT_EQ(CALL(RegSetValueExA(key, "Korean", 0, REG_SZ, text, sizeof text)), ERROR_SUCCESS);
  RegCloseKey(key);
  std::string file = read_hive();
  EXPECT_EQ(file.substr(0, 2), "\xFF\xFE");
  EXPECT_EQ(file, v5_file("[HKEY_CURRENT_USER\\Software]\r\n\r\n"
                          "[HKEY_CURRENT_USER\\Software\\Test]\r\n"
                          "\"Thai\"=\"\xE0\xB8\x81\"\r\n"
                          "\"Korean\"=\"\xED\x83\x88\"\r\n\r\n"));
  expect_value(kKey, "Korean", REG_SZ, std::string("\xC5\xBB", 3));
}

TEST(Registry, RewritingKeepsTheFirstSpellingAndOrder) {
  txtest::TempMachine machine;
  write_hive(regedit4_file("; dropped by a rewrite\r\n[HKEY_CURRENT_USER\\Software\\Test]\r\n"
                           "\"Mixed\"=\"1\"\r\n\"Other\"=hex:01\r\n"));
  HKEY key = nullptr;
  ASSERT_EQ(CALL(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\TEST", 0, KEY_ALL_ACCESS, &key)), ERROR_SUCCESS);
  ASSERT_EQ(CALL(RegSetValueExA(key, "MIXED", 0, REG_SZ, reinterpret_cast<const BYTE*>("2"), 2)), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(read_hive(), regedit4_file("[HKEY_CURRENT_USER\\Software]\r\n\r\n"
                                       "[HKEY_CURRENT_USER\\Software\\Test]\r\n"
                                       "\"Mixed\"=\"2\"\r\n\"Other\"=hex:01\r\n\r\n"));
}

// The hive file is read by every query: a file rewritten by another program while a key is
// open is what the key reads next, and a key removed from it is marked deleted.
TEST(Registry, AnOpenedKeyReadsTheHiveFileAsItIsNow) {
  txtest::TempMachine machine;
  write_hive(regedit4_file("[HKEY_CURRENT_USER\\Software\\Test]\r\n\"N\"=dword:00000001\r\n"));
  HKEY early = nullptr;
  ASSERT_EQ(CALL(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &early)), ERROR_SUCCESS);
  write_hive(regedit4_file("[HKEY_CURRENT_USER\\Software\\Test]\r\n\"N\"=dword:00000002\r\n"));
  EXPECT_EQ(query(early, "N").data, bytes({2, 0, 0, 0}));
  write_hive(regedit4_file("[HKEY_CURRENT_USER\\Software\\Other]\r\n\"N\"=dword:00000003\r\n"));
  EXPECT_EQ(query(early, "N").status, ERROR_KEY_DELETED);
  RegCloseKey(early);
}

// Every use of a handle whose key was removed while it was open fails with ERROR_KEY_DELETED
// ("Illegal operation attempted on a registry key that has been marked for deletion"), and
// none brings the key back or touches the rest of the hive.
TEST(Registry, ChangesThroughAKeyRemovedMeanwhileFailAndChangeNothing) {
  txtest::TempMachine machine;
  const std::string before = regedit4_file("[HKEY_CURRENT_USER\\Software\\Test]\r\n\"N\"=dword:00000001\r\n");
  const std::string after = regedit4_file("[HKEY_CURRENT_USER\\Software\\Other]\r\n\"N\"=dword:00000003\r\n");
  static constexpr BYTE data[] = {2, 0, 0, 0};
  struct Use {
    const char* name;
    LSTATUS (*call)(HKEY);
  } uses[] = {
      {"RegSetValueExA", [](HKEY key) { return RegSetValueExA(key, "N", 0, REG_DWORD, data, sizeof data); }},
      {"RegDeleteValueA", [](HKEY key) { return RegDeleteValueA(key, "N"); }},
      {"RegOpenKeyExA", [](HKEY key) {
         HKEY sub = nullptr;
         return RegOpenKeyExA(key, nullptr, 0, KEY_READ, &sub);
       }},
      {"RegCreateKeyExA", [](HKEY key) {
         HKEY sub = nullptr;
         return RegCreateKeyExA(key, "Sub", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ, nullptr, &sub, nullptr);
       }},
  };
  for (const Use& use : uses) {
    write_hive(before);
    HKEY early = nullptr;
    ASSERT_EQ(CALL(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_ALL_ACCESS, &early)), ERROR_SUCCESS);
    write_hive(after);
    EXPECT_EQ(CALL(use.call(early)), ERROR_KEY_DELETED) << use.name;
    EXPECT_EQ(read_hive(), after) << use.name;
    RegCloseKey(early);
  }
}

// A hive file that exists but cannot be read is an I/O failure, never an empty hive: an open
// key is not taken for deleted, and a missing key is not reported as absent.
TEST(Registry, UnreadableHiveIsAnIoFailure) {
  txtest::TempMachine machine;
  write_hive(regedit4_file("[HKEY_CURRENT_USER\\Software\\Test]\r\n\"N\"=dword:00000001\r\n"));
  HKEY early = nullptr;
  ASSERT_EQ(CALL(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &early)), ERROR_SUCCESS);
  // A folder in the file's place: it opens, but every read of it fails, even for root.
  ASSERT_EQ(::unlink(hive_path().c_str()), 0);
  ASSERT_EQ(::mkdir(hive_path().c_str(), 0700), 0);
  EXPECT_EQ(query(early, "N").status, ERROR_REGISTRY_IO_FAILED);
  EXPECT_EQ(query(kKey, "N").status, ERROR_REGISTRY_IO_FAILED);
  RegCloseKey(early);
  ::rmdir(hive_path().c_str());
}

// Runs `body` in a child process; its exit status.
template <class Body>
pid_t in_child(Body body) {
  pid_t pid = ::fork();
  if (pid == 0) _exit(body() ? 0 : 1);
  return pid;
}

int wait_child(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool set_numbered_values(const char* prefix, int count) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr)) return false;
  for (int i = 0; i < count; ++i) {
    std::string name = prefix + std::to_string(i);
    DWORD n = static_cast<DWORD>(i);
    if (RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&n), 4)) return false;
  }
  return RegCloseKey(key) == ERROR_SUCCESS;
}

TEST(Registry, OtherProcessesSeeChangesAndNoneIsLost) {
  txtest::TempMachine machine;
  ASSERT_EQ(wait_child(in_child([] { return set_numbered_values("first", 1); })), 0);
  expect_value(kKey, "first0", REG_DWORD, bytes({0, 0, 0, 0}));

  // Two writers at once: every change is made on the hive as the other left it.
  constexpr int kEach = 40;
  pid_t a = in_child([] { return set_numbered_values("a", kEach); });
  pid_t b = in_child([] { return set_numbered_values("b", kEach); });
  EXPECT_EQ(wait_child(a), 0);
  EXPECT_EQ(wait_child(b), 0);
  for (int i = 0; i < kEach; ++i) {
    // Chars, not one-letter literals, before the temporaries: GCC 12 at -O3 reports a false
    // -Wrestrict inside that operator+ (GCC bug 105329).
    EXPECT_EQ(query(kKey, ('a' + std::to_string(i)).c_str()).status, ERROR_SUCCESS) << i;
    EXPECT_EQ(query(kKey, ('b' + std::to_string(i)).c_str()).status, ERROR_SUCCESS) << i;
  }
}

}  // namespace
