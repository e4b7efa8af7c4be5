// Conformance: the registry functions, as a program sees them through its handles.
// Expected values come from learn.microsoft.com (RegOpenKeyExA, RegQueryValueExA,
// RegSetValueExA, RegCreateKeyExA, RegDeleteValueA, "Accessing an Alternate Registry View").
// The cases set their values through the calls themselves; how the machine keeps its hive
// on disk is registry_hive_test.cpp's.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "tests/platform/advapi32/registry_support.h"
#include "tests/support/temp_machine.h"

namespace {

using namespace regtest;

TEST(Registry, KeyAndValueNamesIgnoreLetterCase) {
  txtest::TempMachine machine;
  set_value(kKey, "Text", REG_SZ, std::string("hello", 6));
  expect_value("SOFTWARE\\test", "TEXT", REG_SZ, std::string("hello", 6));
  // An opened key opens its subkeys.
  HKEY software = nullptr;
  HKEY test = nullptr;
  ASSERT_EQ(CALL(RegOpenKeyExA(HKEY_CURRENT_USER, "software", 0, KEY_READ, &software)), ERROR_SUCCESS);
  ASSERT_EQ(CALL(RegOpenKeyExA(software, "Test", 0, KEY_READ, &test)), ERROR_SUCCESS);
  EXPECT_EQ(query(test, "text").status, ERROR_SUCCESS);
  RegCloseKey(test);
  RegCloseKey(software);
}

TEST(Registry, QueryBufferSizesFollowTheSizeProtocol) {
  txtest::TempMachine machine;
  set_value(kKey, "Text", REG_SZ, std::string("hello", 6));
  set_value(kKey, "N", REG_DWORD, bytes({7, 0, 0, 0}));
  HKEY key = nullptr;
  ASSERT_EQ(CALL(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key)), ERROR_SUCCESS);
  struct Case {
    const char* name;
    DWORD buffer_size;  // offered in *lpcbData; 0xFFFFFFFF: lpData NULL
    LSTATUS status;
    DWORD size_after;
  } cases[] = {
      {"Text", 0xFFFFFFFF, ERROR_SUCCESS, 6},  // lpData NULL: success and the size
      {"Text", 6, ERROR_SUCCESS, 6},           // exact fit, NUL included
      {"Text", 5, ERROR_MORE_DATA, 6},         // one short
      {"Text", 0, ERROR_MORE_DATA, 6},
      {"Text", 100, ERROR_SUCCESS, 6},  // the size stored, not the size offered
      {"Text", 4, ERROR_MORE_DATA, 6},  // a DWORD read of a longer value fails
      {"N", 4, ERROR_SUCCESS, 4},
      {"N", 3, ERROR_MORE_DATA, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.buffer_size));
    BYTE buffer[128];
    std::memset(buffer, 0xCC, sizeof buffer);
    bool null_data = c.buffer_size == 0xFFFFFFFF;
    DWORD size = null_data ? 0 : c.buffer_size;
    DWORD type = 0x77;
    EXPECT_EQ(CALL(RegQueryValueExA(key, c.name, nullptr, &type, null_data ? nullptr : buffer, &size)), c.status);
    EXPECT_EQ(size, c.size_after);
    EXPECT_EQ(type, std::string(c.name) == "Text" ? REG_SZ : REG_DWORD);
    if (c.status == ERROR_SUCCESS && !null_data) {
      EXPECT_EQ(std::memcmp(buffer, std::string(c.name) == "Text" ? "hello" : "\x07\0\0\0", size), 0);
      EXPECT_EQ(buffer[size], 0xCC) << "wrote past the stored data";
    }
    if (c.status == ERROR_MORE_DATA) {
      EXPECT_EQ(buffer[0], 0xCC) << "a failed query filled the buffer";
    }
  }
  // Neither type nor size: an existence check. A missing value is 2; lpReserved must be NULL;
  // lpcbData may be NULL only when lpData is.
  EXPECT_EQ(CALL(RegQueryValueExA(key, "Text", nullptr, nullptr, nullptr, nullptr)), ERROR_SUCCESS);
  EXPECT_EQ(CALL(RegQueryValueExA(key, "Missing", nullptr, nullptr, nullptr, nullptr)), ERROR_FILE_NOT_FOUND);
  DWORD reserved = 0;
  DWORD size = 8;
  BYTE buffer[8];
  EXPECT_EQ(CALL(RegQueryValueExA(key, "Text", &reserved, nullptr, buffer, &size)), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(CALL(RegQueryValueExA(key, "Text", nullptr, nullptr, buffer, nullptr)), ERROR_INVALID_PARAMETER);
  RegCloseKey(key);
}

TEST(Registry, DefaultValueIsNamedByNullOrEmptyName) {
  txtest::TempMachine machine;
  set_value(kKey, nullptr, REG_SZ, std::string("dflt", 5));
  expect_value(kKey, nullptr, REG_SZ, std::string("dflt", 5));
  expect_value(kKey, "", REG_SZ, std::string("dflt", 5));
}

TEST(Registry, LongStringsAreReadWhole) {
  txtest::TempMachine machine;
  std::string text(1499, 'x');
  text[0] = 'a';
  text[1498] = 'z';
  set_value(kKey, "Long", REG_SZ, text + '\0');
  expect_value(kKey, "Long", REG_SZ, text + '\0');
  HKEY key = nullptr;
  ASSERT_EQ(CALL(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key)), ERROR_SUCCESS);
  std::vector<BYTE> buffer(1500);
  DWORD size = 1499;
  EXPECT_EQ(CALL(RegQueryValueExA(key, "Long", nullptr, nullptr, buffer.data(), &size)), ERROR_MORE_DATA);
  EXPECT_EQ(size, 1500u);
  EXPECT_EQ(CALL(RegQueryValueExA(key, "Long", nullptr, nullptr, buffer.data(), &size)), ERROR_SUCCESS);
  EXPECT_EQ(buffer[1499], 0);
  RegCloseKey(key);
}

TEST(Registry, ViewFlagsAloneAreAcceptedAndTogetherRefused) {
  txtest::TempMachine machine;
  set_value(kKey, "N", REG_DWORD, bytes({5, 0, 0, 0}));
  // HKCU\Software is shared between the views: both see the same value.
  struct Case {
    REGSAM access;
    LSTATUS status;
  } cases[] = {
      {KEY_READ, ERROR_SUCCESS},
      {KEY_READ | KEY_WOW64_64KEY, ERROR_SUCCESS},
      {KEY_READ | KEY_WOW64_32KEY, ERROR_SUCCESS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.access);
    Read r = query(kKey, "N", c.access);
    EXPECT_EQ(r.status, c.status);
    if (c.status == ERROR_SUCCESS) {
      EXPECT_EQ(r.data, bytes({5, 0, 0, 0}));
    }
    HKEY key = nullptr;
    EXPECT_EQ(CALL(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\New", 0, nullptr, REG_OPTION_NON_VOLATILE, c.access,
                                   nullptr, &key, nullptr)),
              c.status);
    if (key) RegCloseKey(key);
  }
}

// "If both flags are specified, the function fails with ERROR_INVALID_PARAMETER"
// (learn.microsoft.com, "Accessing an Alternate Registry View").
// @wine-divergence
//   windows: KEY_WOW64_64KEY and KEY_WOW64_32KEY together fail with ERROR_INVALID_PARAMETER
//   source: learn.microsoft.com/windows/win32/winprog64/accessing-an-alternate-registry-view
//   wine: RegOpenKeyExA and RegCreateKeyExA accept both and succeed
TEST(Registry, BothViewFlagsTogetherAreRefused) {
  txtest::TempMachine machine;
  set_value(kKey, "N", REG_DWORD, bytes({5, 0, 0, 0}));
  const REGSAM both = KEY_READ | KEY_WOW64_64KEY | KEY_WOW64_32KEY;
  EXPECT_EQ(query(kKey, "N", both).status, ERROR_INVALID_PARAMETER);
  HKEY key = nullptr;
  EXPECT_EQ(CALL(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\New", 0, nullptr, REG_OPTION_NON_VOLATILE, both,
                                 nullptr, &key, nullptr)),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(key, nullptr);
}

TEST(Registry, BadHandlesAreRefused) {
  txtest::TempMachine machine;
  HKEY stale = nullptr;
  ASSERT_EQ(CALL(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &stale, nullptr)),
            ERROR_SUCCESS);
  ASSERT_EQ(CALL(RegCloseKey(stale)), ERROR_SUCCESS);
  HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
  ASSERT_NE(mutex, nullptr);
  HKEY handles[] = {nullptr, stale, reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x12345678)),
                    reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000042)), reinterpret_cast<HKEY>(mutex)};
  for (HKEY handle : handles) {
    SCOPED_TRACE(reinterpret_cast<ULONG_PTR>(handle));
    HKEY out = nullptr;
    DWORD size = 0;
    const BYTE one[4] = {1, 0, 0, 0};
    EXPECT_EQ(CALL(RegOpenKeyExA(handle, "x", 0, KEY_READ, &out)), ERROR_INVALID_HANDLE);
    EXPECT_EQ(CALL(RegCreateKeyExA(handle, "x", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &out, nullptr)),
              ERROR_INVALID_HANDLE);
    EXPECT_EQ(CALL(RegQueryValueExA(handle, "x", nullptr, nullptr, nullptr, &size)), ERROR_INVALID_HANDLE);
    EXPECT_EQ(CALL(RegSetValueExA(handle, "x", 0, REG_DWORD, one, 4)), ERROR_INVALID_HANDLE);
    EXPECT_EQ(CALL(RegDeleteValueA(handle, "x")), ERROR_INVALID_HANDLE);
  }
  EXPECT_TRUE(CloseHandle(mutex));
}

// What RegCloseKey does with a handle that names no open key is not documented (Windows
// closes any kernel handle it is given). This layer refuses it and leaves other handles alone.
// @posix-only: undocumented; this layer refuses a handle that names no open key
TEST(Registry, RegCloseKeyRefusesWhatIsNoOpenKey) {
  txtest::TempMachine machine;
  HKEY stale = nullptr;
  ASSERT_EQ(CALL(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &stale, nullptr)),
            ERROR_SUCCESS);
  ASSERT_EQ(CALL(RegCloseKey(stale)), ERROR_SUCCESS);
  HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
  ASSERT_NE(mutex, nullptr);
  HKEY handles[] = {stale, reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x12345678)),
                    reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000042)), reinterpret_cast<HKEY>(mutex)};
  for (HKEY handle : handles) {
    SCOPED_TRACE(reinterpret_cast<ULONG_PTR>(handle));
    EXPECT_EQ(CALL(RegCloseKey(handle)), ERROR_INVALID_HANDLE);
  }
  EXPECT_TRUE(CloseHandle(mutex)) << "RegCloseKey closed a kernel handle";
}

TEST(Registry, AccessRightsOfTheHandleAreHonoured) {
  txtest::TempMachine machine;
  set_value(kKey, "N", REG_DWORD, bytes({5, 0, 0, 0}));
  const BYTE one[4] = {1, 0, 0, 0};
  HKEY reader = nullptr;
  HKEY writer = nullptr;
  ASSERT_EQ(CALL(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &reader)), ERROR_SUCCESS);
  ASSERT_EQ(CALL(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_SET_VALUE, &writer)), ERROR_SUCCESS);
  EXPECT_EQ(CALL(RegSetValueExA(reader, "N", 0, REG_DWORD, one, 4)), ERROR_ACCESS_DENIED);
  EXPECT_EQ(CALL(RegDeleteValueA(reader, "N")), ERROR_ACCESS_DENIED);
  EXPECT_EQ(query(writer, "N").status, ERROR_ACCESS_DENIED);
  EXPECT_EQ(CALL(RegSetValueExA(writer, "N", 0, REG_DWORD, one, 4)), ERROR_SUCCESS);
  RegCloseKey(reader);
  RegCloseKey(writer);
}

TEST(Registry, WrittenValuesReadBackAfterReopening) {
  txtest::TempMachine machine;
  HKEY key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(CALL(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Test\\Deep", 0, nullptr, REG_OPTION_NON_VOLATILE,
                                 KEY_ALL_ACCESS, nullptr, &key, &disposition)),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  struct Case {
    const char* name;
    DWORD type;
    std::string data;
  } cases[] = {
      {"Text", REG_SZ, std::string("a\\b \"q\" =;[x]", 14)},
      {"Korean", REG_SZ, std::string("\xC5\xBB\xBA\xA4\xBD\xBA", 7)},
      {"Lines", REG_SZ, std::string("one\r\ntwo", 9)},
      {"Expand", REG_EXPAND_SZ, std::string("%TEMP%\\x", 9)},
      {"Multi", REG_MULTI_SZ, std::string("a\0\xC5\xBB\0\0", 6)},
      {"Dword", REG_DWORD, bytes({0x2a, 0, 0, 0})},
      {"Quad", REG_QWORD, bytes({1, 2, 3, 4, 5, 6, 7, 8})},
      {"Binary", REG_BINARY, std::string(200, '\x5a')},
      {"Empty", REG_BINARY, ""},
      {"Odd type", 0x1234, bytes({9, 8})},
      {"", REG_SZ, std::string("default", 8)},
      {"Long", REG_SZ, std::string(1499, 'y') + '\0'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CALL(RegSetValueExA(key, c.name, 0, c.type, reinterpret_cast<const BYTE*>(c.data.data()),
                                  static_cast<DWORD>(c.data.size()))),
              ERROR_SUCCESS)
        << c.name;
  }
  // The handle sees its own changes.
  EXPECT_EQ(query(key, "Dword").data, bytes({0x2a, 0, 0, 0}));
  RegCloseKey(key);

  for (const auto& c : cases) expect_value("software\\test\\deep", c.name, c.type, c.data);
  ASSERT_EQ(CALL(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Test\\Deep", 0, nullptr, 0, KEY_READ, nullptr, &key,
                                 &disposition)),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  RegCloseKey(key);
}

// String data is stored as given, without a NUL added: "the string may not have been stored
// with the proper terminating null characters" (learn.microsoft.com, RegQueryValueExA), so
// the query answers the stored bytes.
// @wine-divergence
//   windows: REG_SZ data is answered as stored: it may lack its terminating NUL
//   source: learn.microsoft.com/windows/win32/api/winreg/nf-winreg-regqueryvalueexa (Remarks)
//   wine: RegQueryValueExA adds a NUL to "abc" stored without one and answers 4 bytes
TEST(Registry, StringsStoredWithoutTheirNulAreReadWithout) {
  txtest::TempMachine machine;
  set_value(kKey, "Unterminated", REG_SZ, "abc");
  expect_value(kKey, "Unterminated", REG_SZ, "abc");
}

TEST(Registry, DeletedValuesAreGone) {
  txtest::TempMachine machine;
  set_value(kKey, "A", REG_SZ, std::string("x", 2));
  set_value(kKey, "B", REG_SZ, std::string("y", 2));
  HKEY key = nullptr;
  ASSERT_EQ(CALL(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_ALL_ACCESS, &key)), ERROR_SUCCESS);
  EXPECT_EQ(CALL(RegDeleteValueA(key, "a")), ERROR_SUCCESS);
  EXPECT_EQ(query(key, "A").status, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(CALL(RegDeleteValueA(key, "A")), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
  expect_missing(kKey, "A");
  expect_value(kKey, "B", REG_SZ, std::string("y", 2));
}

// A key handle is no snapshot: a value changed through another handle after the key was
// opened is read as it is now (learn.microsoft.com, RegQueryValueExA: "Retrieves the type and
// data for the specified value name associated with an open registry key").
TEST(Registry, AnOpenedKeyReadsTheValuesAsTheyAreNow) {
  txtest::TempMachine machine;
  set_value(kKey, "N", REG_DWORD, bytes({1, 0, 0, 0}));
  HKEY early = nullptr;
  ASSERT_EQ(CALL(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &early)), ERROR_SUCCESS);
  set_value(kKey, "N", REG_DWORD, bytes({2, 0, 0, 0}));
  set_value(kKey, "Added", REG_DWORD, bytes({3, 0, 0, 0}));
  EXPECT_EQ(query(early, "N").data, bytes({2, 0, 0, 0}));
  EXPECT_EQ(query(early, "Added").data, bytes({3, 0, 0, 0}));
  HKEY writer = nullptr;
  ASSERT_EQ(CALL(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_SET_VALUE, &writer)), ERROR_SUCCESS);
  EXPECT_EQ(CALL(RegDeleteValueA(writer, "Added")), ERROR_SUCCESS);
  EXPECT_EQ(query(early, "Added").status, ERROR_FILE_NOT_FOUND);
  RegCloseKey(writer);
  RegCloseKey(early);
}

}  // namespace
