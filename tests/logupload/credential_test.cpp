#include "logupload/credential.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "logupload/deployment_values.h"
#include "tests/logupload/textbook_rijndael.h"

namespace {

using textbook::Bytes;

// The development key that logupload/CMakeLists.txt uses by default.
const Bytes kDevelopmentKey = {0x3C, 0x63, 0xB7, 0xC9, 0x74, 0xA2, 0x76, 0xAA,
                               0x48, 0xBE, 0x98, 0x8D, 0x52, 0xFF, 0xA6, 0x89};

Bytes BuildKey() { return Bytes(g_abCredentialKey, g_abCredentialKey + 16); }

struct HexCase {
  const char* text;
  Bytes bytes;  // without the terminating zero
};

TEST(HexToBytes, ConvertsByTheDigitFormula) {
  const HexCase cases[] = {
      {"", {}},
      {"0a", {0x0A}},
      {"0A", {0x0A}},
      {"00FF7f10", {0x00, 0xFF, 0x7F, 0x10}},
      {"GG", {0x10}},  // G is 16: 16 * 16 + 16 = 272, modulo 256
      {"zz", {0xAA}},  // z is 10
      {"PZ", {0x0A}},  // P is 0, Z is 10
      // A negative signed character: (-80 rem 32 + 9) rem 25 = -7; 16 * -7 - 7 = -119 -> 0x89.
      {"\xB0\xB0", {0x89}},
  };
  for (const auto& c : cases) {
    unsigned char* bytes = HexToBytes(c.text);
    ASSERT_NE(bytes, nullptr) << c.text;
    EXPECT_EQ(Bytes(bytes, bytes + c.bytes.size()), c.bytes) << c.text;
    EXPECT_EQ(bytes[c.bytes.size()], 0) << c.text;
    std::free(bytes);
  }
}

TEST(HexToBytes, OddLengthGivesNull) {
  EXPECT_EQ(HexToBytes("abc"), nullptr);
  EXPECT_EQ(HexToBytes("0"), nullptr);
}

Bytes Zeros(std::size_t n) { return Bytes(n, 0); }

std::string UpToZero(const Bytes& bytes) {
  std::string text;
  for (std::uint8_t b : bytes) {
    if (b == 0) break;
    text.push_back(static_cast<char>(b));
  }
  return text;
}

// Ciphertext as DecryptCredential takes it: with a terminating zero.
std::string Unwrap(Bytes cipherText) {
  cipherText.push_back(0);
  return DecryptCredential(cipherText.data());
}

class DecryptCredentialTest : public ::testing::Test {
 protected:
  textbook::Cipher cipher_{BuildKey(), 16};

  Bytes Encipher(const Bytes& plain) const {
    Bytes out;
    for (std::size_t i = 0; i < plain.size(); i += 16) {
      const Bytes block = cipher_.Encrypt(Bytes(plain.begin() + i, plain.begin() + i + 16));
      out.insert(out.end(), block.begin(), block.end());
    }
    return out;
  }
  std::string NoiseOfZeroBlock() const { return UpToZero(cipher_.Decrypt(Zeros(16))); }
};

TEST_F(DecryptCredentialTest, ZeroPaddedPlaintextComesBackExactly) {
  Bytes plain = {'h', 'e', 'l', 'l', 'o'};
  plain.resize(32, 0);
  const Bytes cipherText = Encipher(plain);
  ASSERT_EQ(std::memchr(cipherText.data(), 0, cipherText.size()), nullptr);
  EXPECT_EQ(Unwrap(cipherText), "hello");
}

// Two whole blocks without a zero: a third block, all zero fill, is deciphered as well and
// its plaintext follows.
TEST_F(DecryptCredentialTest, FullBlocksAreFollowedByTheExtraBlocksNoise) {
  const std::string text = "0123456789abcdefFEDCBA9876543210";
  const Bytes cipherText = Encipher(Bytes(text.begin(), text.end()));
  ASSERT_EQ(std::memchr(cipherText.data(), 0, cipherText.size()), nullptr);
  ASSERT_FALSE(NoiseOfZeroBlock().empty());
  EXPECT_EQ(Unwrap(cipherText), text + NoiseOfZeroBlock());
}

TEST_F(DecryptCredentialTest, EmptyInputDeciphersOneZeroBlock) {
  EXPECT_EQ(Unwrap({}), NoiseOfZeroBlock());
}

// A zero byte inside the ciphertext ends it: the partial block is deciphered with zero fill.
TEST_F(DecryptCredentialTest, ZeroByteInCiphertextCutsIt) {
  const std::string first = "sixteen bytes ok";
  // Made at their full sizes and then filled in: growing them with resize makes GCC 12 at -O3
  // report a false -Warray-bounds inside the vector's move of its old bytes.
  Bytes plain(32, 'x');
  std::copy(first.begin(), first.end(), plain.begin());
  Bytes cipherText = Encipher(plain);
  ASSERT_EQ(std::memchr(cipherText.data(), 0, cipherText.size()), nullptr);
  cipherText[19] = 0;
  Bytes cut(16, 0);
  std::copy(cipherText.begin() + 16, cipherText.begin() + 19, cut.begin());
  EXPECT_EQ(Unwrap(cipherText), first + UpToZero(cipher_.Decrypt(cut)));
}

TEST(DeploymentValues, DevelopmentDefaultsUnwrapToTheExampleCredentials) {
  if (BuildKey() != kDevelopmentKey) GTEST_SKIP() << "built with a deployment's own key";
  ASSERT_EQ(std::strlen(g_szAccessKeyIdCipher), 64u);
  ASSERT_EQ(std::strlen(g_szSecretKeyCipher), 96u);
  unsigned char* access = HexToBytes(g_szAccessKeyIdCipher);
  unsigned char* secret = HexToBytes(g_szSecretKeyCipher);
  ASSERT_NE(access, nullptr);
  ASSERT_NE(secret, nullptr);
  // AWS's documented example key pair.
  EXPECT_EQ(DecryptCredential(access), "AKIAIOSFODNN7EXAMPLE");
  EXPECT_EQ(DecryptCredential(secret), "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY");
  std::free(access);
  std::free(secret);
}

}  // namespace
