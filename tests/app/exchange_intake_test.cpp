// A sender far ahead of the transmitter, on the serial port and on a library channel: everything it sends
// reaches the transmit code queue once and in order, tokens acting where they stand, while the input pane
// never holds more than a portion ahead of the pump (the rest waits in the exchange, and the sender waits
// for it). The synthesiser is replaced by a stand-in that empties the code queue at once
// (exchange_intake_support.h), so that megabytes need not be played at 45 baud.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "exchange_intake_support.h"
#include "support/fd_probe.h"

namespace velmora {
namespace {

enum class Input { kSerialPort, kLibraryChannel };

class ExchangeIntake : public ::testing::TestWithParam<Input> {
 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/velmora-intake-XXXXXX";
    runtimeDir_ = mkdtemp(pattern);
    setenv("XDG_RUNTIME_DIR", runtimeDir_.c_str(), 1);
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(runtimeDir_); }

  static inline std::string runtimeDir_;
};

TEST_P(ExchangeIntake, ASenderFarAheadIsTakenWholeInOrderWithASmallPane) {
  Settings settings;
  ExchangeOptions options;
  options.libraryName = VELMORA_QUENBYEX_PATH;
  int master = -1;
  if (GetParam() == Input::kSerialPort) {
    master = test::OpenPeerPort(settings, options);
    ASSERT_GE(master, 0);
  } else {
    settings.ExCanal = 4;
  }
  test::IntakeLoop loop(settings, options);
  const int sender = GetParam() == Input::kSerialPort ? master : test::ConnectToChannel(4);
  ASSERT_GE(sender, 0);

  // Half a megabyte, several times what the exchange, the socket or port and the pane hold together, with a
  // token in each 128 kB that acts on the transmitter (already on: nothing changes) and leaves no text.
  std::string text;
  std::string expected;
  for (unsigned part = 0; part < 16; ++part) {
    const std::string lines = test::PlainLines(32 << 10, part);
    text += lines;
    expected += lines;
    if (part % 4 == 3) text += "~[tx]";
  }
  std::thread writer([&] { test::WriteAll(sender, text); });
  const bool whole = loop.RunUntilTaken(expected.size(), 120000);
  writer.join();
  close(sender);
  EXPECT_TRUE(whole) << "taken " << loop.Taken().size() << " of " << expected.size();
  EXPECT_TRUE(loop.Taken() == expected);
  EXPECT_LT(loop.LargestUnsent(), 1024 + 4096);
  EXPECT_TRUE(loop.messages().shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Inputs, ExchangeIntake,
                         ::testing::Values(Input::kSerialPort, Input::kLibraryChannel), [](const auto& info) {
                           return info.param == Input::kSerialPort ? "SerialPort" : "LibraryChannel";
                         });

}  // namespace
}  // namespace velmora
