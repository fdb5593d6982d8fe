#include "app/control_socket_server.h"

#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "app/control_socket.h"

namespace velmora {

namespace {

// Connections waiting to be accepted: a few scripts at once.
constexpr int kListenBacklog = 8;
constexpr char kLineTooLong[] = "ERROR line too long\n";

}  // namespace

ControlSocketServer::ControlSocketServer(std::function<void(int)> post) : post_(std::move(post)) {}

ControlSocketServer::~ControlSocketServer() {
  while (!clients_.empty()) Close(clients_.size() - 1);
  if (listener_ >= 0) {
    ::close(listener_);
    RemoveOwnSocket();
  }
  if (epoll_ >= 0) ::close(epoll_);
}

void ControlSocketServer::Fail(const std::string& what) {
  error_ = what + ": " + std::strerror(errno);
  if (listener_ >= 0) ::close(listener_);
  if (epoll_ >= 0) ::close(epoll_);
  listener_ = epoll_ = -1;
}

ControlSocketServer::StartResult ControlSocketServer::Start(const std::string& path) {
  if (listener_ >= 0) return StartResult::kListening;
  path_ = path;
  const size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !MakePrivateFolder(path.substr(0, slash), error_)) {
    return StartResult::kFailed;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) {
    error_ = path + ": the path is too long for a socket";
    return StartResult::kFailed;
  }
  path.copy(address.sun_path, path.size());
  switch (ProbeSocketPath(path)) {
    case SocketPathState::kFree:
      break;
    case SocketPathState::kStale:
      ::unlink(path.c_str());  // left behind by a program that has ended
      break;
    case SocketPathState::kLive:
      error_ = path + ": another program listens on it";
      return StartResult::kInUse;
    case SocketPathState::kOther:
      error_ = path + ": something other than a socket is there";
      return StartResult::kFailed;
  }
  listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listener_ < 0) {
    Fail("socket");
    return StartResult::kFailed;
  }
  const mode_t oldMask = ::umask(0177);  // born 0600: there is no moment in which others may connect
  const int bound = ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  ::umask(oldMask);
  if (bound != 0) {
    const bool inUse = errno == EADDRINUSE;  // a program bound between the probe and here: it keeps it
    Fail(path);
    return inUse ? StartResult::kInUse : StartResult::kFailed;
  }
  struct stat st {};
  ::lstat(path.c_str(), &st);
  socketDevice_ = st.st_dev;
  socketInode_ = st.st_ino;
  epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.fd = listener_;
  if (::listen(listener_, kListenBacklog) != 0 || epoll_ < 0 ||
      ::epoll_ctl(epoll_, EPOLL_CTL_ADD, listener_, &event) != 0) {
    RemoveOwnSocket();
    Fail(path);
    return StartResult::kFailed;
  }
  return StartResult::kListening;
}

void ControlSocketServer::RemoveOwnSocket() {
  // Only while it is still the socket this server bound: a program that has since put its own there keeps it.
  struct stat st {};
  if (::lstat(path_.c_str(), &st) == 0 && st.st_dev == socketDevice_ && st.st_ino == socketInode_) {
    ::unlink(path_.c_str());
  }
}

void ControlSocketServer::Service() {
  if (epoll_ < 0) return;
  epoll_event events[kMaxClients + 1];
  const int n = ::epoll_wait(epoll_, events, static_cast<int>(std::size(events)), 0);
  for (int i = 0; i < n; ++i) {
    const int fd = events[i].data.fd;
    if (fd == listener_) {
      Accept();
      continue;
    }
    const auto it =
        std::find_if(clients_.begin(), clients_.end(), [fd](const Client& c) { return c.fd == fd; });
    if (it != clients_.end() && !ReadFrom(*it)) Close(static_cast<size_t>(it - clients_.begin()));
  }
}

void ControlSocketServer::Accept() {
  for (;;) {
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    ucred peer{};
    socklen_t size = sizeof peer;
    const bool sameUser =
        ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    if (!sameUser || clients_.size() >= kMaxClients || ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) != 0) {
      ::close(fd);  // the client sees its connection end at once
      continue;
    }
    clients_.push_back({fd, {}});
  }
}

bool ControlSocketServer::ReadFrom(Client& client) {
  char buffer[512];
  const ssize_t n = ::recv(client.fd, buffer, sizeof buffer, 0);
  if (n < 0) return errno == EAGAIN || errno == EINTR;
  if (n == 0) return false;  // the client has gone; every line it finished was answered
  for (ssize_t i = 0; i < n; ++i) {
    if (buffer[i] != '\n') {
      if (client.line.size() >= kMaxLineBytes) {
        Reply(client, kLineTooLong);
        return false;
      }
      client.line += buffer[i];
      continue;
    }
    const std::string line = std::exchange(client.line, {});
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;  // an empty line asks nothing
    const std::optional<int> message = ParseControlLine(line);
    if (message) post_(*message);
    if (!Reply(client, ControlReply(message))) return false;
  }
  return true;
}

bool ControlSocketServer::Reply(Client& client, std::string_view reply) {
  // A few bytes into a socket buffer: a client that never reads its answers fills it only after thousands
  // of lines, and is then dropped rather than waited for. One that has gone (EPIPE) is closed; MSG_NOSIGNAL
  // keeps its going from raising SIGPIPE here.
  return ::send(client.fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT) ==
         static_cast<ssize_t>(reply.size());
}

void ControlSocketServer::Close(size_t index) {
  ::epoll_ctl(epoll_, EPOLL_CTL_DEL, clients_[index].fd, nullptr);
  ::close(clients_[index].fd);
  clients_.erase(clients_.begin() + static_cast<std::ptrdiff_t>(index));
}

}  // namespace velmora
