// The exchange plugged into a running engine, end to end: another program on a pseudo-terminal and a client
// on the shipped library's channel socket see every received byte as it was received, what they send is
// transmitted (decoded again from the played samples), incoming tokens act on the transmitter, a missing
// library is reported and survived, and shutdown leaves no thread behind.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/engine_driver.h"
#include "engine_driver_support.h"
#include "support/fd_probe.h"

namespace velmora {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPort = 3;  // COM3, mapped to the pseudo-terminal

using test::ThreadCount;
using test::ThreadCountSettlesAt;

class ExchangeIntegration : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/velmora-exint-XXXXXX";
    runtimeDir_ = mkdtemp(pattern);
    setenv("XDG_RUNTIME_DIR", runtimeDir_.c_str(), 1);
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(runtimeDir_); }

  void TearDown() override {
    driver_.reset();
    if (master_ >= 0) close(master_);
    if (client_ >= 0) close(client_);
  }

  // An engine with the exchange on COM3 (a pseudo-terminal whose other end the test holds) and/or a library
  // channel, started as at activation.
  void Start(bool withPort, int channel, std::string library = VELMORA_QUENBYEX_PATH) {
    Settings settings;
    ExchangeOptions options;
    options.libraryName = std::move(library);
    if (withPort) {
      int slave = -1;
      char name[256] = {};
      ASSERT_EQ(openpty(&master_, &slave, name, nullptr, nullptr), 0);
      termios raw{};
      tcgetattr(master_, &raw);
      cfmakeraw(&raw);
      tcsetattr(master_, TCSANOW, &raw);
      close(slave);  // the exchange opens the device by name
      settings.ExchangePortNumber = kPort;
      options.portDevices[kPort] = name;
    }
    settings.ExCanal = channel;
    // The exchange's threads post straight to the driver's queue, which takes posts from any thread.
    driver_ = std::make_unique<EngineDriver>(settings, nullptr, options);
    driver_->engine().Activate();
    if (withPort) {
      ASSERT_TRUE(driver_->engine().exchange().PortOpen());
    }
  }

  void ConnectClient(int channel) {
    const std::string path = runtimeDir_ + "/velmora/quenbyex-" + std::to_string(channel) + ".sock";
    client_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(connect(client_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
  }

  // Lets the engine run in step with real time (the exchange's threads work in real time) until `done`.
  bool Await(const std::function<bool()>& done, int realMs = 5000) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(realMs);
    while (Clock::now() < deadline) {
      driver_->RunFor(EngineDriver::kStepMs);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(EngineDriver::kStepMs));
    }
    return done();
  }

  // Collects what arrives on `fd` until `count` bytes are there or `realMs` have passed.
  static std::string ReadBytes(int fd, size_t count, int realMs = 3000) {
    return test::ReadUpTo(fd, count, realMs);
  }

  static void WriteBytes(int fd, const std::string& bytes) {
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  void Receive(const std::string& bytes) {
    for (const char c : bytes) driver_->engine().sink().PutRxChar(static_cast<uint8_t>(c));
  }

  // Waits until `tail` has reached the input pane, then runs until the transmission has ended.
  void TransmitWhatArrives(const std::string& tail) {
    ASSERT_TRUE(Await([&] { return driver_->input().Text().find(tail) != std::string::npos; }))
        << "input pane: " << driver_->input().Text();
    ASSERT_TRUE(driver_->RunUntilTxOff(60000));
  }

  std::string Decoded() {
    return DecodeWithReceiveChain(driver_->engine().settings(), driver_->output().Samples());
  }

  static inline std::string runtimeDir_;
  std::unique_ptr<EngineDriver> driver_;
  int master_ = -1;
  int client_ = -1;
};

TEST_F(ExchangeIntegration, BothOutputsGetEveryReceivedByteAsReceived) {
  Start(true, 1);
  ConnectClient(1);
  // Line ends of every kind and a backspace: the pane normalises and applies them, the outputs do not.
  const std::string received = "CQ\rDE\r\nK\nX\bY\n\r";
  Receive(received);
  EXPECT_EQ(ReadBytes(master_, received.size()), received);
  EXPECT_EQ(ReadBytes(client_, received.size()), received);
  EXPECT_EQ(driver_->rx().Text(), "CQ\r\nDE\r\nK\r\nY\r\n");
}

TEST_F(ExchangeIntegration, TextFromThePortIsTransmittedWithOneLineBreakPerLineEnd) {
  Start(true, 0);
  WriteBytes(master_, "A\nB\rC\r\nD E");
  TransmitWhatArrives("D E");
  EXPECT_EQ(driver_->sent().Text(), "A\r\nB\r\nC\r\nD E");
  EXPECT_EQ(Decoded(), "A\r\nB\r\nC\r\nD E");
}

TEST_F(ExchangeIntegration, IncomingTokensActOnTheTransmitter) {
  Start(true, 0);
  WriteBytes(master_, "~[tx]");
  ASSERT_TRUE(Await([&] { return driver_->transmitter().State() != TxState::Off; }));
  EXPECT_EQ(driver_->input().Text(), "");
  ASSERT_TRUE(driver_->RunUntilTxOff(60000));  // nothing to send: it idles out

  // "~" and a space are plain text; the deferred rx ends the transmission once "~ 1" has gone out, and the
  // text after it needs a transmission of its own.
  const int opened = driver_->output().OpenCount();
  WriteBytes(master_, "~ 1`[rx]WORLD");
  TransmitWhatArrives("WORLD");
  ASSERT_TRUE(driver_->RunUntil([&] { return driver_->sent().Text() == "~ 1WORLD"; }, 60000))
      << driver_->sent().Text();
  ASSERT_TRUE(driver_->RunUntilTxOff(60000));
  EXPECT_EQ(driver_->output().OpenCount() - opened, 2);
}

TEST_F(ExchangeIntegration, WhatALibraryClientWritesIsTransmitted) {
  Start(false, 2);
  ASSERT_TRUE(driver_->engine().run().ExchangeLibReady);
  ConnectClient(2);
  WriteBytes(client_, "CQ DE LIB\n73 `[rx]");
  TransmitWhatArrives("73");
  EXPECT_EQ(driver_->sent().Text(), "CQ DE LIB\r\n73 ");
  EXPECT_EQ(Decoded(), "CQ DE LIB\r\n73 ");
}

TEST_F(ExchangeIntegration, AMissingLibraryIsReportedAndTheEngineGoesOn) {
  Start(true, 1, "/nonexistent/libquenbyex.so");
  ASSERT_EQ(driver_->messages().shown.size(), 1u);
  EXPECT_EQ(driver_->messages().shown[0].text, "QUENBYEX.DLL initialization error!");
  EXPECT_EQ(driver_->messages().shown[0].caption, "Error");
  EXPECT_FALSE(driver_->engine().run().ExchangeLibReady);
  WriteBytes(master_, "OK");
  TransmitWhatArrives("OK");
  EXPECT_EQ(driver_->sent().Text(), "OK");
}

TEST_F(ExchangeIntegration, ShutdownStopsEveryThreadQuicklyAndOnlyOnce) {
  const int before = ThreadCount();
  Start(true, 0);
  EXPECT_GE(ThreadCount(), before + 2);  // the writer and the reader
  driver_->Type("TEST");                 // a transmission is on while closing
  ASSERT_NE(driver_->transmitter().State(), TxState::Off);

  const auto start = Clock::now();
  driver_->Close();
  const auto elapsed = Clock::now() - start;
  RecordProperty("shutdown_ms",
                 static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
  EXPECT_LT(elapsed, std::chrono::seconds(1));
  EXPECT_TRUE(driver_->engine().run().ClosingFlag);
  EXPECT_TRUE(driver_->engine().Closed());
  EXPECT_FALSE(driver_->engine().exchange().ThreadsRunning());
  EXPECT_FALSE(driver_->engine().exchange().PortOpen());
  EXPECT_FALSE(driver_->output().IsOpen());
  EXPECT_TRUE(ThreadCountSettlesAt(before)) << ThreadCount() << " threads, " << before << " before";

  // Received characters after closing no longer reach the port; a second shutdown does nothing.
  Receive("LATE");
  EXPECT_EQ(ReadBytes(master_, 1, 300), "");
  driver_->Close();
  EXPECT_EQ(driver_->output().CloseCount(), 1);
}

}  // namespace
}  // namespace velmora
