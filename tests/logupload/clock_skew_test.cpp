// The log upload from a computer whose clock is far off, against S3's own time check: a front
// (tests/support/s3_clock_front.py) refuses requests signed more than 15 minutes from its
// clock as S3 does, before moto's S3 server with signature checks on. The upload runs in a
// process of its own under faketime.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "logupload/deployment_values.h"
#include "tests/support/find_program.h"
#include "tests/support/host_file.h"
#include "tests/support/process.h"
#include "tests/support/s3_peer.h"
#include "tests/support/temp_machine.h"

namespace {

const char kArchive[] = "C:\\talvex\\bulogzip.zip";

class ClockSkewTest : public testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::string> argv = {txtest::find_program("python3"),
                                     std::string(TX_SOURCE_DIR) + "/tests/support/s3_clock_front.py", front_address_,
                                     moto_.address(), front_log_};
    front_ = std::make_unique<txtest::PeerProcess>(argv, std::vector<std::string>{});
    front_->wait_listening(front_address_, 80);
    txtest::map_host(machine_, std::string(LOG_UPLOAD_BUCKET) + ".s3.ap-northeast-2.amazonaws.com", front_address_);
  }

  txtest::TempMachine machine_;
  txtest::MotoS3 moto_{machine_, LOG_UPLOAD_BUCKET};
  std::string front_address_ = txtest::random_loopback_address();
  std::string front_log_ = machine_.root() + "/front.log";
  std::unique_ptr<txtest::PeerProcess> front_;
};

TEST_F(ClockSkewTest, ArchiveArrivesFromAComputerWithAWrongClock) {
  struct Case {
    const char* offset;  // faketime's: the computer's clock against the real one
    const char* key;
    const char* front;  // what the front saw
  } cases[] = {
      {"-1h", "66660001/PC-BEHIND_03030.zip", "SKEWED\nACCEPTED\n"},
      {"+20m", "66660001/PC-AHEAD_03030.zip", "SKEWED\nACCEPTED\n"},
      {"+5m", "66660001/PC-CLOSE_03030.zip", "ACCEPTED\n"},  // within S3's 15 minutes
  };
  const std::string bytes(200 * 1024 + 3, 'z');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    std::remove(front_log_.c_str());
    machine_.write_file(kArchive, bytes);
    const std::string key = c.key;
    txtest::ProcessResult run =
        txtest::run_process({txtest::find_program("faketime"), "-f", c.offset, txtest::helper_path("tx_put_archive"),
                             moto_.key_id(), moto_.secret(), key, kArchive});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.output, "Done!\n");
    EXPECT_EQ(txtest::read_host_file(front_log_), c.front);
    EXPECT_EQ(moto_.head(key), "binary/octet-stream\n" + std::to_string(bytes.size()) + "\npublic-read\n");
  }
}

}  // namespace
