// The serial exchange port end to end, against the other end of a pseudo-terminal pair standing in for the
// other program.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <dirent.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "app/report_queue.h"
#include "core/messages.h"
#include "exchange/exchange.h"
#include "exchange_fakes.h"
#include "support/fd_probe.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::kTakeAll;
using testing::WaitUntil;

constexpr int kPort = 3;

using test::CpuSeconds;
using test::ThreadCount;
using test::ThreadCountSettlesAt;

class SerialExchange : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[256] = {};
    ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
    slaveName_ = name;
    options_.portDevices[kPort] = slaveName_;
  }
  void TearDown() override {
    exchange_.reset();
    CloseMaster();
    if (slave_ >= 0) close(slave_);
  }

  void Make(int port, int speed = 9600) {
    settings_.ExchangeSpeed = speed;
    exchange_ = std::make_unique<Exchange>(settings_, run_, window_, messages_, actions_, options_);
    exchange_->SetExchangePort(port);
    exchange_->Start();
  }
  void CloseMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }
  void PutAll(std::string_view bytes) {
    for (char c : bytes) exchange_->PutToExchangePort(static_cast<uint8_t>(c));
  }
  // Reads from the other end until `count` bytes came or `timeoutMs` passed.
  std::string ReadPeer(size_t count, int timeoutMs) { return test::ReadUpTo(master_, count, timeoutMs); }
  void WritePeer(std::string_view bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Takes the inbox, as the transmit pump does, until the text gathered has `count` bytes.
  std::string TakeUntil(size_t count, int timeoutMs) {
    std::string got;
    WaitUntil([&] { return got.size() >= count; }, timeoutMs, [&] { exchange_->TakeInbox(got, kTakeAll); });
    return got;
  }

  int master_ = -1;
  int slave_ = -1;
  std::string slaveName_;
  Settings settings_;
  RunState run_;
  testing::FakeWindow window_;
  testing::FakeMessages messages_;
  testing::RecordingActions actions_;
  ExchangeOptions options_;
  std::unique_ptr<Exchange> exchange_;
};

TEST_F(SerialExchange, ReceivedBytesReachTheOtherEndAsGiven) {
  Make(kPort);
  ASSERT_TRUE(exchange_->PortOpen());
  // Raw bytes, not the pane's normalised text: a lone CR stays a lone CR, a backspace goes as it is.
  const std::string sent = "RYRY\rline\r\nnext\n\x08\xC4\xFF";
  PutAll(sent);
  EXPECT_EQ(ReadPeer(sent.size(), 3000), sent);
  EXPECT_TRUE(messages_.Shown().empty());
}

TEST_F(SerialExchange, IncomingTextAndTokensReachTheInboxInOrder) {
  Make(kPort);
  WritePeer("one\ntwo\rthree\r\nhello ~[tx]world~ x `[rx]\r\n");
  const std::string expected = "one\r\ntwo\r\nthree\r\nhello world~ x `[rx]\r\n";
  std::string got;
  std::string beforeTx;
  WaitUntil([&] { return got.size() >= expected.size(); }, 3000,
            [&] {
              const size_t before = got.size();
              const bool hadTx = !actions_.Calls().empty();
              exchange_->TakeInbox(got, kTakeAll);
              if (!hadTx && !actions_.Calls().empty()) beforeTx = got.substr(0, before);
            });
  EXPECT_EQ(got, expected);
  // The token acted on this (the main) thread, after the text that came before it was taken.
  EXPECT_EQ(actions_.Calls(), std::vector<std::string>{"tx"});
  EXPECT_TRUE(actions_.AllOn(std::this_thread::get_id()));
  EXPECT_EQ(beforeTx, "one\r\ntwo\r\nthree\r\nhello ");
  EXPECT_GT(window_.CountPosted(WM_TX_PUMP), 0);
}

TEST_F(SerialExchange, OpenFailuresAreReportedOnceAndLeaveThePortClosed) {
  struct Case {
    const char* device;
    const char* message;
  };
  const Case cases[] = {
      {"/nonexistent/ttyX", "COM-port open error!"},
      {"/dev/null", "GetCommState error!"},  // a file that is no terminal
  };
  for (const auto& c : cases) {
    testing::FakeMessages messages;
    options_.portDevices[kPort] = c.device;
    Exchange exchange(settings_, run_, window_, messages, actions_, options_);
    exchange.SetExchangePort(kPort);
    EXPECT_FALSE(exchange.PortOpen()) << c.device;
    exchange.PutToExchangePort('x');
    EXPECT_EQ(exchange.QueuedForPort(), 0) << c.device;
    using Shown = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(messages.Shown(), (Shown{{c.message, "Velmora - COM-port error"}})) << c.device;
  }
}

TEST_F(SerialExchange, APortHeldByAnotherInstanceIsRefused) {
  Make(kPort);
  ASSERT_TRUE(exchange_->PortOpen());
  testing::FakeMessages messages;
  Exchange second(settings_, run_, window_, messages, actions_, options_);
  second.SetExchangePort(kPort);
  EXPECT_FALSE(second.PortOpen());
  ASSERT_EQ(messages.Shown().size(), 1u);
  EXPECT_EQ(messages.Shown()[0].first, "COM-port open error!");
}

TEST_F(SerialExchange, ShortWriteGivesOneMessageAndClosesThePort) {
  Make(kPort);
  ASSERT_TRUE(exchange_->PortOpen());
  CloseMaster();  // the other program has gone: writes to the port fail
  close(slave_);
  slave_ = -1;
  PutAll("abc");
  ASSERT_TRUE(WaitUntil([&] { return !messages_.Shown().empty(); }, 5000));
  EXPECT_FALSE(exchange_->PortOpen());
  const int64_t queued = exchange_->QueuedForPort();  // what the writer had not taken yet stays
  PutAll("later");
  EXPECT_EQ(exchange_->QueuedForPort(), queued);
  exchange_->Shutdown();  // once the threads have ended, no further message can come
  const auto shown = messages_.Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].first, std::strerror(EIO));
  EXPECT_EQ(shown[0].second, "Write to exchange COM-port error! (5)");
}

TEST_F(SerialExchange, APeerThatOutrunsTheInboxIsHeldBackAndLosesNothing) {
  Make(kPort);
  const std::string text = test::PlainLines(2 << 20, 11);
  // Nobody takes the inbox: the exchange stops reading the port, and the peer's writes block.
  const size_t accepted = test::WriteUntilHeldBack(master_, text, 300);
  EXPECT_LT(accepted, 512u << 10);
  EXPECT_LE(exchange_->InboxBytes(), ExchangeInbox::kCapacityBytes + 2 * Exchange::kReadChunkBytes);
  // Once the inbox is taken, the rest follows; all of it arrives once and in order.
  std::thread peer([&] { test::WriteAll(master_, std::string_view(text).substr(accepted)); });
  const std::string got = TakeUntil(text.size(), 60000);
  peer.join();
  EXPECT_TRUE(got == text) << "got " << got.size() << " of " << text.size();
}

// A peer that reads nothing: the pseudo-terminal is full, so a write of the writer thread waits (up to 18 s
// for a chunk). Closing or reopening the port must neither wait for that write nor pull the port from under
// it.
TEST_F(SerialExchange, AStalledPeerHoldsUpNeitherClosingNorReopeningThePort) {
  Make(kPort);
  ASSERT_GT(test::WriteUntilHeldBack(slave_, std::string(1 << 20, 'f'), 100), 0u);  // raw now, as the port is
  PutAll(std::string(Exchange::kWriteChunkBytes, 'x'));
  // The writer has taken bytes it cannot write: its write waits for the peer. (What it has not taken yet
  // goes to the reopened port, where the writer waits again.)
  ASSERT_TRUE(WaitUntil([&] { return exchange_->QueuedForPort() < Exchange::kWriteChunkBytes; }, 10000));
  for (int port : {kPort, 0}) {  // reopen (close, then open), then close
    const auto start = Clock::now();
    exchange_->SetExchangePort(port);
    EXPECT_LT(Clock::now() - start, 2s) << "port " << port;
    EXPECT_EQ(exchange_->PortOpen(), port != 0);
  }
  const auto start = Clock::now();
  exchange_->Shutdown();
  EXPECT_LT(Clock::now() - start, 2s);
  // Given-up writes are no errors: the port was never used by two threads at once.
  EXPECT_TRUE(messages_.Shown().empty());
}

TEST_F(SerialExchange, WithoutAPortNothingIsQueuedAndTheThreadsIdle) {
  Make(0);
  EXPECT_FALSE(exchange_->PortOpen());
  PutAll("received text");
  EXPECT_EQ(exchange_->QueuedForPort(), 0);
  const double cpuBefore = CpuSeconds();
  std::this_thread::sleep_for(600ms);
  EXPECT_LT(CpuSeconds() - cpuBefore, 0.05);
}

TEST_F(SerialExchange, AVanishedPeerDoesNotMakeTheReaderSpin) {
  Make(kPort);
  CloseMaster();
  close(slave_);
  slave_ = -1;
  const double cpuBefore = CpuSeconds();
  std::this_thread::sleep_for(600ms);
  EXPECT_LT(CpuSeconds() - cpuBefore, 0.05);
}

TEST_F(SerialExchange, ShutdownIsQuickWhenIdleAndLeavesNoThread) {
  for (int port : {0, kPort}) {
    const int threadsBefore = ThreadCount();
    Make(port);
    EXPECT_EQ(ThreadCount(), threadsBefore + 2);
    const auto start = Clock::now();
    exchange_->Shutdown();
    EXPECT_LT(Clock::now() - start, 1s) << "port " << port;
    EXPECT_TRUE(ThreadCountSettlesAt(threadsBefore))
        << "port " << port << ": " << ThreadCount() << " threads";
    EXPECT_FALSE(exchange_->PortOpen());
    exchange_.reset();
  }
}

// A report a port thread makes is shown on the main thread. The engine's report queue takes it without
// making the thread wait, so shutdown (which waits for the threads) and the report never wait for each other,
// and the report reaches the window on the main thread at the next delivery.
class MainThreadBoxes : public EngineEvents {
 public:
  void ShowMessage(std::string_view text, std::string_view caption) override {
    shown.emplace_back(std::string(text), std::string(caption));
    threads.push_back(std::this_thread::get_id());
  }
  std::vector<std::pair<std::string, std::string>> shown;
  std::vector<std::thread::id> threads;
};

TEST_F(SerialExchange, AReportFromAPortThreadNeverHoldsUpShutdownAndIsShownOnTheMainThread) {
  MainThreadBoxes boxes;
  ReportQueue reports(&boxes);
  Exchange exchange(settings_, run_, window_, reports, actions_, options_);
  exchange.SetExchangePort(kPort);
  exchange.Start();
  CloseMaster();  // a write fails: the writer reports it
  close(slave_);
  slave_ = -1;
  exchange.PutToExchangePort('a');
  ASSERT_TRUE(WaitUntil([&] { return reports.Queued() == 1; }, 5000));
  EXPECT_TRUE(boxes.shown.empty());  // not shown from the writer's thread
  const auto start = std::chrono::steady_clock::now();
  exchange.Shutdown();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  EXPECT_FALSE(exchange.ThreadsRunning());
  reports.Deliver();
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].second.rfind("Write to exchange COM-port error!", 0), 0u);
  EXPECT_EQ(boxes.threads[0], std::this_thread::get_id());
}

TEST_F(SerialExchange, GarbageFromThePeerIsHarmless) {
  Make(kPort);
  std::mt19937 random(7);
  std::string garbage(20000, '\0');
  for (char& c : garbage) c = static_cast<char>(random());
  garbage += std::string(200, '~') + std::string(300, '\r') + std::string(300, '\n') + "\r\nEND";
  WritePeer(garbage);
  std::string got;
  ASSERT_TRUE(WaitUntil([&] { return got.find("\r\nEND") != std::string::npos; }, 5000,
                        [&] { exchange_->TakeInbox(got, kTakeAll); }));
  EXPECT_EQ(got.find('\0'), std::string::npos);
  EXPECT_TRUE(actions_.AllOn(std::this_thread::get_id()));
}

// Both directions at once, checked byte for byte, while the main thread keeps taking the inbox and queueing.

struct LoadCase {
  int speed;
  size_t bytes;
};

void PrintTo(const LoadCase& c, std::ostream* os) {
  *os << c.speed << "Bd_" << c.bytes << "bytes";
}

class SerialExchangeLoad : public SerialExchange, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(SerialExchangeLoad, BothDirectionsArriveCompleteAndInOrder) {
  const auto [speed, total] = GetParam();
  Make(kPort, speed);
  ASSERT_TRUE(exchange_->PortOpen());
  std::mt19937 random(speed);
  std::string outbound(total, '\0');
  for (char& c : outbound) c = static_cast<char>(1 + random() % 255);  // every byte but NUL
  std::string inbound;
  inbound.reserve(total);
  while (inbound.size() < total) {
    for (int i = 0; i < 62; ++i) {
      char c = static_cast<char>(' ' + random() % 95);
      inbound.push_back(c == '~' || c == '`' ? 'x' : c);
    }
    inbound += "\r\n";
  }
  inbound.resize(total - total % 64);  // whole lines only

  std::string peerGot;
  std::thread peerReader([&] { peerGot = ReadPeer(outbound.size(), 60000); });
  std::thread peerWriter([&] {
    for (size_t i = 0; i < inbound.size(); i += 4096) WritePeer(inbound.substr(i, 4096));
  });

  std::string got;
  got.reserve(total);
  Clock::duration longestStep{};
  size_t queued = 0;
  const auto end = Clock::now() + 60s;
  while ((got.size() < inbound.size() || queued < outbound.size()) && Clock::now() < end) {
    const auto stepStart = Clock::now();
    const size_t n = std::min<size_t>(4096, outbound.size() - queued);
    PutAll(std::string_view(outbound).substr(queued, n));
    queued += n;
    exchange_->TakeInbox(got, kTakeAll);
    longestStep = std::max(longestStep, Clock::now() - stepStart);
    std::this_thread::sleep_for(1ms);
  }
  peerWriter.join();
  peerReader.join();
  EXPECT_TRUE(got == inbound) << "inbox got " << got.size() << " of " << inbound.size();
  EXPECT_TRUE(peerGot == outbound) << "peer got " << peerGot.size() << " of " << outbound.size();
  // The main thread never waits for the port.
  EXPECT_LT(longestStep, 100ms);
  EXPECT_TRUE(messages_.Shown().empty());
}

INSTANTIATE_TEST_SUITE_P(Speeds, SerialExchangeLoad,
                         ::testing::Values(LoadCase{921600, 1 << 20}, LoadCase{9600, 32 << 10}));

}  // namespace
}  // namespace velmora
