// The exchange library seen from Velmora: loading by name, the channels, and the library that ships with
// Velmora reached by a client on its channel socket.
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/messages.h"
#include "exchange/exchange.h"
#include "exchange_fakes.h"
#include "support/fd_probe.h"

namespace velmora {
namespace {

using testing::kTakeAll;
using testing::WaitUntil;
namespace fs = std::filesystem;

using test::ThreadCount;
using test::ThreadCountSettlesAt;

class ExchangeLibraryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/velmora-exlib-XXXXXX";
    runtimeDir_ = mkdtemp(pattern);
    setenv("XDG_RUNTIME_DIR", runtimeDir_.c_str(), 1);
  }
  static void TearDownTestSuite() { fs::remove_all(runtimeDir_); }

  std::unique_ptr<Exchange> Make(int channel, ExchangeOptions options = {}) {
    settings_.ExCanal = channel;
    auto exchange =
        std::make_unique<Exchange>(settings_, run_, window_, messages_, actions_, std::move(options));
    exchange->Start();
    return exchange;
  }
  static std::string SocketPath(int channel) {
    return runtimeDir_ + "/velmora/quenbyex-" + std::to_string(channel) + ".sock";
  }
  static sockaddr_un Address(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    return address;
  }
  // Connects `fd` (a new socket when -1) to the channel; the socket, or -1 when the connection failed.
  static int Connect(int channel, int fd = -1) {
    if (fd < 0) fd = socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = Address(SocketPath(channel));
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      close(fd);
      return -1;
    }
    return fd;
  }
  // Another program's listening socket at `path`.
  static int Listen(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = Address(path);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(fd, 4) != 0) {
      close(fd);
      return -1;
    }
    return fd;
  }
  // Puts `byte` until every client has received at least one byte (a client is served once the library's
  // thread has accepted it).
  bool AllServed(Exchange& exchange, const std::vector<int>& clients) {
    std::vector<bool> served(clients.size());
    return WaitUntil([&] { return std::all_of(served.begin(), served.end(), [](bool s) { return s; }); },
                     5000,
                     [&] {
                       exchange.PutToExchangeLibrary('x');
                       for (size_t i = 0; i < clients.size(); ++i) {
                         if (!served[i]) served[i] = !ReadClient(clients[i], 1, 1).empty();
                       }
                     });
  }
  static std::string ReadClient(int fd, size_t count, int timeoutMs) {
    return test::ReadUpTo(fd, count, timeoutMs);
  }
  void PutAll(Exchange& exchange, std::string_view bytes) {
    for (char c : bytes) exchange.PutToExchangeLibrary(static_cast<uint8_t>(c));
  }

  static inline std::string runtimeDir_;
  Settings settings_;
  RunState run_;
  testing::FakeWindow window_;
  testing::FakeMessages messages_;
  testing::RecordingActions actions_;
};

// A channel change as the engine makes it: the channel is set at once and initialised by the first timer
// tick at least 100 ms later; nothing waits in between.
void ChangeChannel(Exchange& exchange, int channel) {
  constexpr int64_t kNowMs = 5000;
  exchange.SetChannel(channel, kNowMs);
  EXPECT_FALSE(exchange.LibraryReady()) << "at once";
  exchange.Tick(kNowMs + Exchange::kChannelPauseMs - 1);
  EXPECT_FALSE(exchange.LibraryReady()) << "before the pause is over";
  exchange.Tick(kNowMs + Exchange::kChannelPauseMs);
  EXPECT_FALSE(exchange.ChannelChangePending());
}

TEST_F(ExchangeLibraryTest, LoadsByNameAndInitialisesEveryChannel) {
  const int threadsBefore = ThreadCount();
  auto exchange = Make(1);  // found beside the test program
  EXPECT_TRUE(exchange->LibraryReady());
  for (int channel = 2; channel <= 9; ++channel) {
    ChangeChannel(*exchange, channel);
    EXPECT_TRUE(exchange->LibraryReady()) << channel;
    EXPECT_EQ(settings_.ExCanal, channel);
    struct stat st {};
    ASSERT_EQ(stat(SocketPath(channel).c_str(), &st), 0) << channel;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << channel;
  }
  struct stat dir {};
  ASSERT_EQ(stat((runtimeDir_ + "/velmora").c_str(), &dir), 0);
  EXPECT_EQ(dir.st_mode & 0777, 0700u);

  ChangeChannel(*exchange, 0);  // none: not ready, and nothing goes to the library
  EXPECT_FALSE(exchange->LibraryReady());
  EXPECT_FALSE(exchange->PullLibrarySymbol());
  EXPECT_TRUE(messages_.Shown().empty());
  exchange->Shutdown();
  // Unloading the library stops its nine channel threads and removes their sockets. Counted against the
  // process before loading, not the moment before unloading: a thread of the exchange's own may still be on
  // its way out then, and counting it made the test fail now and then.
  EXPECT_GE(ThreadCount(), threadsBefore + 9) << "a thread per channel while loaded";
  exchange.reset();
  EXPECT_TRUE(ThreadCountSettlesAt(threadsBefore))
      << ThreadCount() << " threads left, " << threadsBefore << " before loading";
  EXPECT_FALSE(fs::exists(SocketPath(1)));
}

TEST_F(ExchangeLibraryTest, ClientSeesWhatIsPutAndWhatItSendsIsPulled) {
  auto exchange = Make(4);
  ASSERT_TRUE(exchange->LibraryReady());
  const int client = Connect(4);
  ASSERT_GE(client, 0);
  const int vanishing = Connect(4);  // connects and goes: no harm to the others
  ASSERT_GE(vanishing, 0);
  close(vanishing);

  const std::string received = "CQ CQ\rDE TEST\r\n\x08\xE9";
  PutAll(*exchange, received);
  EXPECT_EQ(ReadClient(client, received.size(), 3000), received);

  const std::string sent = "hello\n~[tx]there `[rx]";
  ASSERT_EQ(write(client, sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
  std::string got;
  const std::string expected = "hello\r\nthere `[rx]";
  ASSERT_TRUE(WaitUntil([&] { return got.size() >= expected.size(); }, 3000,
                        [&] {
                          exchange->PullFromLibrary(false, 0);
                          exchange->TakeInbox(got, kTakeAll);
                        }));
  EXPECT_EQ(got, expected);
  EXPECT_EQ(actions_.Calls(), std::vector<std::string>{"tx"});
  close(client);
  exchange->Shutdown();
  EXPECT_FALSE(run_.ExchangeLibReady);
}

TEST_F(ExchangeLibraryTest, PullFollowsTheTransmitterAndTheWaitingInput) {
  auto exchange = Make(5);
  ASSERT_TRUE(exchange->LibraryReady());
  const int client = Connect(5);
  ASSERT_GE(client, 0);
  ASSERT_EQ(write(client, "abcdef", 6), 6);
  // Wait until the library holds the bytes: one pull brings the first.
  ASSERT_TRUE(WaitUntil([&] { return exchange->PullLibrarySymbol(); }, 3000));
  std::string got;
  struct Step {
    bool transmitting;
    int blocksInDevice;
    int blocksWaiting;
    const char* expectedSoFar;
  };
  const Step steps[] = {
      {true, 3, 0, "ab"},  // sending with room in the device: one symbol per call
      {true, 3, 0, "abc"},
      {false, 0, 1, "abc"},    // an input block waits: the pull stops before taking anything
      {true, 8, 0, "abcdef"},  // sending with a full device: everything the library holds
  };
  for (const auto& step : steps) {
    run_.BlocksWaiting = step.blocksWaiting;
    exchange->PullFromLibrary(step.transmitting, step.blocksInDevice);
    exchange->TakeInbox(got, kTakeAll);
    EXPECT_EQ(got, step.expectedSoFar);
  }
  run_.BlocksWaiting = 0;
  close(client);
}

TEST_F(ExchangeLibraryTest, AClientThatOutrunsVelmoraIsHeldBackAndLosesNothing) {
  auto exchange = Make(3);
  ASSERT_TRUE(exchange->LibraryReady());
  const int client = Connect(3);
  ASSERT_GE(client, 0);
  const int sendBuffer = 64 << 10;  // what the socket itself holds stays small (the kernel doubles it)
  setsockopt(client, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
  const std::string text = test::PlainLines(2 << 20, 5);
  // Velmora pulls nothing: the library stops reading the client, and the client's writes block.
  const size_t accepted = test::WriteUntilHeldBack(client, text, 300);
  EXPECT_LT(accepted, 512u << 10);
  // Pulled now, the rest follows; all of it arrives once and in order.
  std::thread sender([&] { test::WriteAll(client, std::string_view(text).substr(accepted)); });
  std::string got;
  WaitUntil([&] { return got.size() >= text.size(); }, 60000,
            [&] {
              exchange->PullFromLibrary(false, 0);
              exchange->TakeInbox(got, kTakeAll);
            });
  sender.join();
  EXPECT_TRUE(got == text) << "got " << got.size() << " of " << text.size();
  close(client);
}

TEST_F(ExchangeLibraryTest, RunningOutOfDescriptorsMakesTheChannelWaitInsteadOfSpinning) {
  auto exchange = Make(8);
  ASSERT_TRUE(exchange->LibraryReady());
  std::vector<int> clients;
  for (int i = 0; i < 3; ++i) clients.push_back(socket(AF_UNIX, SOCK_STREAM, 0));
  // Every descriptor below a lowered limit in use: the library's accept fails for want of one.
  rlimit saved{};
  getrlimit(RLIMIT_NOFILE, &saved);
  rlimit lowered = saved;
  lowered.rlim_cur = static_cast<rlim_t>(clients.back() + 16);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
  std::vector<int> fillers;
  for (int fd; (fd = dup(0)) >= 0;) fillers.push_back(fd);
  for (int& c : clients) c = Connect(8, c);
  const double cpuBefore = test::CpuSeconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const double cpu = test::CpuSeconds() - cpuBefore;
  for (int fd : fillers) close(fd);
  setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_LT(cpu, 0.1);
  // With descriptors free again, the clients that waited are taken in.
  for (int c : clients) ASSERT_GE(c, 0);
  EXPECT_TRUE(AllServed(*exchange, clients));
  for (int c : clients) close(c);
}

TEST_F(ExchangeLibraryTest, ClientsBeyondSixtyFourAreRefused) {
  auto exchange = Make(7);
  ASSERT_TRUE(exchange->LibraryReady());
  std::vector<int> clients;
  for (int i = 0; i < 64; ++i) clients.push_back(Connect(7));
  const int extra = Connect(7);
  ASSERT_GE(extra, 0);
  EXPECT_TRUE(test::ClosedByPeer(extra, 5000));
  close(extra);
  EXPECT_TRUE(AllServed(*exchange, clients));
  // A place that comes free is taken by the next one.
  close(clients.back());
  clients.back() = Connect(7);
  EXPECT_TRUE(AllServed(*exchange, {clients.back()}));
  for (int c : clients) close(c);
}

// A second program on the same channel: while its listener lives, the channel is refused and its socket kept;
// a socket nobody listens on any more is taken over; a socket that has since become another's is not removed
// when the library is unloaded.
TEST_F(ExchangeLibraryTest, AChannelHeldByALiveListenerIsRefusedAndItsSocketKept) {
  fs::create_directories(runtimeDir_ + "/velmora");
  fs::permissions(runtimeDir_ + "/velmora", fs::perms::owner_all);
  const int other = Listen(SocketPath(6));
  ASSERT_GE(other, 0);
  auto exchange = Make(6);
  EXPECT_FALSE(exchange->LibraryReady());
  using Shown = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(messages_.Shown(), (Shown{{"QUENBYEX.DLL initialization error!", "Error"}}));
  const int probe = Connect(6);
  ASSERT_GE(probe, 0);
  close(probe);
  pollfd waiting{other, POLLIN, 0};
  EXPECT_EQ(poll(&waiting, 1, 3000), 1);  // the probe reached the other program

  close(other);  // its socket stays behind, stale
  ChangeChannel(*exchange, 6);
  ASSERT_TRUE(exchange->LibraryReady());
  const int client = Connect(6);
  ASSERT_GE(client, 0);
  EXPECT_TRUE(AllServed(*exchange, {client}));
  close(client);

  unlink(SocketPath(6).c_str());
  const int next = Listen(SocketPath(6));
  ASSERT_GE(next, 0);
  exchange.reset();
  const int late = Connect(6);
  EXPECT_GE(late, 0);
  if (late >= 0) close(late);
  close(next);
}

TEST_F(ExchangeLibraryTest, MissingOrBrokenLibraryIsReportedAndTheProgramGoesOn) {
  const std::string garbage = runtimeDir_ + "/libgarbage.so";
  std::ofstream(garbage) << "this is not a shared library";
  const std::string cases[] = {
      "libquenbyex-missing.so",  // by name, nowhere to be found
      runtimeDir_ + "/none.so",  // by path
      garbage,                   // not a library at all
      "libm.so.6",               // a library without the entry points
  };
  for (const auto& name : cases) {
    testing::FakeMessages messages;
    settings_.ExCanal = 2;
    ExchangeOptions options;
    options.libraryName = name;
    Exchange exchange(settings_, run_, window_, messages, actions_, options);
    exchange.Start();
    EXPECT_FALSE(exchange.LibraryReady()) << name;
    using Shown = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(messages.Shown(), (Shown{{"QUENBYEX.DLL initialization error!", "Error"}})) << name;
    exchange.PutToExchangeLibrary('x');
    EXPECT_FALSE(exchange.PullLibrarySymbol()) << name;
    exchange.Shutdown();
  }
}

TEST_F(ExchangeLibraryTest, LoadsByPathAndRefusesChannelsOutsideOneToNine) {
  ExchangeOptions options;
  options.libraryName = VELMORA_QUENBYEX_PATH;
  auto exchange = Make(9, options);
  EXPECT_TRUE(exchange->LibraryReady());
  ChangeChannel(*exchange, 10);
  EXPECT_FALSE(exchange->LibraryReady());
  ASSERT_EQ(messages_.Shown().size(), 1u);
  EXPECT_EQ(messages_.Shown()[0].first, "QUENBYEX.DLL initialization error!");
}

}  // namespace
}  // namespace velmora
