#include "platform/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace velmora {
namespace {

struct StandardSpeed {
  int baud;
  speed_t code;
};

constexpr StandardSpeed kSpeeds[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600},
};

speed_t SpeedCode(int baud) {
  const int nearest = NearestStandardBaud(baud);
  for (const auto& s : kSpeeds) {
    if (s.baud == nearest) return s.code;
  }
  return B9600;
}

// Line settings: raw bytes both ways, 8N1, no flow control, modem lines ignored, NUL bytes kept.
void MakeRaw(termios& t, int baud) {
  cfmakeraw(&t);
  t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | ISTRIP | IGNBRK | BRKINT | PARMRK | IGNPAR);
  t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
  t.c_cflag |= CS8 | CREAD | CLOCAL;
  cfsetispeed(&t, SpeedCode(baud));
  cfsetospeed(&t, SpeedCode(baud));
}

int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

const char* SerialErrorMessage(SerialError error) {
  switch (error) {
    case SerialError::kNone:
      return "";
    case SerialError::kOpen:
      return "COM-port open error!";
    case SerialError::kSetupComm:
      return "SetupComm error!";
    case SerialError::kGetCommState:
      return "GetCommState error!";
    case SerialError::kSetCommState:
      return "SetCommState error!";
    case SerialError::kSetCommTimeouts:
      return "SetCommTimeouts error!";
  }
  return "";
}

std::string ExchangePortDevice(int number, const std::map<int, std::string>& overrides) {
  if (auto it = overrides.find(number); it != overrides.end() && !it->second.empty()) return it->second;
  return "/dev/ttyS" + std::to_string(number - 1);
}

int NearestStandardBaud(int baud) {
  int best = kSpeeds[0].baud;
  for (const auto& s : kSpeeds) {
    if (std::abs(s.baud - baud) < std::abs(best - baud)) best = s.baud;
  }
  return best;
}

SerialPort::SerialPort() : wakeFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

SerialPort::~SerialPort() {
  Close();
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

void SerialPort::Wake() {
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

void SerialPort::Cancel() {
  cancelled_ = true;
  Wake();
}

void SerialPort::ClearCancel() {
  cancelled_ = false;
}

short SerialPort::WaitFor(short events, int timeoutMs) {
  // A negative descriptor is left out by poll: events 0 waits for a wake only (POLLHUP would end it at once).
  pollfd p[2] = {{events != 0 ? fd_ : -1, events, 0}, {wakeFd_, POLLIN, 0}};
  if (::poll(p, 2, timeoutMs) <= 0) return 0;
  if (p[1].revents & POLLIN) {
    uint64_t count;
    [[maybe_unused]] const ssize_t n = ::read(wakeFd_, &count, sizeof count);
  }
  return p[0].revents;
}

SerialError SerialPort::Open(const std::string& device, int baud) {
  Close();
  // Non-blocking so that opening does not wait for carrier; reads and writes wait with poll instead.
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return SerialError::kOpen;
  // Not shared: a second program (or a second Velmora) on the same device is refused.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return SerialError::kOpen;
  }
  ::ioctl(fd, TIOCEXCL);  // refused by some devices; the flock above already keeps cooperating programs out

  auto fail = [fd](SerialError e) {
    ::close(fd);
    return e;
  };
  termios t{};
  if (::tcgetattr(fd, &t) != 0) return fail(SerialError::kGetCommState);
  MakeRaw(t, baud);
  if (::tcsetattr(fd, TCSANOW, &t) != 0) return fail(SerialError::kSetCommState);
  // The 200 ms read time-out as the driver knows it; Read also bounds its wait with poll, which works on
  // every kind of device.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 2;
  if (::tcsetattr(fd, TCSANOW, &t) != 0) return fail(SerialError::kSetCommTimeouts);

  // Pseudo-terminals and some adapters have no modem lines and refuse this; that is no error.
  int lines = TIOCM_DTR;
  ::ioctl(fd, TIOCMBIS, &lines);
  lines = TIOCM_RTS;
  ::ioctl(fd, TIOCMBIS, &lines);
  fd_ = fd;
  return SerialError::kNone;
}

void SerialPort::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

int SerialPort::Read(uint8_t* buffer, int capacity, int timeoutMs) {
  if (fd_ < 0 || capacity <= 0 || cancelled_) return 0;
  const short revents = WaitFor(POLLIN, timeoutMs);
  if ((revents & POLLIN) == 0) {
    // A vanished peer reports POLLHUP at once; wait out the time-out (or a wake) so the caller does not spin.
    if (revents != 0) WaitFor(0, timeoutMs);
    return 0;
  }
  const ssize_t n = ::read(fd_, buffer, static_cast<size_t>(capacity));
  return n > 0 ? static_cast<int>(n) : 0;
}

SerialPort::WriteResult SerialPort::Write(const uint8_t* data, int count) {
  WriteResult result;
  if (fd_ < 0) {
    result.errnoValue = EBADF;
    return result;
  }
  const int64_t deadline = NowMs() + int64_t{kWriteMsPerByte} * count + kWriteConstantMs;
  while (result.written < count) {
    const ssize_t n = ::write(fd_, data + result.written, static_cast<size_t>(count - result.written));
    if (n > 0) {
      result.written += static_cast<int>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) {
      result.errnoValue = errno;
      return result;
    }
    if (cancelled_) {
      result.errnoValue = ECANCELED;
      return result;
    }
    const int64_t left = deadline - NowMs();
    if (left <= 0) {
      result.errnoValue = ETIMEDOUT;
      return result;
    }
    WaitFor(POLLOUT, static_cast<int>(left));
  }
  return result;
}

}  // namespace velmora
