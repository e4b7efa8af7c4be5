// txseal run as a real process; what it writes is read back by the openssl command and by
// the controller's own unwrapping.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "logupload/credential.h"
#include "logupload/deployment_values.h"
#include "tests/support/process.h"
#include "tests/support/temp_machine.h"

namespace {

const char kAccessKeyId[] = "AKIAIOSFODNN7EXAMPLE";
const char kSecretKey[] = "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY";

struct Sealed {
  std::string key;
  std::string accessKeyCipher;
  std::string secretKeyCipher;
};

class TxsealTest : public ::testing::Test {
 protected:
  txtest::TempMachine scratch_;

  std::string WriteScratch(const std::string& name, const std::string& bytes) {
    const std::string path = scratch_.root() + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string ReadScratch(const std::string& name) {
    std::ifstream in(scratch_.root() + "/" + name, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
  }

  txtest::ProcessResult RunTxseal(const std::vector<std::string>& args, const std::string& input) {
    const std::string inputPath = WriteScratch("credentials", input);
    std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$@\" < \"$0\"", inputPath,
                                     txtest::bin_path("txseal")};
    argv.insert(argv.end(), args.begin(), args.end());
    return txtest::run_process(argv);
  }

  Sealed Seal(const std::string& key, const std::string& accessKeyId, const std::string& secretKey) {
    const txtest::ProcessResult result = RunTxseal({key}, accessKeyId + "\n" + secretKey + "\n");
    EXPECT_EQ(result.exit_code, 0) << result.output;
    Sealed sealed;
    std::istringstream lines(result.output);
    std::string line;
    while (std::getline(lines, line)) {
      const auto take = [&](const std::string& prefix, std::string& into) {
        if (line.rfind(prefix, 0) == 0) into = line.substr(prefix.size());
      };
      take("-DTX_CREDENTIAL_KEY_HEX=", sealed.key);
      take("-DTX_ACCESS_KEY_CIPHER_HEX=", sealed.accessKeyCipher);
      take("-DTX_SECRET_KEY_CIPHER_HEX=", sealed.secretKeyCipher);
    }
    return sealed;
  }

  // The plaintext that `openssl enc -d` reads out of hexadecimal ciphertext.
  std::string OpensslDecipher(const std::string& key, const std::string& cipherHex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < cipherHex.size(); i += 2) {
      bytes.push_back(static_cast<char>(std::stoi(cipherHex.substr(i, 2), nullptr, 16)));
    }
    const std::string in = WriteScratch("sealed.bin", bytes);
    const std::string out = scratch_.root() + "/plain.bin";
    const txtest::ProcessResult result = txtest::run_process(
        {"/usr/bin/env", "openssl", "enc", "-aes-128-ecb", "-nopad", "-d", "-K", key, "-in", in, "-out", out});
    EXPECT_EQ(result.exit_code, 0) << result.output;
    return ReadScratch("plain.bin");
  }
};

std::string Padded(const std::string& text, std::size_t size) {
  std::string padded = text;
  padded.resize(size, '\0');
  return padded;
}

TEST_F(TxsealTest, OpensslReadsTheSealedCredentialsBack) {
  const std::string key = "00112233445566778899aabbccddeeff";
  const Sealed sealed = Seal(key, kAccessKeyId, kSecretKey);
  EXPECT_EQ(sealed.key, "00112233445566778899AABBCCDDEEFF");
  ASSERT_EQ(sealed.accessKeyCipher.size(), 64u);
  ASSERT_EQ(sealed.secretKeyCipher.size(), 96u);
  EXPECT_EQ(sealed.accessKeyCipher.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  EXPECT_EQ(OpensslDecipher(key, sealed.accessKeyCipher), Padded(kAccessKeyId, 32));
  EXPECT_EQ(OpensslDecipher(key, sealed.secretKeyCipher), Padded(kSecretKey, 48));
}

// Under the build's own key the controller unwraps what the tool sealed, including the
// longest credentials that fit.
TEST_F(TxsealTest, TheControllerUnwrapsWhatItSeals) {
  std::string buildKey;
  for (unsigned char b : g_abCredentialKey) {
    static const char digits[] = "0123456789ABCDEF";
    buildKey += {digits[b >> 4], digits[b & 0xF]};
  }
  const std::string accessKeyId(31, 'K');
  const std::string secretKey = "0123456789/abcdefghijklmnopqrstuvwxyz+ABCDEFGHI";
  ASSERT_EQ(secretKey.size(), 47u);
  const Sealed sealed = Seal(buildKey, accessKeyId, secretKey);
  for (const auto& [cipherHex, plain] : {std::pair{sealed.accessKeyCipher, accessKeyId},
                                         std::pair{sealed.secretKeyCipher, secretKey}}) {
    unsigned char* bytes = HexToBytes(cipherHex.c_str());
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(DecryptCredential(bytes), plain);
    std::free(bytes);
  }
  // The development defaults are exactly what the tool makes of AWS's example key pair.
  if (buildKey == "3C63B7C974A276AA48BE988D52FFA689") {
    const Sealed defaults = Seal(buildKey, kAccessKeyId, kSecretKey);
    EXPECT_EQ(defaults.accessKeyCipher, g_szAccessKeyIdCipher);
    EXPECT_EQ(defaults.secretKeyCipher, g_szSecretKeyCipher);
  }
}

TEST_F(TxsealTest, RefusesBadInputWithAMessage) {
  const std::string key = "000102030405060708090A0B0C0D0E0F";
  const struct {
    std::vector<std::string> args;
    std::string input;
    int exitCode;
    std::string message;
  } cases[] = {
      {{"0123"}, "a\nb\n", 1, "the key must be 32 hexadecimal digits (16 bytes); it has 4 characters"},
      {{"000102030405060708090A0B0C0D0E0G"}, "a\nb\n", 1, "character 32 is not one"},
      {{key}, std::string(32, 'A') + "\nb\n", 1, "the access key ID is 32 bytes; at most 31 fit"},
      {{key}, "a\n" + std::string(48, 's') + "\n", 1, "the secret access key is 48 bytes; at most 47 fit"},
      {{key}, "\nb\n", 1, "the access key ID is empty"},
      {{key}, "a\tb\nc\n", 1, "the access key ID holds a control character"},
      {{key}, "only one line\n", 1, "must hold two lines"},
      {{key}, "a\nb\nc\n", 1, "more than two lines"},
      // Under this key the first byte of this ID's ciphertext is zero (found with openssl).
      {{key}, "ZEROBYTE0029\nb\n", 1, "the enciphered access key ID holds a zero byte"},
      {{}, "", 2, "usage: txseal KEY"},
      {{key, "extra"}, "", 2, "usage: txseal KEY"},
  };
  for (const auto& c : cases) {
    const txtest::ProcessResult result = RunTxseal(c.args, c.input);
    EXPECT_EQ(result.exit_code, c.exitCode) << c.message;
    EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("_HEX="), std::string::npos) << result.output;
  }
}

TEST_F(TxsealTest, AcceptsWindowsLineEnds) {
  const std::string key = "00112233445566778899AABBCCDDEEFF";
  const txtest::ProcessResult result =
      RunTxseal({key}, std::string(kAccessKeyId) + "\r\n" + kSecretKey + "\r\n");
  ASSERT_EQ(result.exit_code, 0) << result.output;
  EXPECT_EQ(Seal(key, kAccessKeyId, kSecretKey).accessKeyCipher,
            result.output.substr(result.output.find("-DTX_ACCESS_KEY_CIPHER_HEX=") + 27, 64));
}

}  // namespace
