#include "transmit/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace velmora {

namespace {

// Bytes asked of the system per read: large enough that a file of a few megabytes takes few calls.
constexpr size_t kReadChunkBytes = 65536;

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;  // one owner closes it
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

bool IsRegularFile(const struct stat& info) {
  return S_ISREG(info.st_mode);
}

}  // namespace

std::optional<std::string> ReadTextFile(const std::string& path, size_t maxBytes) {
  struct stat info {};
  if (path.empty() || ::stat(path.c_str(), &info) != 0 || !IsRegularFile(info)) return std::nullopt;
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !IsRegularFile(info)) return std::nullopt;
  std::string contents;
  contents.reserve(std::min(static_cast<size_t>(std::max<off_t>(info.st_size, 0)), maxBytes));
  char chunk[kReadChunkBytes];
  for (;;) {
    const ssize_t got = ::read(file.get(), chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) return contents;
    // A file that grows while it is read (a log) is refused at the limit like one that was too large at
    // first.
    if (static_cast<size_t>(got) > maxBytes - contents.size()) return std::nullopt;
    contents.append(chunk, static_cast<size_t>(got));
  }
}

}  // namespace velmora
