// The control socket's line format, its client against a server of the test's own, and the folder and path
// checks the server relies on.
#include "app/control_socket.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "core/messages.h"
#include "core/scratch_folder.h"

namespace velmora {
namespace {

TEST(ControlSocket, AcceptsOnlyTheMessagesOtherProgramsMaySend) {
  const std::vector<std::pair<std::string, std::optional<int>>> cases = {
      {"0x8195", WM_TX_ON},           {"33173", WM_TX_ON},
      {" 0x8193\r\n", WM_TX_OFF},     {"0X8194", 0x8194},
      {"0x8197\n", 0x8197},           {"0x8196", std::nullopt},
      {"0x81F5", std::nullopt},  // the sound card's own message is not for other programs
      {"0x8191", std::nullopt},       {"tx", std::nullopt},
      {"0x", std::nullopt},           {"", std::nullopt},
      {"8195", std::nullopt},  // decimal 8195, not the hexadecimal number
      {"999999999999", std::nullopt},
  };
  for (const auto& [line, message] : cases) EXPECT_EQ(ParseControlLine(line), message) << "[" << line << "]";
  EXPECT_EQ(ControlReply(WM_TX_ON), "OK\n");
  EXPECT_EQ(ControlReply(std::nullopt).rfind("ERROR ", 0), 0u);
}

// A listening socket of the test's own that answers the first line of one client with `reply` (nothing
// when empty) and records the line.
class OneShotServer {
 public:
  OneShotServer(const std::string& path, std::string reply) : reply_(std::move(reply)) {
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, path.size());
    EXPECT_EQ(::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(listener_, 1), 0);
    thread_ = std::thread([this] {
      const int client = ::accept(listener_, nullptr, nullptr);
      char buffer[64];
      for (ssize_t got;
           line_.find('\n') == std::string::npos && (got = ::read(client, buffer, sizeof buffer)) > 0;)
        line_.append(buffer, static_cast<size_t>(got));
      if (!reply_.empty()) [[maybe_unused]]
        ssize_t written = ::write(client, reply_.data(), reply_.size());
      char ignored;
      [[maybe_unused]] ssize_t closedByPeer = ::read(client, &ignored, 1);  // until the client has gone
      ::close(client);
    });
  }
  ~OneShotServer() {
    thread_.join();
    ::close(listener_);
  }
  std::string Line() {
    thread_.join();
    thread_ = std::thread([] {});
    return line_;
  }

 private:
  int listener_ = -1;
  std::string reply_;
  std::string line_;
  std::thread thread_;
};

TEST(ControlSocket, TheClientSendsOneLineAndReportsTheAnswer) {
  ScratchFolder folder;
  const std::string path = folder.File("control.sock");
  EXPECT_EQ(ProbeSocketPath(path), SocketPathState::kFree);
  const ControlResult absent = SendControlMessage(path, WM_TX_ON);
  EXPECT_FALSE(absent.ok);
  EXPECT_NE(absent.message.find("not running"), std::string::npos) << absent.message;
  {
    OneShotServer server(path, "OK\n");
    EXPECT_TRUE(SendControlMessage(path, WM_TX_ON).ok);
    EXPECT_EQ(server.Line(), "0x8195\n");
  }
  std::filesystem::remove(path);
  {
    OneShotServer server(path, "ERROR unknown message\n");
    const ControlResult refused = SendControlMessage(path, WM_TX_OFF);
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.message.find("unknown message"), std::string::npos) << refused.message;
  }
  std::filesystem::remove(path);
  {
    OneShotServer server(path, "");  // a program that takes the line and never answers
    const ControlResult silent = SendControlMessage(path, WM_TX_ON, 200);
    EXPECT_FALSE(silent.ok);
    EXPECT_NE(silent.message.find("did not answer"), std::string::npos) << silent.message;
  }
}

TEST(ControlSocket, ProbingTellsALiveSocketFromALeftOverOneAndFromAnythingElse) {
  ScratchFolder folder;
  const std::string path = folder.File("probe.sock");
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, path.size());
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  EXPECT_EQ(ProbeSocketPath(path), SocketPathState::kLive);
  ::close(listener);  // the file stays: what a program that ended leaves behind
  EXPECT_EQ(ProbeSocketPath(path), SocketPathState::kStale);
  WriteBytes(folder.File("file"), "x");
  EXPECT_EQ(ProbeSocketPath(folder.File("file")), SocketPathState::kOther);
}

TEST(ControlSocket, TheRuntimeFolderIsTheUsersAlone) {
  ScratchFolder folder;
  std::string error;
  const std::string fresh = folder.File("velmora");
  ASSERT_TRUE(MakePrivateFolder(fresh, error)) << error;
  struct stat st {};
  ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ::chmod(fresh.c_str(), 0755);  // an existing folder open to others is made private
  ASSERT_TRUE(MakePrivateFolder(fresh, error)) << error;
  ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  std::filesystem::create_directory_symlink(fresh, folder.File("link"));
  EXPECT_FALSE(MakePrivateFolder(folder.File("link"), error));  // a link planted in its place is refused
  EXPECT_FALSE(error.empty());

  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::optional<std::string> saved = runtime ? std::optional<std::string>(runtime) : std::nullopt;
  ::setenv("XDG_RUNTIME_DIR", folder.Path().c_str(), 1);
  EXPECT_EQ(ControlSocketPath(), folder.File("velmora") + "/control.sock");
  ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(ControlSocketPath(), "/tmp/velmora-" + std::to_string(::getuid()) + "/control.sock");
  if (saved) ::setenv("XDG_RUNTIME_DIR", saved->c_str(), 1);
}

}  // namespace
}  // namespace velmora
