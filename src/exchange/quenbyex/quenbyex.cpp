// libquenbyex.so: the exchange library that ships with Velmora. It keeps a queue per direction for each
// channel 1..9 and makes each channel reachable to other programs through a Unix-domain socket,
// $XDG_RUNTIME_DIR/velmora/quenbyex-<n>.sock (or /tmp/velmora-<uid>/ when XDG_RUNTIME_DIR is unset), served
// by a thread of the library started at the first initialisation of the channel. What Velmora puts goes to
// every client connected at that moment; what a client writes is what Velmora pulls. The program uses the
// channel it initialised last.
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

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kChannels = 9;
// A client that stops reading is dropped once this much is waiting for it, so that it cannot make the library
// grow without bound.
constexpr size_t kClientBacklogLimit = 4 << 20;
// How much of a client's input is taken per read.
constexpr size_t kReadBytes = 4096;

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
  std::string pending;  // bytes put by Velmora not yet taken by this client
};

class Channel {
 public:
  explicit Channel(int number) : number_(number) {}
  ~Channel() { Stop(); }

  // Starts the socket and its thread once; true when they run.
  bool Start() {
    if (thread_.joinable()) return true;
    const std::string dir = SocketDirectory();
    if (!MakePrivateDirectory(dir)) return false;
    path_ = dir + "/quenbyex-" + std::to_string(number_) + ".sock";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path_.size() >= sizeof address.sun_path) return false;
    path_.copy(address.sun_path, path_.size());
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (listener_ < 0 || wake_ < 0) return Fail();
    ::unlink(path_.c_str());  // a socket left behind by an earlier run
    const mode_t old = ::umask(0177);
    const int bound = ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::umask(old);
    if (bound != 0 || ::chmod(path_.c_str(), 0600) != 0 || ::listen(listener_, 8) != 0) return Fail();
    stop_ = false;
    thread_ = std::thread([this] { Serve(); });
    return true;
  }

  void Stop() {
    if (thread_.joinable()) {
      stop_ = true;
      Wake();
      thread_.join();
      ::unlink(path_.c_str());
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
    return byte;
  }

 private:
  bool Fail() {
    CloseAll();
    return false;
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
      fds.assign({{listener_, POLLIN, 0}, {wake_, POLLIN, 0}});
      for (const Client& c : clients_) {
        fds.push_back({c.fd, static_cast<short>(POLLIN | (c.pending.empty() ? 0 : POLLOUT)), 0});
      }
      if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) break;
      if (fds[1].revents & POLLIN) {
        uint64_t count;
        [[maybe_unused]] auto n = ::read(wake_, &count, sizeof count);
      }
      // Clients already waiting are accepted before anything is handed out, so that a client that connected
      // before a byte was put sees that byte.
      if (fds[0].revents & POLLIN) AcceptClients();
      ServeClients(fds);
      Broadcast();
    }
  }

  void AcceptClients() {
    for (;;) {
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) return;
      clients_.push_back({fd, {}});
    }
  }

  // Reads what clients sent and writes what waits for them; drops clients that have gone or stopped reading.
  void ServeClients(const std::vector<pollfd>& fds) {
    std::array<char, kReadBytes> buffer;
    for (size_t i = 2; i < fds.size(); ++i) {
      Client& c = clients_[i - 2];
      bool gone = false;
      if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
        const ssize_t n = ::read(c.fd, buffer.data(), buffer.size());
        if (n > 0) {
          std::lock_guard lock(mutex_);
          fromClients_.insert(fromClients_.end(), buffer.data(), buffer.data() + n);
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
          gone = true;
        }
      }
      if (!gone && !c.pending.empty()) gone = !Flush(c);
      if (gone) {
        ::close(c.fd);
        c.fd = -1;
      }
    }
    std::erase_if(clients_, [](const Client& c) { return c.fd < 0; });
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
      c.pending += bytes;
      if (!Flush(c) || c.pending.size() > kClientBacklogLimit) {
        ::close(c.fd);
        c.fd = -1;
      }
    }
    std::erase_if(clients_, [](const Client& c) { return c.fd < 0; });
  }

  // Writes as much of the client's backlog as it takes now; false when the client has gone.
  static bool Flush(Client& c) {
    while (!c.pending.empty()) {
      const ssize_t n = ::send(c.fd, c.pending.data(), c.pending.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        c.pending.erase(0, static_cast<size_t>(n));
      } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        return true;
      } else {
        return false;
      }
    }
    return true;
  }

  const int number_;
  std::string path_;
  int listener_ = -1;
  int wake_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::vector<Client> clients_;  // the serving thread's own
  std::mutex mutex_;
  std::deque<char> toClients_;    // under mutex_: put by Velmora
  std::deque<char> fromClients_;  // under mutex_: pulled by Velmora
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
