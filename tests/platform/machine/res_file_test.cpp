// The reader of compiled resource images (.res), which this layer has in place of the loader's
// reading of a program's resource section: well-formed and damaged images. It is this layer's
// own machinery, so it has no Windows form.
//
// Layout: learn.microsoft.com, "RESOURCEHEADER structure".
// @posix-only-file: the reader of compiled resource images, which stands in for the loader's
//     resource section
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "platform/machine/res_file.h"
#include "platform/win32.h"

namespace {

constexpr WORD kEnglishUs = 1033;
constexpr WORD kKorean = 1042;

// ---- The .res reader on damaged input ----

// A well-formed image: the format marker, an ordinal resource, a named one.
std::vector<BYTE> small_res_image() {
  std::vector<BYTE> out;
  auto dword = [&](DWORD v) { for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i))); };
  auto word = [&](WORD v) { out.push_back(static_cast<BYTE>(v)); out.push_back(static_cast<BYTE>(v >> 8)); };
  dword(0), dword(32), word(0xFFFF), word(0), word(0xFFFF), word(0), dword(0), word(0), word(0), dword(0), dword(0);
  // Type 10, name 7, three bytes of data padded to four.
  dword(3), dword(32), word(0xFFFF), word(10), word(0xFFFF), word(7), dword(0), word(0x30), word(1033),
      dword(0), dword(0);
  out.insert(out.end(), {'a', 'b', 'c', 0});
  // Type "AB" (6 bytes with its NUL), name 2, padding to a DWORD, no data.
  dword(0), dword(36), word('A'), word('B'), word(0), word(0xFFFF), word(2), word(0), dword(0), word(0),
      word(1042), dword(0), dword(0);
  return out;
}

TEST(Resources, ResReaderReadsAWellFormedImage) {
  const std::vector<BYTE> image = small_res_image();
  auto entries = platform::parse_res_file(image);
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 2u);
  EXPECT_EQ((*entries)[0].type.ordinal, 10);
  EXPECT_EQ((*entries)[0].language, kEnglishUs);
  EXPECT_EQ(std::string((*entries)[0].data.begin(), (*entries)[0].data.end()), "abc");
  EXPECT_TRUE((*entries)[1].type.matches(platform::ResourceId::from_name(u"ab")));
  EXPECT_EQ((*entries)[1].language, kKorean);
}

TEST(Resources, ResReaderRefusesDamagedImages) {
  const std::vector<BYTE> good = small_res_image();
  auto with = [&](size_t offset, std::vector<BYTE> bytes) {
    std::vector<BYTE> out = good;
    std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<std::ptrdiff_t>(offset));
    return out;
  };
  struct Case {
    const char* what;
    std::vector<BYTE> image;
  } cases[] = {
      {"empty", {}},
      {"marker cut short", std::vector<BYTE>(good.begin(), good.begin() + 31)},
      {"marker with data", with(0, {1})},
      {"marker header not 32", with(4, {33})},
      {"header size below the minimum", with(36, {28})},
      {"header size past the end", with(36, {0xFF, 0xFF, 0xFF, 0x7F})},
      {"data size past the end", with(32, {0xFF, 0xFF, 0xFF, 0xFF})},
      {"name runs into the fixed fields", with(82, std::vector<BYTE>(22, 'C'))},
      {"cut inside the first header", std::vector<BYTE>(good.begin(), good.begin() + 40)},
      {"cut inside the data", std::vector<BYTE>(good.begin(), good.begin() + 66)},
      {"trailing bytes", [&] { auto v = good; v.insert(v.end(), {1, 2, 3, 4, 5}); return v; }()},
  };
  for (const Case& c : cases) EXPECT_FALSE(platform::parse_res_file(c.image)) << c.what;

  // Every prefix and every single-byte corruption must be read without reading outside the
  // input (the sanitizer build makes that a hard failure); only whole entries may remain.
  for (size_t length = 0; length < good.size(); ++length) {
    auto entries = platform::parse_res_file(std::span<const BYTE>(good.data(), length));
    if (entries) {
      // The marker alone, or the first resource with or without its padding.
      EXPECT_TRUE(length == 32 || length == 67 || length == 68) << length;
    }
  }
  for (size_t offset = 0; offset < good.size(); ++offset) {
    for (BYTE value : {BYTE{0x00}, BYTE{0x7F}, BYTE{0xFF}}) {
      std::vector<BYTE> damaged = good;
      damaged[offset] = value;
      auto entries = platform::parse_res_file(damaged);
      if (entries) {
        for (const auto& entry : *entries) {
          EXPECT_GE(entry.data.data(), damaged.data());
          EXPECT_LE(entry.data.data() + entry.data.size(), damaged.data() + damaged.size());
        }
      }
    }
  }
}

}  // namespace
