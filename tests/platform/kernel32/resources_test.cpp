// Conformance: the kernel32 resource functions over the controller's resource script, compiled by
// windres and linked into this test program (tx_link_resources, res/CMakeLists.txt).
//
// Expected values: learn.microsoft.com, FindResourceExA, ACCELTABLEENTRY,
// "Resource-Definition Statements" (ACCELERATORS, LANGUAGE), "ICONS" (ms997538 for ICONDIR,
// ICONDIRENTRY and GRPICONDIR), BITMAPINFOHEADER, and "System Error Codes (1700-3999)".
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/win32.h"
#include "tests/platform/resource_image.h"
#include "tests/support/host_tools.h"
#include "tests/support/process.h"
#include "tests/support/temp_machine.h"
#include "tests/support/wide.h"

namespace {

#pragma pack(push, 1)
struct IconDir {
  WORD reserved;
  WORD type;
  WORD count;
};
struct IconDirEntry {
  BYTE width;
  BYTE height;
  BYTE colour_count;
  BYTE reserved;
  WORD planes;
  WORD bit_count;
  DWORD bytes_in_resource;
  DWORD image_offset;
};
// RT_GROUP_ICON entries end with the RT_ICON name in place of the file offset.
struct GroupIconDirEntry {
  BYTE width;
  BYTE height;
  BYTE colour_count;
  BYTE reserved;
  WORD planes;
  WORD bit_count;
  DWORD bytes_in_resource;
  WORD icon_id;
};
struct BitmapInfoHeader {
  DWORD size;
  LONG width;
  LONG height;
  WORD planes;
  WORD bit_count;
  DWORD compression;
  DWORD size_image;
  LONG x_pels_per_meter;
  LONG y_pels_per_meter;
  DWORD clr_used;
  DWORD clr_important;
};
struct AccelTableEntry {
  WORD flags;
  WORD ansi;
  WORD id;
  WORD padding;
};
#pragma pack(pop)
static_assert(sizeof(IconDir) == 6);
static_assert(sizeof(IconDirEntry) == 16);
static_assert(sizeof(GroupIconDirEntry) == 14);
static_assert(sizeof(BitmapInfoHeader) == 40);
static_assert(sizeof(AccelTableEntry) == 8);

constexpr DWORD kSentinel = 0xDEAD;
constexpr WORD kEnglishUs = 1033;
constexpr WORD kKorean = 1042;

using txtest::program;
using txtest::read_at;
using txtest::resource_bytes;

// ---- Finding resources ----

TEST(Resources, FindResourceErrorsNameWhatIsMissing) {
  struct Case {
    HMODULE module;
    LPCSTR type;
    LPCSTR name;
    WORD language;
    DWORD error;
  } cases[] = {
      {program(), RT_DIALOG, MAKEINTRESOURCEA(109), 0, ERROR_RESOURCE_TYPE_NOT_FOUND},
      {program(), "NOSUCHTYPE", MAKEINTRESOURCEA(139), 0, ERROR_RESOURCE_TYPE_NOT_FOUND},
      {program(), RT_MENU, MAKEINTRESOURCEA(110), 0, ERROR_RESOURCE_NAME_NOT_FOUND},
      {program(), "BINARY", MAKEINTRESOURCEA(139), kEnglishUs, ERROR_RESOURCE_LANG_NOT_FOUND},
      {program(), RT_MENU, MAKEINTRESOURCEA(109), kKorean, ERROR_RESOURCE_LANG_NOT_FOUND},
#ifndef _WIN32
      // This layer's kernel32 module has no resource section; Windows' kernel32.dll has one.
      {GetModuleHandleA("kernel32"), RT_MENU, MAKEINTRESOURCEA(109), 0, ERROR_RESOURCE_DATA_NOT_FOUND},
#endif
  };
  for (const Case& c : cases) {
    SetLastError(kSentinel);
    EXPECT_EQ(FindResourceExA(c.module, c.type, c.name, c.language), nullptr) << c.error;
    EXPECT_EQ(GetLastError(), c.error);
  }
}

TEST(Resources, FindResourceAcceptsTheDocumentedSpellings) {
  HRSRC reference = FindResourceExA(program(), "BINARY", MAKEINTRESOURCEA(139), kKorean);
  ASSERT_NE(reference, nullptr);
  // Names compare in upper case; "#139" is ordinal 139 (FindResourceExA, Remarks).
  EXPECT_EQ(FindResourceA(program(), MAKEINTRESOURCEA(139), "binary"), reference);
  EXPECT_EQ(FindResourceA(nullptr, "#139", "Binary"), reference);
  EXPECT_EQ(FindResourceW(program(), MAKEINTRESOURCEW(139), TX_WIDE("BINARY")), reference);
  EXPECT_EQ(FindResourceExW(program(), TX_WIDE("BINARY"), TX_WIDE("#139"), kKorean), reference);
  // MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL) leaves the choice to the loader.
  EXPECT_EQ(FindResourceExA(program(), "BINARY", MAKEINTRESOURCEA(139), 0), reference);
  EXPECT_NE(FindResourceExA(program(), RT_MENU, MAKEINTRESOURCEA(109), kEnglishUs), nullptr);
}

// @posix-only: undocumented: LoadResource takes the handles FindResource gave; this layer refuses
//     others
TEST(Resources, LoadResourceRefusesHandlesItDidNotGive) {
  int not_a_resource = 0;
  SetLastError(kSentinel);
  EXPECT_EQ(LoadResource(program(), reinterpret_cast<HRSRC>(&not_a_resource)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(SizeofResource(program(), nullptr), 0u);
  EXPECT_EQ(LockResource(nullptr), nullptr);
}

// ---- The icon file resource ----

// The one-image icon file: header, one entry, BITMAPINFOHEADER, 64 x 64 32-bit pixels, mask.
TEST(Resources, FaviconIsTheIconFileLaidOutByteForByte) {
  txtest::TempMachine machine;
  // Not given a language, FindResourceA finds the Korean-only resource on any machine: this
  // pins the layer's fallback to the first language present, which the product relies on.
  SetLastError(kSentinel);
  HRSRC found = FindResourceA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(139), "BINARY");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(GetLastError(), kSentinel);
  const std::string icon = resource_bytes(found);
  ASSERT_EQ(icon.size(), 16958u);

  const auto dir = read_at<IconDir>(icon, 0);
  EXPECT_EQ(std::tie(dir.reserved, dir.type, dir.count), std::make_tuple(WORD{0}, WORD{1}, WORD{1}));
  const auto entry = read_at<IconDirEntry>(icon, 6);
  EXPECT_EQ(entry.width, 64);
  EXPECT_EQ(entry.height, 64);
  EXPECT_EQ(entry.colour_count, 0);
  EXPECT_EQ(entry.reserved, 0);
  EXPECT_EQ(entry.planes, 0);
  EXPECT_EQ(entry.bit_count, 32);
  EXPECT_EQ(entry.bytes_in_resource, 16936u);
  EXPECT_EQ(entry.image_offset, 22u);
  const auto header = read_at<BitmapInfoHeader>(icon, 22);
  EXPECT_EQ(header.size, 40u);
  EXPECT_EQ(header.width, 64);
  EXPECT_EQ(header.height, 128) << "colour and mask together";
  EXPECT_EQ(header.planes, 1);
  EXPECT_EQ(header.bit_count, 32);
  EXPECT_EQ(header.compression, 0u);
  EXPECT_EQ(header.size_image, 16384u);
  EXPECT_EQ(header.x_pels_per_meter, 2835);
  EXPECT_EQ(header.y_pels_per_meter, 2835);
  EXPECT_EQ(22u + 40u + 16384u + 512u, icon.size()) << "pixels then a 1-bit mask of 64 rows of 8 bytes";

  // The corners are outside the rounded square: transparent in the alpha channel and the mask.
  EXPECT_EQ(static_cast<BYTE>(icon[62 + 3]), 0) << "bottom-left pixel's alpha";
  EXPECT_EQ(static_cast<BYTE>(icon[62 + 16384]) & 0x80, 0x80) << "bottom-left bit of the mask";

  // Read back by a reader that shares no code with the layer.
  machine.write_file("C:\\favicon.ico", icon);
  std::vector<std::string> reader = txtest::python_tool("tests/platform/user32/read_ico.py");
  reader.push_back(machine.host_tool_path("C:\\favicon.ico"));
  // The answer comes back in a file (tests/support/host_tools.h).
  reader.push_back(machine.host_tool_path("C:\\favicon.txt"));
  auto result = txtest::run_process(reader);
  EXPECT_EQ(result.exit_code, 0) << result.output;
  EXPECT_EQ(txtest::host_tool_answer(machine, "C:\\favicon.txt"),
            "file=16958 entry=64x64 colours=0 reserved=0 planes=0 bits=32 size=16936 offset=22 header=40 "
            "bitmap=64x128 planes=1 bits=32 compression=0 image=16384 ppm=2835x2835 mask=512\n");
}

// ---- Icon groups, cursors ----

TEST(Resources, IconGroupsHoldTheNineImages) {
  const std::multiset<std::pair<int, int>> expected = {{16, 8},  {32, 8},  {48, 8},  {256, 8}, {16, 32},
                                                       {32, 32}, {48, 32}, {256, 32}, {64, 32}};
  for (WORD group_id : {WORD{107}, WORD{108}}) {
    HRSRC group = FindResourceW(program(), MAKEINTRESOURCEW(group_id), MAKEINTRESOURCEW(14));
    ASSERT_NE(group, nullptr) << group_id;
    const std::string bytes = resource_bytes(group);
    const auto dir = read_at<IconDir>(bytes, 0);
    EXPECT_EQ(dir.type, 1);
    ASSERT_EQ(dir.count, 9);
    ASSERT_EQ(bytes.size(), sizeof(IconDir) + 9 * sizeof(GroupIconDirEntry));
    std::multiset<std::pair<int, int>> found;
    for (size_t i = 0; i < dir.count; ++i) {
      const auto entry = read_at<GroupIconDirEntry>(bytes, sizeof(IconDir) + i * sizeof(GroupIconDirEntry));
      const int edge = entry.width == 0 ? 256 : entry.width;  // 0 stands for 256
      found.emplace(edge, entry.bit_count);
      // Every entry names an RT_ICON image of the size and depth it claims.
      HRSRC image = FindResourceW(program(), MAKEINTRESOURCEW(entry.icon_id), MAKEINTRESOURCEW(3));
      ASSERT_NE(image, nullptr) << entry.icon_id;
      EXPECT_EQ(SizeofResource(program(), image), entry.bytes_in_resource);
      const auto header = read_at<BitmapInfoHeader>(resource_bytes(image), 0);
      EXPECT_EQ(header.width, edge);
      EXPECT_EQ(header.height, 2 * edge);
      EXPECT_EQ(header.bit_count, entry.bit_count);
    }
    EXPECT_EQ(found, expected) << group_id;
  }
}

// ---- The manifest ----

TEST(Resources, ManifestRequestsAdministratorRights) {
  HRSRC found = FindResourceA(program(), MAKEINTRESOURCEA(1), RT_MANIFEST);
  ASSERT_NE(found, nullptr);
  const std::string text = resource_bytes(found);
  EXPECT_NE(text.find("<requestedExecutionLevel level=\"requireAdministrator\" uiAccess=\"false\"/>"),
            std::string::npos)
      << text;
}

// ---- Accelerators ----

TEST(Resources, AcceleratorTableHoldsTheTwoAltCharacters) {
  HRSRC found = FindResourceA(program(), MAKEINTRESOURCEA(109), RT_ACCELERATOR);
  ASSERT_NE(found, nullptr);
  const std::string bytes = resource_bytes(found);
  ASSERT_EQ(bytes.size(), 2 * sizeof(AccelTableEntry));
  const WORD keys[] = {'?', '/'};
  for (size_t i = 0; i < 2; ++i) {
    const auto entry = read_at<AccelTableEntry>(bytes, i * sizeof(AccelTableEntry));
    // ASCII, ALT: FALT, and no FVIRTKEY (ACCELTABLEENTRY); 0x80 marks the last entry.
    EXPECT_EQ(entry.flags & ~0x80, FALT) << i;
    EXPECT_EQ((entry.flags & 0x80) != 0, i == 1) << i;
    EXPECT_EQ(entry.ansi, keys[i]);
    EXPECT_EQ(entry.id, 104);
  }
}

}  // namespace
