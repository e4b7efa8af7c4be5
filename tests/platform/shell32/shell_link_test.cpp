// Conformance: COM initialisation and objects, the shell link and Internet shortcut writers,
// and the shell's special folders.
//
// Expected values: learn.microsoft.com, CoInitializeEx, CoCreateInstance, IUnknown::Release,
// IShellLinkA, IPersistFile::Save, SHGetSpecialFolderPathA; [MS-SHLLINK] 2.1
// (ShellLinkHeader), 2.1.1 (LinkFlags), 2.3 (LinkInfo), 2.4 (StringData), 2.5 (ExtraData).
// Links are read back with lnkinfo (liblnk-utils), the .url files with Python's configparser,
// both run as the host's programs (shell_link_host.py, tests/support/host_tools.h).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "tests/support/host_tools.h"
#include "tests/support/process.h"
#include "tests/support/temp_machine.h"
#include "tests/support/wide.h"

namespace {

using WideString = std::basic_string<WCHAR>;

const char kTarget[] = "C:\\talvex\\bin\\Tool.exe";
// A link name outside ASCII, as the Windows side and the host name it.
const WCHAR kKoreanLink[] = TX_WIDE("원격지원.lnk");
const char kKoreanLinkOnHost[] = "원격지원.lnk";

// The paths of these cases are ASCII but for kKoreanLink.
WideString wide(const std::string& ascii) { return WideString(ascii.begin(), ascii.end()); }

std::string special_folder(int csidl) {
  char buffer[MAX_PATH] = {};
  return SHGetSpecialFolderPathA(nullptr, buffer, csidl, FALSE) ? buffer : "";
}

class ShellLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_.write_file(kTarget, std::string(1234, 'x'));
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
  }
  void TearDown() override { CoUninitialize(); }

  std::string desktop() const { return special_folder(CSIDL_PROFILE) + "\\Desktop"; }

  // What shell_link_host.py answers for `host_path` (`kind` lnk, url or deny-writes).
  std::string host_side(const char* kind, const std::string& host_path) const {
    std::vector<std::string> command = txtest::python_tool("tests/platform/shell32/shell_link_host.py");
    command.push_back(kind);
    command.push_back(host_path);
    command.push_back(machine_.host_tool_path("C:\\answer.txt"));
    txtest::ProcessResult started = txtest::run_process(command);
    EXPECT_EQ(started.exit_code, 0) << started.output;
    std::string answer = txtest::host_tool_answer(machine_, "C:\\answer.txt");
    DeleteFileA("C:\\answer.txt");
    return answer;
  }

  HRESULT save_link(const std::string& path, int show = SW_SHOW, const char* icon = nullptr, int index = -1) {
    return save_link(wide(path), show, icon, index);
  }
  // A shell link to kTarget as the shortcut writer makes one, saved to `path`.
  HRESULT save_link(const WideString& path, int show = SW_SHOW, const char* icon = nullptr, int index = -1) {
    IShellLinkA* link = nullptr;
    HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                      reinterpret_cast<void**>(&link));
    EXPECT_EQ(result, S_OK);
    if (FAILED(result)) return result;
    IPersistFile* file = nullptr;
    EXPECT_EQ(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
    link->SetPath(kTarget);
    if (icon) link->SetIconLocation(icon, index);
    link->SetWorkingDirectory((desktop() + "\\").c_str());
    link->SetShowCmd(show);
    result = file->Save(path.c_str(), TRUE);
    EXPECT_EQ(file->Release(), 1u);
    EXPECT_EQ(link->Release(), 0u);
    return result;
  }

  txtest::TempMachine machine_;
};

// 0 past the end: the offsets come from the file under test.
DWORD dword_at(const std::string& bytes, std::size_t at) {
  DWORD value = 0;
  if (at <= bytes.size() && bytes.size() - at >= sizeof value) std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

// lnkinfo, an independent reader of the format, finds what the shell resolves: the local
// path of the target, the working directory and the icon location. Debian's lnkinfo 20181227
// prints the file size in place of the show window and hot key values, so those two are
// checked in the header bytes instead (ShowCommandOnDisk, HeaderBytes).
TEST_F(ShellLinkTest, LinkReadsBackWithLnkinfo) {
  ASSERT_EQ(save_link(wide(desktop() + "\\") + kKoreanLink, SW_SHOW, "C:\\talvex\\bin\\favicon.ico", 0), S_OK);
  const std::string info = host_side("lnk", machine_.host_tool_path(desktop()));
  EXPECT_EQ(info.rfind(std::string("name=") + kKoreanLinkOnHost + "\n", 0), 0u) << info;
  EXPECT_NE(info.find("Local path\t\t\t: C:\\talvex\\bin\\Tool.exe"), std::string::npos) << info;
  EXPECT_NE(info.find("Working directory\t\t: " + desktop() + "\\\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Icon location\t\t\t: C:\\talvex\\bin\\favicon.ico"), std::string::npos) << info;
  EXPECT_NE(info.find("Drive type\t\t\t: Fixed"), std::string::npos) << info;
}

// The header describes the target as it was when the link was made: its attributes, write
// time and size (ShellLinkHeader: FileAttributes, WriteTime, FileSize "of the link target").
// @wine-divergence
//   windows: the link's header holds the target's attributes, write time and size
//   source: [MS-SHLLINK] 2.1 ShellLinkHeader (FileAttributes, WriteTime, FileSize)
//   wine: writes 0 in all three
TEST_F(ShellLinkTest, HeaderDescribesTheTarget) {
  const std::string path = desktop() + "\\Tool.lnk";
  ASSERT_EQ(save_link(path), S_OK);
  const std::string bytes = machine_.read_file(path);
  ASSERT_GT(bytes.size(), 0x4Cu);
  EXPECT_EQ(dword_at(bytes, 0x18), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
  // The target's write time as a FILETIME: 100-nanosecond intervals since 1601-01-01 UTC,
  // the Unix epoch being 11644473600 seconds after that.
  const txtest::TempMachine::Time target = machine_.write_time(kTarget);
  const unsigned long long write_time =
      (static_cast<unsigned long long>(target.seconds) + 11644473600ull) * 10000000ull +
      static_cast<unsigned long long>(target.nanoseconds) / 100;
  EXPECT_EQ(dword_at(bytes, 0x2C), static_cast<DWORD>(write_time & 0xFFFFFFFFu));
  EXPECT_EQ(dword_at(bytes, 0x30), static_cast<DWORD>(write_time >> 32));
  EXPECT_EQ(dword_at(bytes, 0x34), 1234u);
  const std::string info = host_side("lnk", machine_.host_tool_path(desktop()));
  EXPECT_NE(info.find("File size\t\t\t: 1234 bytes"), std::string::npos) << info;
}

// The header's own fields, the LinkInfo's local base path and the ExtraData terminal block.
TEST_F(ShellLinkTest, HeaderBytes) {
  const std::string path = desktop() + "\\Tool.lnk";
  ASSERT_EQ(save_link(path), S_OK);
  const std::string bytes = machine_.read_file(path);
  ASSERT_GT(bytes.size(), 0x4Cu);
  const unsigned char clsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                   0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
  EXPECT_EQ(dword_at(bytes, 0x00), 0x4Cu);
  EXPECT_EQ(std::memcmp(bytes.data() + 4, clsid, sizeof clsid), 0);
  // HasLinkInfo | HasWorkingDir | IsUnicode, and no icon was set. An ID list of the target
  // (HasLinkTargetIDList) may come first; this layer writes none.
  const DWORD flags = dword_at(bytes, 0x14);
  EXPECT_EQ(flags & ~0x01u, 0x02u | 0x10u | 0x80u);
  EXPECT_EQ(static_cast<LONG>(dword_at(bytes, 0x38)), 0);
  EXPECT_EQ(dword_at(bytes, 0x40) & 0xFFFF, 0u);  // HotKey
  // LinkInfo: header size 0x1C, VolumeIDAndLocalBasePath, a fixed drive, the path in full.
  const std::size_t info = 0x4C + ((flags & 0x01u) ? 2 + (dword_at(bytes, 0x4C) & 0xFFFF) : 0);
  EXPECT_EQ(dword_at(bytes, info + 4), 0x1Cu);
  EXPECT_EQ(dword_at(bytes, info + 8), 1u);
  EXPECT_EQ(dword_at(bytes, info + dword_at(bytes, info + 12) + 4), 3u);
  const std::size_t base_path = info + dword_at(bytes, info + 16);
  ASSERT_LT(base_path, bytes.size());
  EXPECT_STREQ(bytes.c_str() + base_path, kTarget);
  EXPECT_EQ(bytes.compare(bytes.size() - 4, 4, std::string(4, '\0')), 0);
}

struct ShowCase {
  int set;
  DWORD stored;
};

// The format knows 1, 3 and 7 (ShowCommand), and those are stored as set.
TEST_F(ShellLinkTest, ShowCommandOnDisk) {
  const ShowCase cases[] = {{SW_SHOWNORMAL, 1}, {SW_SHOWMAXIMIZED, 3}, {SW_SHOWMINNOACTIVE, 7}};
  for (const auto& c : cases) {
    const std::string path = desktop() + "\\show.lnk";
    ASSERT_EQ(save_link(path, c.set), S_OK);
    EXPECT_EQ(dword_at(machine_.read_file(path), 0x3C), c.stored) << c.set;
  }
}

// Every other show command "MUST be treated as SW_SHOWNORMAL" by a reader; what a writer
// stores for them is not documented. This layer stores 1.
// @posix-only: undocumented answers of the shell link objects that this layer pins: the show
//     command stored for SW_SHOW and SW_HIDE, E_INVALIDARG for a save without a name, the folders
//     it offers
TEST_F(ShellLinkTest, OtherShowCommandsAreStoredAsNormal) {
  for (int set : {SW_SHOW, SW_HIDE}) {
    const std::string path = desktop() + "\\show.lnk";
    ASSERT_EQ(save_link(path, set), S_OK);
    EXPECT_EQ(dword_at(machine_.read_file(path), 0x3C), 1u) << set;
  }
}

// The documented way: the URL set through IUniformResourceLocatorA ("Internet Shortcuts",
// Creating an Internet Shortcut from a URL), saved through IPersistFile.
TEST_F(ShellLinkTest, InternetShortcutFromItsUrl) {
  IUniformResourceLocatorA* url = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_InternetShortcut, nullptr, CLSCTX_INPROC_SERVER, IID_IUniformResourceLocatorA,
                             reinterpret_cast<void**>(&url)),
            S_OK);
  EXPECT_EQ(url->SetURL("https://www.example.test/hospital", 0), S_OK);
  LPSTR got = nullptr;
  ASSERT_EQ(url->GetURL(&got), S_OK);
  EXPECT_STREQ(got, "https://www.example.test/hospital");
  CoTaskMemFree(got);
  IPersistFile* file = nullptr;
  ASSERT_EQ(url->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
  const std::string path = desktop() + "\\web.url";
  EXPECT_EQ(file->Save(wide(path).c_str(), TRUE), S_OK);
  file->Release();
  EXPECT_EQ(url->Release(), 0u);
  EXPECT_EQ(host_side("url", machine_.host_tool_path(path)), "https://www.example.test/hospital None None False\n");
}

// The shortcut writer sets the icon and the working folder of an Internet shortcut through
// its IShellLinkA, which this layer's object offers; no page documents that interface on it.
// @posix-only: undocumented: IShellLinkA on the Internet shortcut object (Wine's offers none)
TEST_F(ShellLinkTest, InternetShortcutTakesLinkSettingsThroughIShellLinkA) {
  IUniformResourceLocatorA* url = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_InternetShortcut, nullptr, CLSCTX_INPROC_SERVER, IID_IUniformResourceLocatorA,
                             reinterpret_cast<void**>(&url)),
            S_OK);
  IShellLinkA* link = nullptr;
  IPersistFile* file = nullptr;
  ASSERT_EQ(url->QueryInterface(IID_IShellLinkA, reinterpret_cast<void**>(&link)), S_OK);
  ASSERT_EQ(url->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
  // SetPath through IShellLinkA is the URL, as GetURL shows.
  EXPECT_EQ(link->SetPath("https://www.example.test/hospital"), S_OK);
  LPSTR got = nullptr;
  ASSERT_EQ(url->GetURL(&got), S_OK);
  EXPECT_STREQ(got, "https://www.example.test/hospital");
  CoTaskMemFree(got);
  link->SetIconLocation("C:\\talvex\\bin\\favicon.ico", 0);
  link->SetWorkingDirectory((desktop() + "\\").c_str());
  link->SetShowCmd(SW_SHOW);
  const std::string path = desktop() + "\\web.url";
  EXPECT_EQ(file->Save(wide(path).c_str(), TRUE), S_OK);
  file->Release();
  link->Release();
  EXPECT_EQ(url->Release(), 0u);

  EXPECT_EQ(machine_.read_file(path), "[InternetShortcut]\r\nURL=https://www.example.test/hospital\r\nWorkingDirectory=" +
                                 desktop() + "\\\r\nIconFile=C:\\talvex\\bin\\favicon.ico\r\nIconIndex=0\r\n");
  EXPECT_EQ(host_side("url", machine_.host_tool_path(path)),
            "https://www.example.test/hospital C:\\talvex\\bin\\favicon.ico 0 False\n");
}

// Every interface obtained adds one to the object's count; the last Release frees it.
TEST_F(ShellLinkTest, ReferenceCounting) {
  IUnknown* unknown = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&unknown)),
            S_OK);
  EXPECT_EQ(unknown->AddRef(), 2u);
  IPersistFile* file = nullptr;
  ASSERT_EQ(unknown->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
  EXPECT_EQ(file->AddRef(), 4u);
  // One identity: IUnknown from any interface is the same pointer.
  IUnknown* again = nullptr;
  ASSERT_EQ(file->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&again)), S_OK);
  EXPECT_EQ(again, unknown);
  void* none = &none;
  EXPECT_EQ(unknown->QueryInterface(IID_IUniformResourceLocatorA, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(again->Release(), 4u);
  EXPECT_EQ(file->Release(), 3u);
  EXPECT_EQ(file->Release(), 2u);
  EXPECT_EQ(unknown->Release(), 1u);
  EXPECT_EQ(unknown->Release(), 0u);
}

// CoInitialize counts per thread; CoCreateInstance needs an initialised thread.
TEST(ComApartmentTest, InitialisationIsCountedPerThread) {
  txtest::TempMachine machine;
  void* object = &object;
  EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, &object),
            CO_E_NOTINITIALIZED);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
  CoUninitialize();
  // One counted initialisation is still open.
  ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, &object), S_OK);
  static_cast<IShellLinkA*>(object)->Release();
  CoUninitialize();
  EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, &object),
            CO_E_NOTINITIALIZED);
  // The changed-mode refusal was not counted: the thread is free for either model again.
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  const struct {
    const CLSID& clsid;
    IUnknown* outer;
    DWORD context;
    HRESULT expected;
  } cases[] = {
      {IID_IPersistFile, nullptr, CLSCTX_INPROC_SERVER, REGDB_E_CLASSNOTREG},
      {CLSID_ShellLink, reinterpret_cast<IUnknown*>(&object), CLSCTX_INPROC_SERVER, CLASS_E_NOAGGREGATION},
      {CLSID_InternetShortcut, nullptr, CLSCTX_ALL, S_OK},
  };
  for (const auto& c : cases) {
    object = nullptr;
    EXPECT_EQ(CoCreateInstance(c.clsid, c.outer, c.context, IID_IUnknown, &object), c.expected) << c.context;
    if (object) static_cast<IUnknown*>(object)->Release();
  }
  CoUninitialize();
}

// A class registered only as an in-process server, asked for as a local server: "the type of
// server you requested in the CLSCTX enumeration is not registered" is REGDB_E_CLASSNOTREG
// (learn.microsoft.com, CoCreateInstance, Return value).
// @wine-divergence
//   windows: REGDB_E_CLASSNOTREG (0x80040154) when the type of server asked for in CLSCTX is not
//     registered
//   source: learn.microsoft.com/windows/win32/api/combaseapi/nf-combaseapi-cocreateinstance
//     (Return value)
//   wine: in a prefix with wine32 (WoW64), the shell link asked for as CLSCTX_LOCAL_SERVER gives
//     REGDB_E_KEYMISSING (0x80040152)
TEST(ComApartmentTest, ServerTypeNotRegisteredIsClassNotRegistered) {
  txtest::TempMachine machine;
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  void* object = &object;
  EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, &object),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object, nullptr);
  CoUninitialize();
}

// A folder the user may not write (here: its write bits taken off on the host) makes Save
// fail with the file error as an HRESULT, and leaves no file.
// @wine-divergence
//   windows: a file cannot be created in a folder the user may not write: ERROR_ACCESS_DENIED,
//     E_ACCESSDENIED as an HRESULT
//   source: learn.microsoft.com/windows/win32/api/fileapi/nf-fileapi-createfilea;
//     nf-objidl-ipersistfile-save (storage errors)
//   wine: running as root, creates the link in the folder whose write bits are off
TEST_F(ShellLinkTest, SaveIntoReadOnlyFolderFails) {
  ASSERT_EQ(host_side("deny-writes", machine_.host_tool_path(desktop())), "done\n");
  const std::string path = desktop() + "\\Tool.lnk";
  SetLastError(0xDEAD);
  EXPECT_EQ(save_link(path), E_ACCESSDENIED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(machine_.exists(path));
  SetLastError(0xDEAD);
  EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

// @wine-divergence
//   windows: Save(NULL) saves to the current file if there is one; with none nothing is saved, so
//     the answer is not S_OK
//   source: learn.microsoft.com/windows/win32/api/objidl/nf-objidl-ipersistfile-save
//   wine: answers S_OK before any file was named
TEST_F(ShellLinkTest, SaveWithoutAnyNameIsInvalid) {
  IShellLinkA* link = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                             reinterpret_cast<void**>(&link)),
            S_OK);
  IPersistFile* file = nullptr;
  ASSERT_EQ(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
  // "If pszFileName is NULL, the object should save its data to the current file, if there is
  // one": with none, nothing is saved, so the answer is not S_OK.
  EXPECT_NE(file->Save(nullptr, TRUE), S_OK);
  const std::string path = desktop() + "\\first.lnk";
  EXPECT_EQ(file->Save(wide(path).c_str(), TRUE), S_OK);
  LPOLESTR current = nullptr;
  ASSERT_EQ(file->GetCurFile(&current), S_OK);
  EXPECT_EQ(WideString(current), wide(path));
  CoTaskMemFree(current);
  EXPECT_EQ(file->Save(nullptr, TRUE), S_OK);
  file->Release();
  link->Release();
}

// This layer's answer for a save without a name before any: E_INVALIDARG.
// @posix-only: undocumented answers of the shell link objects that this layer pins: the show
//     command stored for SW_SHOW and SW_HIDE, E_INVALIDARG for a save without a name, the folders
//     it offers
TEST_F(ShellLinkTest, SaveWithoutAnyNameGivesInvalidArg) {
  IPersistFile* file = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IPersistFile,
                             reinterpret_cast<void**>(&file)),
            S_OK);
  EXPECT_EQ(file->Save(nullptr, TRUE), E_INVALIDARG);
  file->Release();
}

// The defaults of the known folders: the desktop and AppData\Roaming in the user's profile.
TEST(ShellFolderTest, DesktopAndAppDataInTheProfile) {
  txtest::TempMachine machine;
  const std::string profile = special_folder(CSIDL_PROFILE);
  ASSERT_NE(profile, "");
  EXPECT_EQ(special_folder(CSIDL_DESKTOP), profile + "\\Desktop");
  char buffer[MAX_PATH] = {};
  ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, buffer, CSIDL_APPDATA | CSIDL_FLAG_CREATE, FALSE));
  EXPECT_EQ(std::string(buffer), profile + "\\AppData\\Roaming");
  EXPECT_NE(GetFileAttributesA(buffer) & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

// A missing folder is made only when asked (fCreate); the buffer is untouched otherwise. It
// needs a profile without AppData\Roaming, as a fresh machine of this layer has.
// @wine-skip: AppData\Roaming is there already
//   why: the case needs a profile without AppData\Roaming, and Wine makes that folder whenever a
//     process starts: left out of the fresh drive C:'s profile, it is there again once the case's
//     process runs
TEST(ShellFolderTest, MissingFolderIsMadeOnlyWhenAsked) {
  txtest::TempMachine machine;
  const std::string roaming = special_folder(CSIDL_PROFILE) + "\\AppData\\Roaming";
  if (machine.exists(roaming)) GTEST_SKIP() << roaming << " is there already";
  char buffer[MAX_PATH] = "untouched";
  EXPECT_FALSE(SHGetSpecialFolderPathA(nullptr, buffer, CSIDL_APPDATA, FALSE));
  EXPECT_STREQ(buffer, "untouched");
  ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, buffer, CSIDL_APPDATA, TRUE));
  EXPECT_EQ(std::string(buffer), roaming);
  EXPECT_TRUE(machine.is_folder(roaming));
}

// This layer offers the folders the product uses, and refuses the others.
// @posix-only: undocumented answers of the shell link objects that this layer pins: the show
//     command stored for SW_SHOW and SW_HIDE, E_INVALIDARG for a save without a name, the folders
//     it offers
TEST(ShellFolderTest, OtherFoldersAreNotOffered) {
  txtest::TempMachine machine;
  char buffer[MAX_PATH] = {};
  EXPECT_FALSE(SHGetSpecialFolderPathA(nullptr, buffer, 0x0026 /* CSIDL_PROGRAM_FILES */, TRUE));
}

}  // namespace
