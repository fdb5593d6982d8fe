// The control socket's server without a toolkit (app/control_socket.h has the path, the folder, the line
// format and the client), for the programs that run the engine without a window: velmora-cli terminal serves
// the same socket, with the same protocol, as the window does.
//
// No thread of its own: its one descriptor (an epoll set of the listener and the clients) becomes readable
// when there is something to do, and Service does it without waiting, so a poll() loop, or a socket
// notifier, drives it. Each line a client sends is answered at once; the messages it names are handed to
// `post` (the main window's PostMessage). A socket another program still listens on is left alone (that
// program keeps the messages); one nobody answers on any more is replaced; only the server's own socket is
// removed when it ends. Clients of another user are refused (the folder keeps them out already). Main
// thread.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

class ControlSocketServer {
 public:
  static constexpr size_t kMaxLineBytes = 256;  // far above the longest line; bounds a client's buffer
  static constexpr size_t kMaxClients = 16;     // a few scripts at once; further ones are closed at once

  enum class StartResult { kListening, kInUse, kFailed };

  // `post` gets the number of each message a client asked for (0x8195, 0x8193, and the two ignored ones).
  explicit ControlSocketServer(std::function<void(int message)> post);
  ~ControlSocketServer();
  ControlSocketServer(const ControlSocketServer&) = delete;  // owns descriptors and a socket file
  ControlSocketServer& operator=(const ControlSocketServer&) = delete;

  // Creates the folder (when missing) and listens at `path`. kInUse: another program listens there;
  // kFailed: the folder or the socket could not be made. ErrorText says why.
  StartResult Start(const std::string& path);
  const std::string& ErrorText() const { return error_; }
  const std::string& Path() const { return path_; }

  // Readable when Service has work; -1 before a successful Start.
  int Fd() const { return epoll_; }
  // Accepts new clients, answers every complete line they sent, closes those that have gone or sent a line
  // longer than kMaxLineBytes. Never waits.
  void Service();

 private:
  struct Client {
    int fd = -1;
    std::string line;
  };

  void Fail(const std::string& what);
  void Accept();
  bool ReadFrom(Client& client);                       // false when the client is to be closed
  bool Reply(Client& client, std::string_view reply);  // false when the client has gone
  void Close(size_t index);
  void RemoveOwnSocket();

  std::function<void(int)> post_;
  std::string path_;
  std::string error_;
  int listener_ = -1;
  int epoll_ = -1;
  dev_t socketDevice_ = 0;
  ino_t socketInode_ = 0;
  std::vector<Client> clients_;
};

}  // namespace velmora
