/*
 * Builds the control socket's path and private folder, probes what occupies a path, parses and
 * answers control lines, and acts as the one-shot client. ProbeSocketPath tells a live listener
 * from a leftover socket file by trying to connect to it. SendControlMessage connects, writes the
 * message as one hexadecimal line, and waits for one reply line under a single deadline. The
 * Socket helper closes its descriptor on every return path of both.
 */
#include "app/control_socket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/messages.h"

namespace velmora {

namespace {

// A socket descriptor closed when it goes out of scope.
class Socket {
 public:
  // A failed socket() leaves fd_ negative; callers check fd() before using it.
  Socket() : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

bool AddressOf(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  // A path as long as sun_path is refused, so the zeroed last byte still ends the name.
  if (path.size() >= sizeof address.sun_path) return false;
  path.copy(address.sun_path, path.size());
  return true;
}

std::string HexText(int message) {
  char text[16];
  // Example: 255 is written as "0xFF".
  std::snprintf(text, sizeof text, "0x%X", message);
  return text;
}

}  // namespace

std::string RuntimeFolder() {
  // An empty XDG_RUNTIME_DIR counts as unset.
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != '\0') {
    return std::string(runtime) + "/velmora";
  }
  return "/tmp/velmora-" + std::to_string(::getuid());
}

std::string ControlSocketPath() {
  return RuntimeFolder() + "/" + kControlSocketName;
}

bool MakePrivateFolder(const std::string& folder, std::string& error) {
  // A folder that already exists is accepted here and checked below.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    error = "cannot create " + folder + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  // lstat does not follow links, so a symbolic link, even one to a folder, fails S_ISDIR and is
  // refused.
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
    error = folder + " is not a folder of this user";
    return false;
  }
  // chmod runs only when group or other permission bits are set.
  if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
    error = "cannot make " + folder + " private: " + std::strerror(errno);
    return false;
  }
  return true;
}

SocketPathState ProbeSocketPath(const std::string& path) {
  struct stat st {};
  // Any lstat failure other than ENOENT is kOther, so the path is never removed.
  if (::lstat(path.c_str(), &st) != 0)
    return errno == ENOENT ? SocketPathState::kFree : SocketPathState::kOther;
  if (!S_ISSOCK(st.st_mode)) return SocketPathState::kOther;
  sockaddr_un address;
  Socket probe;
  if (!AddressOf(path, address) || probe.fd() < 0) return SocketPathState::kOther;
  if (::connect(probe.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    return SocketPathState::kLive;
  }
  if (errno == EAGAIN) return SocketPathState::kLive;  // alive, its backlog is full
  // ECONNREFUSED means a socket file with no listener; any other error is kOther.
  return errno == ECONNREFUSED ? SocketPathState::kStale : SocketPathState::kOther;
}

std::optional<int> ParseControlLine(std::string_view line) {
  const size_t first = line.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return std::nullopt;
  // Trims both ends; find_last_not_of cannot miss here because a non-blank character was found.
  line = line.substr(first, line.find_last_not_of(" \t\r\n") - first + 1);
  int base = 10;
  // Requiring more than two characters means a bare "0x" stays in base 10 and is then rejected at
  // the 'x'.
  if (line.size() > 2 && line[0] == '0' && (line[1] == 'x' || line[1] == 'X')) {
    base = 16;
    line.remove_prefix(2);
  }
  // The length check rejects empty or long text before any arithmetic.
  if (line.empty() || line.size() > 8) return std::nullopt;
  int value = 0;
  for (const char c : line) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    // Any other character, such as a sign or an inner space, rejects the whole line.
    if (digit < 0) return std::nullopt;
    value = value * base + digit;
  }
  // A well-formed number is accepted only if it is one of the four message numbers.
  if (!IsControlMessage(value)) return std::nullopt;
  return value;
}

bool IsControlMessage(int message) {
  return message == WM_TX_ON || message == WM_TX_OFF || message == kIgnoredControlMessage1 ||
         message == kIgnoredControlMessage2;
}

std::string ControlReply(const std::optional<int>& message) {
  if (message) return "OK\n";
  // The reply ends with a newline because the client reads up to '\n'.
  return "ERROR unknown message: give 0x8195 (TX on) or 0x8193 (TX off)\n";
}

ControlResult SendControlMessage(const std::string& path, int message, int timeoutMs) {
  sockaddr_un address;
  if (!AddressOf(path, address)) return {false, "the control socket's path is too long: " + path};
  Socket socket;
  if (socket.fd() < 0) return {false, std::string("cannot create a socket: ") + std::strerror(errno)};
  if (::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const int error = errno;
    // ENOENT means there is no socket file; ECONNREFUSED means a leftover socket with no listener.
    // Both mean the program is not running.
    if (error == ENOENT || error == ECONNREFUSED) {
      return {false, "Velmora is not running (nobody listens on " + path + ")"};
    }
    return {false, "cannot reach " + path + ": " + std::strerror(error)};
  }
  const std::string line = HexText(message) + "\n";
  // MSG_NOSIGNAL turns a vanished peer into an EPIPE error instead of SIGPIPE; a partial write
  // counts as a failure.
  if (::send(socket.fd(), line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size())) {
    return {false, std::string("cannot write to the control socket: ") + std::strerror(errno)};
  }
  // Read the answer line, within the time limit however it arrives.
  std::string reply;
  // One deadline for all reads: each poll waits only for the time left, so a reply split across
  // several reads still ends within timeoutMs.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (reply.find('\n') == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd entry{socket.fd(), POLLIN, 0};
    // poll returns 0 on timeout and -1 on error; both count as no answer.
    if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0) {
      return {false, "Velmora did not answer on " + path};
    }
    char buffer[128];
    const ssize_t got = ::recv(socket.fd(), buffer, sizeof buffer, 0);
    // 0 is an orderly close by the peer before a full line arrived.
    if (got <= 0) return {false, "Velmora closed the control connection without an answer"};
    reply.append(buffer, static_cast<size_t>(got));
  }
  // Anything after the first newline is dropped.
  reply.resize(reply.find('\n'));
  if (reply == "OK") return {true, {}};
  return {false, "Velmora refused the message: " + reply};
}

}  // namespace velmora
