// libquenbyex.so: the exchange library that ships with Velmora. It keeps a queue per direction for each
// channel 1..9 and makes each channel reachable to other programs through a Unix-domain socket,
// $XDG_RUNTIME_DIR/velmora/quenbyex-<n>.sock (or /tmp/velmora-<uid>/ when XDG_RUNTIME_DIR is unset), served
// by a thread of the library started at the first initialisation of the channel. What Velmora puts goes to
// every client connected at that moment; what a client writes is what Velmora pulls. The program uses the
// channel it initialised last.
//
// A channel belongs to one program at a time: a socket another program still listens on is left alone (the
// channel is refused), a socket nobody answers on any more is replaced, and only the library's own socket is
// removed when it ends. At most 64 clients are served; further ones are accepted and closed at once. What
// clients write waits in a queue of bounded size: while it is full their sockets are not read, so a client
// that writes faster than Velmora transmits waits in its write, and nothing is dropped.
//
// This is a C library with three entry points and no handle, so its state is necessarily process-wide: one
// object, torn down (threads stopped, sockets removed) when the library is unloaded.
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr int kChannels = 9;
// A client that stops reading is dropped once this much is waiting for it, so that it cannot make the library
// grow without bound.
constexpr size_t kClientBacklogLimit = 4 << 20;
// How much of a client's input is taken per read.
constexpr size_t kReadBytes = 4096;
// What clients wrote and Velmora has not pulled yet: at most this much (a read may not go beyond). Hours of
// text at teletype speed, and what Velmora's own inbox holds; more would only hide a sender's lead in memory.
constexpr size_t kToVelmoraLimit = 64 * 1024;
// Reading resumes once Velmora has pulled the queue down to this, so that the serving thread is woken once
// per few kilobytes rather than for every byte pulled.
constexpr size_t kToVelmoraResume = kToVelmoraLimit / 2;
// Clients served at once per channel: far more than a station runs (a logger, a relay, a monitor), and far
// below the process's descriptor limit, which Velmora shares.
constexpr size_t kMaxClients = 64;
// When accept fails for want of a descriptor (or memory), the listener is left alone this long instead of
// being polled again at once.
constexpr int kAcceptBackoffMs = 100;

std::string SocketDirectory() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    return std::string(runtime) + "/velmora";
  }
  return "/tmp/velmora-" + std::to_string(::getuid());
}

// Creates the folder for the sockets, readable by the user only. A folder that exists must belong to the user
// and not be open to others (a shared /tmp must not let someone else plant it).
bool MakePrivateDirectory(const std::string& dir) {
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
  if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) return false;
  return true;
}

struct Client {
  int fd = -1;
  std::string pending;      // bytes put by Velmora not yet taken by this client
  bool cannotTake = false;  // its side is closed for what Velmora puts; what it sent is still read
};

// What lies at a socket path: nothing, a socket a program listens on, one nobody listens on, or something
// else (which is never removed).
enum class PathState { kFree, kLive, kStale, kOther };

PathState ProbeSocketPath(const std::string& path, const sockaddr_un& address) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? PathState::kFree : PathState::kOther;
  if (!S_ISSOCK(st.st_mode)) return PathState::kOther;
  const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (probe < 0) return PathState::kOther;
  const int connected = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  const int error = errno;
  ::close(probe);
  if (connected == 0 || error == EAGAIN) return PathState::kLive;  // EAGAIN: alive, its backlog is full
  return error == ECONNREFUSED ? PathState::kStale : PathState::kOther;
}

class Channel {
 public:
  explicit Channel(int number) : number_(number) {}
  ~Channel() { Stop(); }

  // Starts the socket and its thread once; true when they run. Refused while another program listens on
  // the channel's socket.
  bool Start() {
    if (thread_.joinable()) return true;
    const std::string dir = SocketDirectory();
    if (!MakePrivateDirectory(dir)) return false;
    path_ = dir + "/quenbyex-" + std::to_string(number_) + ".sock";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path_.size() >= sizeof address.sun_path) return false;
    path_.copy(address.sun_path, path_.size());
    switch (ProbeSocketPath(path_, address)) {
      case PathState::kFree:
        break;
      case PathState::kStale:
        ::unlink(path_.c_str());  // left behind by a program that has ended
        break;
      case PathState::kLive:
      case PathState::kOther:
        return false;
    }
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (listener_ < 0 || wake_ < 0) return Fail();
    // A program that binds between the probe and here makes bind fail: the channel is then refused, and its
    // socket stays.
    const mode_t old = ::umask(0177);
    const int bound = ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::umask(old);
    if (bound != 0) return Fail();
    struct stat st {};
    ::lstat(path_.c_str(), &st);
    socketId_ = {st.st_dev, st.st_ino};
    if (::chmod(path_.c_str(), 0600) != 0 || ::listen(listener_, 8) != 0) {
      RemoveOwnSocket();
      return Fail();
    }
    stop_ = false;
    thread_ = std::thread([this] { Serve(); });
    return true;
  }

  void Stop() {
    if (thread_.joinable()) {
      stop_ = true;
      Wake();
      thread_.join();
      RemoveOwnSocket();
    }
    CloseAll();
  }

  void Put(char symbol) {
    {
      std::lock_guard lock(mutex_);
      toClients_.push_back(symbol);
    }
    Wake();
  }

  int Get() {
    std::lock_guard lock(mutex_);
    if (fromClients_.empty()) return -1;
    const auto byte = static_cast<unsigned char>(fromClients_.front());
    fromClients_.pop_front();
    if (readingPaused_ && fromClients_.size() <= kToVelmoraResume) {
      readingPaused_ = false;
      Wake();
    }
    return byte;
  }

 private:
  bool Fail() {
    CloseAll();
    return false;
  }

  // Removes the socket at path_ only while it is still the one this channel bound: a program that has since
  // put its own there keeps it.
  void RemoveOwnSocket() {
    struct stat st {};
    if (::lstat(path_.c_str(), &st) == 0 && std::pair(st.st_dev, st.st_ino) == socketId_)
      ::unlink(path_.c_str());
  }

  void CloseAll() {
    for (Client& c : clients_) ::close(c.fd);
    clients_.clear();
    if (listener_ >= 0) ::close(listener_);
    if (wake_ >= 0) ::close(wake_);
    listener_ = wake_ = -1;
  }

  void Wake() {
    const uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wake_, &one, sizeof one);
  }

  void Serve() {
    std::vector<pollfd> fds;
    while (!stop_) {
      const bool reading = !ReadingPaused();
      const auto now = std::chrono::steady_clock::now();
      const bool accepting = now >= acceptAgain_;
      // A descriptor left out (negative) is not polled: a paused client that has hung up would otherwise
      // report POLLHUP at once, again and again.
      fds.assign({{accepting ? listener_ : -1, POLLIN, 0}, {wake_, POLLIN, 0}});
      for (const Client& c : clients_) {
        const bool writing = !c.pending.empty() && !c.cannotTake;
        const auto events = static_cast<short>((reading ? POLLIN : 0) | (writing ? POLLOUT : 0));
        fds.push_back({events != 0 ? c.fd : -1, events, 0});
      }
      int timeoutMs = -1;
      if (!accepting) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(acceptAgain_ - now).count();
        timeoutMs = static_cast<int>(left) + 1;
      }
      if (::poll(fds.data(), fds.size(), timeoutMs) < 0 && errno != EINTR) break;
      if (fds[1].revents & POLLIN) {
        uint64_t count;
        [[maybe_unused]] auto n = ::read(wake_, &count, sizeof count);
      }
      // Clients that have gone leave first, so that their places are free for those waiting; those are
      // accepted before anything is handed out, so that a client that connected before a byte was put sees
      // that byte.
      ServeClients(fds);
      if (fds[0].revents & POLLIN) AcceptClients();
      Broadcast();
    }
  }

  bool ReadingPaused() {
    std::lock_guard lock(mutex_);
    readingPaused_ = fromClients_.size() >= kToVelmoraLimit;
    return readingPaused_;
  }

  void AcceptClients() {
    for (;;) {
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
          acceptAgain_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAcceptBackoffMs);
        }
        return;
      }
      if (clients_.size() >= kMaxClients) {
        ::close(fd);  // refused: the client sees its connection end at once
        continue;
      }
      clients_.push_back({fd, {}, false});
    }
  }

  // Reads what clients sent (while there is room for it) and writes what waits for them; drops clients that
  // have gone. A client that can no longer take what Velmora puts is kept until everything it sent is read.
  void ServeClients(const std::vector<pollfd>& fds) {
    std::array<char, kReadBytes> buffer;
    for (size_t i = 2; i < fds.size(); ++i) {
      Client& c = clients_[i - 2];
      bool gone = false;
      if ((fds[i].events & POLLIN) && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
        const size_t room = RoomForVelmora();
        if (room > 0) {
          const ssize_t n = ::read(c.fd, buffer.data(), std::min(room, buffer.size()));
          if (n > 0) {
            std::lock_guard lock(mutex_);
            fromClients_.insert(fromClients_.end(), buffer.data(), buffer.data() + n);
          } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            gone = true;
          }
        }
      }
      if (!gone && !c.pending.empty() && !c.cannotTake) Flush(c);
      if (gone) {
        ::close(c.fd);
        c.fd = -1;
      }
    }
    std::erase_if(clients_, [](const Client& c) { return c.fd < 0; });
  }

  size_t RoomForVelmora() {
    std::lock_guard lock(mutex_);
    return fromClients_.size() < kToVelmoraLimit ? kToVelmoraLimit - fromClients_.size() : 0;
  }

  void Broadcast() {
    std::string bytes;
    {
      std::lock_guard lock(mutex_);
      bytes.assign(toClients_.begin(), toClients_.end());
      toClients_.clear();
    }
    if (bytes.empty()) return;
    for (Client& c : clients_) {
      if (c.cannotTake) continue;
      c.pending += bytes;
      Flush(c);
      if (c.pending.size() > kClientBacklogLimit) {
        ::close(c.fd);
        c.fd = -1;
      }
    }
    std::erase_if(clients_, [](const Client& c) { return c.fd < 0; });
  }

  // Writes as much of the client's backlog as it takes now. A client whose side is closed takes nothing more,
  // but stays until what it sent has been read.
  static void Flush(Client& c) {
    while (!c.pending.empty()) {
      const ssize_t n = ::send(c.fd, c.pending.data(), c.pending.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        c.pending.erase(0, static_cast<size_t>(n));
      } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        return;
      } else {
        c.cannotTake = true;
        c.pending.clear();
        return;
      }
    }
  }

  const int number_;
  std::string path_;
  std::pair<dev_t, ino_t> socketId_{};  // the socket this channel bound at path_
  int listener_ = -1;
  int wake_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::vector<Client> clients_;                          // the serving thread's own
  std::chrono::steady_clock::time_point acceptAgain_{};  // the serving thread's own
  std::mutex mutex_;
  std::deque<char> toClients_;    // under mutex_: put by Velmora
  std::deque<char> fromClients_;  // under mutex_: pulled by Velmora, at most kToVelmoraLimit
  bool readingPaused_ = false;    // under mutex_: clients are not read until Velmora has pulled enough
};

struct Library {
  std::mutex mutex;  // guards the channel table and `current`
  std::array<std::unique_ptr<Channel>, kChannels> channels;
  Channel* current = nullptr;
};

Library& TheLibrary() {
  static Library library;
  return library;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int _QuenbyExchangeInit(int channel) {
  if (channel < 1 || channel > kChannels) return 0;
  Library& lib = TheLibrary();
  std::lock_guard lock(lib.mutex);
  auto& slot = lib.channels[static_cast<size_t>(channel - 1)];
  if (!slot) slot = std::make_unique<Channel>(channel);
  if (!slot->Start()) return 0;
  lib.current = slot.get();
  return 1;
}

__attribute__((visibility("default"))) int _QuenbyGetSymFromTxBuffer() {
  Library& lib = TheLibrary();
  std::lock_guard lock(lib.mutex);
  return lib.current ? lib.current->Get() : -1;
}

__attribute__((visibility("default"))) int _QuenbyPutSymToRxBuffer(char symbol) {
  Library& lib = TheLibrary();
  std::lock_guard lock(lib.mutex);
  if (lib.current) lib.current->Put(symbol);
  return 0;
}

}  // extern "C"
