// The control socket's server without a toolkit: it answers each line a client sends and posts the messages
// asked for, refuses what it must, and shares its path with another Velmora as the exchange library's
// channels do.
#include "app/control_socket_server.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/control_socket.h"
#include "core/messages.h"
#include "core/scratch_folder.h"

namespace velmora {
namespace {

// A client of the socket at `path`: connect, send, read answers.
class Client {
 public:
  explicit Client(const std::string& path) : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  ~Client() { ::close(fd_); }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;
  bool Connected() const { return connected_; }
  void Send(std::string_view bytes) {
    ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), (ssize_t)bytes.size());
  }
  // What the server sent until it closed the connection or `lines` lines came, serving it meanwhile.
  std::string Read(ControlSocketServer& server, int lines) {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline &&
           std::count(text.begin(), text.end(), '\n') < lines) {
      server.Service();
      char buffer[256];
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n == 0) break;
      if (n > 0) {
        text.append(buffer, static_cast<size_t>(n));
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }
    return text;
  }

 private:
  int fd_;
  bool connected_ = false;
};

class ControlSocketServerTest : public ::testing::Test {
 protected:
  ScratchFolder folder;
  std::string dir = folder.File("velmora");
  std::string path = dir + "/control.sock";
  std::vector<int> posted;
  ControlSocketServer server{[this](int message) { posted.push_back(message); }};
};

TEST_F(ControlSocketServerTest, AnswersEachLineAndPostsWhatWasAsked) {
  ASSERT_EQ(server.Start(path), ControlSocketServer::StartResult::kListening) << server.ErrorText();
  struct stat st {};
  ASSERT_EQ(::stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  Client a(path), b(path);
  ASSERT_TRUE(a.Connected() && b.Connected());
  a.Send("0x8195\n 33175 \r\n\n0x81");  // an empty line gets no answer; "0x81" waits for the rest of its line
  b.Send("33171\n");
  EXPECT_EQ(a.Read(server, 2), "OK\nOK\n");
  EXPECT_EQ(b.Read(server, 1), "OK\n");
  a.Send("92\n");  // 0x8192, the pump: not for other programs
  EXPECT_EQ(a.Read(server, 1).rfind("ERROR ", 0), 0u);
  EXPECT_EQ(posted, std::vector<int>({WM_TX_ON, 0x8197, WM_TX_OFF}));
}

TEST_F(ControlSocketServerTest, AnOverlongLineClosesItsClientAndOthersGoOn) {
  ASSERT_EQ(server.Start(path), ControlSocketServer::StartResult::kListening);
  Client flooder(path), other(path);
  flooder.Send(std::string(ControlSocketServer::kMaxLineBytes + 1, 'x'));
  EXPECT_EQ(flooder.Read(server, 2), "ERROR line too long\n");  // then the connection ends
  other.Send("0x8195\n");
  EXPECT_EQ(other.Read(server, 1), "OK\n");
  EXPECT_EQ(posted, std::vector<int>({WM_TX_ON}));
}

TEST_F(ControlSocketServerTest, ALiveSocketIsLeftToItsOwnerAndAStaleOneIsReplaced) {
  ASSERT_EQ(server.Start(path), ControlSocketServer::StartResult::kListening);
  {
    std::vector<int> second;
    ControlSocketServer other([&second](int message) { second.push_back(message); });
    EXPECT_EQ(other.Start(path), ControlSocketServer::StartResult::kInUse);
    EXPECT_NE(other.ErrorText().find(path), std::string::npos);
  }  // the refused server removes nothing
  Client client(path);
  client.Send("0x8193\n");
  EXPECT_EQ(client.Read(server, 1), "OK\n");

  // A socket nobody answers on (its program ended without removing it) is replaced.
  const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string stalePath = dir + "/stale.sock";
  stalePath.copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(stale);
  ControlSocketServer replacing([](int) {});
  EXPECT_EQ(replacing.Start(stalePath), ControlSocketServer::StartResult::kListening)
      << replacing.ErrorText();
}

TEST_F(ControlSocketServerTest, RemovesOnlyItsOwnSocketWhenItEnds) {
  {
    ControlSocketServer first([](int) {});
    ASSERT_EQ(first.Start(path), ControlSocketServer::StartResult::kListening);
  }
  EXPECT_NE(::access(path.c_str(), F_OK), 0);
  {
    ControlSocketServer first([](int) {});
    ASSERT_EQ(first.Start(path), ControlSocketServer::StartResult::kListening);
    ::unlink(path.c_str());  // another program takes the path over meanwhile
    ASSERT_EQ(server.Start(path), ControlSocketServer::StartResult::kListening);
  }
  Client client(path);  // the newcomer's socket outlived the first server
  EXPECT_TRUE(client.Connected());
}

TEST_F(ControlSocketServerTest, SomethingElseAtThePathOrNoFolderIsRefused) {
  ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
  WriteBytes(path, "not a socket");
  EXPECT_EQ(server.Start(path), ControlSocketServer::StartResult::kFailed);
  EXPECT_EQ(ReadBytes(path), "not a socket");
  EXPECT_EQ(server.Fd(), -1);
  EXPECT_EQ(server.Start(folder.File("missing/deeper/control.sock")),
            ControlSocketServer::StartResult::kFailed);
}

TEST_F(ControlSocketServerTest, TheProgramsClientIsAnswered) {
  EXPECT_FALSE(SendControlMessage(path, WM_TX_ON, 500).ok);  // nobody listens
  ASSERT_EQ(server.Start(path), ControlSocketServer::StartResult::kListening);
  std::jthread serving([this](std::stop_token stop) {
    while (!stop.stop_requested()) {
      server.Service();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  EXPECT_TRUE(SendControlMessage(path, WM_TX_OFF).ok);
  const ControlResult refused = SendControlMessage(path, WM_TX_PUMP);
  EXPECT_FALSE(refused.ok);
  EXPECT_NE(refused.message.find("ERROR"), std::string::npos) << refused.message;
  serving.request_stop();
  serving.join();
  EXPECT_EQ(posted, std::vector<int>({WM_TX_OFF}));
}

}  // namespace
}  // namespace velmora
