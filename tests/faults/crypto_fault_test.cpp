// A controller whose hash library cannot be loaded: the S3 client's hashing fails inside the
// upload, the failure is reported as the upload's error, and the controller goes on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/win32.h"
#include "tests/faults/fault_support.h"
#include "tests/support/controller_process.h"
#include "tests/support/host_file.h"
#include "tests/support/open_s3.h"
#include "tests/support/temp_machine.h"

namespace {

using namespace std::chrono_literals;
using txfault::wait_for;

// The dynamic loader finds libcrypto by its soname in LD_LIBRARY_PATH first: an empty file
// there is a library that cannot be loaded, as on a system whose copy is broken. libcurl
// needs it too, so the process has no hashing and no transport.
TEST(CryptoFaultTest, UnloadableLibcryptoFailsTheUploadAndTheControllerGoesOn) {
  txtest::TempMachine machine;
  txtest::OpenS3 s3(machine);
  const std::string broken = machine.root() + "/broken-libs";
  std::filesystem::create_directories(broken);
  std::ofstream(broken + "/libcrypto.so.3").close();
  machine.write_file("C:\\talvex\\bin\\txconfig.ini", "[config]\r\nhospitalid=66660001\r\nchartcode=3030\r\n");
  machine.write_file("C:\\talvex\\log\\app.log", "another program's log\r\n");

  txtest::ControllerProcess controller(machine);
  HWND window = controller.start({"LD_LIBRARY_PATH=" + broken});
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(PostMessageA(window, WM_USER + 1401, 0, 0));
  const std::string debug = machine.root() + "/debug.log";
  const std::string report = "PutObject error: InternalFailureSHA-256 unavailable: " + broken + "/libcrypto.so.3";
  ASSERT_TRUE(wait_for([&] { return txtest::read_host_file(debug).find(report) != std::string::npos; }, 60s))
      << txtest::read_host_file(debug);
  EXPECT_EQ(txtest::read_host_file(debug).find("upload done"), std::string::npos);

  // The job ended as jobs end: the archive is deleted, and the next request is answered.
  EXPECT_TRUE(wait_for([&] { return !machine.exists("C:\\talvex\\bulogzip.zip"); }));
  EXPECT_EQ(txtest::ControllerProcess::copy_text(window, 16, "after-crypto"), 0);
  EXPECT_TRUE(controller.wait_for_log(txfault::started("after-crypto"), 30s)) << controller.log();
  EXPECT_EQ(s3.keys(), "");
}

}  // namespace
