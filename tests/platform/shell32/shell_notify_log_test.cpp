// This layer's record of SHChangeNotify calls: Windows returns nothing from the call and
// keeps no record to read, so what is held here is this layer's own log in the machine's run
// folder (one line per call), which the shortcut tests of the product read.
// @posix-only-file: this layer's record of SHChangeNotify calls: Windows keeps none to read
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/machine/machine.h"
#include "platform/win32.h"
#include "tests/support/temp_machine.h"

namespace {

TEST(ShellNotifyTest, EachCallIsOneRecordLine) {
  txtest::TempMachine machine;
  SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_FLUSH, nullptr, nullptr);
  SHChangeNotify(SHCNE_CREATE, SHCNF_PATHA, "C:\\a.txt", nullptr);
  std::ifstream in(platform::Machine::current().run_dir() + "/shell-notifications.log");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(),
            "SHChangeNotify event=0x08000000 flags=0x1000\n"
            "SHChangeNotify event=0x00000002 flags=0x0001 item1=C:\\a.txt\n");
}


}  // namespace
