// Small probes the exchange tests share: how many threads the process runs, what a peer descriptor (a
// pseudo-terminal end or a socket) delivers within a time limit, and how much a sender gets in before the
// exchange stops taking.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <random>
#include <string>
#include <string_view>

namespace velmora::test {

inline int ThreadCount() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
  }
  return n;
}

// True once the process runs `expected` threads, within `timeoutMs`. A thread that has been joined can still
// be listed under /proc/self/task for a moment (the kernel reaps it after join returns), so a count taken
// right after a shutdown must wait for it; a thread that really stays fails after the time limit.
inline bool ThreadCountSettlesAt(int expected, int timeoutMs = 5000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (ThreadCount() != expected) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    usleep(2000);
  }
  return true;
}

inline double CpuSeconds() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return r.ru_utime.tv_sec + r.ru_stime.tv_sec + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// Collects what arrives on `fd` until `count` bytes are there or `timeoutMs` have passed.
inline std::string ReadUpTo(int fd, size_t count, int timeoutMs) {
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  char buffer[4096];
  while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 10) <= 0) continue;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

// True when the other end closes `fd` (a read gives end of file) within `timeoutMs`; what arrives before is
// read and dropped.
inline bool ClosedByPeer(int fd, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  char buffer[256];
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 10) <= 0) continue;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return true;
  }
  return false;
}

// Writes `bytes` to `fd` without blocking until all are written or the receiver has taken nothing for
// `quietMs` (it has stopped reading); returns how many were written.
inline size_t WriteUntilHeldBack(int fd, std::string_view bytes, int quietMs) {
  const int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    if (n > 0) {
      written += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) break;
    pollfd p{fd, POLLOUT, 0};
    if (poll(&p, 1, quietMs) <= 0) break;
  }
  fcntl(fd, F_SETFL, flags);
  return written;
}

// Writes all of `bytes`, waiting for the receiver as long as it takes; false when the descriptor fails.
inline bool WriteAll(int fd, std::string_view bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    if (n > 0) {
      written += static_cast<size_t>(n);
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      return false;
    } else {
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, 100);
    }
  }
  return true;
}

// Printable lines of 63 characters and CR LF, `bytes` long, without the token starters "~" and "`": text an
// exchange input passes on unchanged.
inline std::string PlainLines(size_t bytes, unsigned seed) {
  std::mt19937 random(seed);
  std::string text;
  text.reserve(bytes);
  while (text.size() < bytes) {
    for (int i = 0; i < 63 && text.size() < bytes; ++i) {
      const char c = static_cast<char>(' ' + random() % 95);
      text.push_back(c == '~' || c == '`' ? '-' : c);
    }
    text += "\r\n";
  }
  text.resize(bytes - bytes % 65);  // whole lines only
  return text;
}

}  // namespace velmora::test
