// The exchange serial port on Linux: a tty device opened raw, 8 data bits, no parity, one stop bit, no flow
// control, DTR and RTS raised. The exchange's writer and reader threads use it under the exchange's port
// lock; this class itself is not thread-safe, except for Wake and Cancel, which any thread may call at any
// time to cut a waiting Read or Write short. COMn means /dev/ttyS(n-1) unless the settings map it to another
// device (a USB adapter, one end of a virtual null-modem pair).
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>

namespace velmora {

// Which step of opening the port failed. Each has its own fixed message (SerialErrorMessage).
enum class SerialError { kNone, kOpen, kSetupComm, kGetCommState, kSetCommState, kSetCommTimeouts };

// "COM-port open error!" and its kin; empty for kNone.
const char* SerialErrorMessage(SerialError error);
inline constexpr const char* kSerialErrorCaption = "Velmora - COM-port error";

// The device for port number 1..15: the override when the map holds one, else /dev/ttyS(number-1).
std::string ExchangePortDevice(int number, const std::map<int, std::string>& overrides);

// The standard line speed closest to `baud` (50..921600 bit/s); ties go to the lower one.
int NearestStandardBaud(int baud);

class SerialPort {
 public:
  // Per-byte and fixed parts of the write time-out: a slow or stalled peer gets this long before the write is
  // called short (the same allowance a Windows port gets from its write time-outs).
  static constexpr int kWriteMsPerByte = 1000;
  static constexpr int kWriteConstantMs = 2000;
  // How long Read waits for the first byte: the port's 200 ms read time-out.
  static constexpr int kReadTimeoutMs = 200;

  struct WriteResult {
    int written = 0;     // bytes the device took
    int errnoValue = 0;  // why fewer than asked were written (ETIMEDOUT when the time-out ran out)
  };

  SerialPort();
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;  // owns file descriptors and an exclusive lock on the device
  SerialPort& operator=(const SerialPort&) = delete;

  // Opens `device` at `baud` bit/s (a non-standard speed becomes the nearest standard one). On failure the
  // port stays closed and the failed step is returned.
  SerialError Open(const std::string& device, int baud);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  // Reads up to `capacity` bytes, waiting at most `timeoutMs` for the first one; a Wake or Cancel ends the
  // wait early. Returns the count (0: nothing came, the peer has gone, or the wait was cut short).
  int Read(uint8_t* buffer, int capacity, int timeoutMs = kReadTimeoutMs);

  // Writes `count` bytes within the write time-out. While Cancel holds, the write gives up at once with
  // errnoValue ECANCELED when the device is full.
  WriteResult Write(const uint8_t* data, int count);

  // Any thread: the Read waiting now (or the next one to wait) returns at once with what has arrived. The
  // writer thread uses it to take the port lock without waiting out a read's time-out.
  void Wake();
  // Any thread: every Read and Write gives up its wait until ClearCancel, so that the thread holding the port
  // lets go of it at once (to close the port, or to stop).
  void Cancel();
  void ClearCancel();

 private:
  // Waits for `events` on the device (none: for a wake only) or for a wake, at most `timeoutMs`; returns the
  // device's revents (0 when woken or timed out).
  short WaitFor(short events, int timeoutMs);

  int fd_ = -1;
  int wakeFd_ = -1;  // an eventfd for the whole life of the object, so Wake and Cancel never race Close
  std::atomic<bool> cancelled_{false};
};

}  // namespace velmora
