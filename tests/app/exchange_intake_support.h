// Text from other programs taken into a running engine as fast as the machine allows, for the intake test
// and the intake benchmark. IntakeLoop stands in for the window's message loop: the exchange's threads post
// from their own threads, the loop hands each message to the engine on the caller's thread and times every
// engine call. A writer stand-in empties the transmit code queue after every call instead of synthesising
// it at 45 baud (which would take days for megabytes), so what is measured is the intake alone: exchange,
// inbox, input pane and pump. The sound output is a memory device that is opened but never written.
#pragma once

#include <pty.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "app/engine.h"
#include "app/engine_driver.h"
#include "core/messages.h"

namespace velmora::test {

class IntakeLoop : public MainWindowPort, public ClockPort, public EngineEvents {
 public:
  using Clock = std::chrono::steady_clock;

  // An engine with the exchange set up as `settings` and `options` say, activated.
  IntakeLoop(const Settings& settings, const ExchangeOptions& options)
      : engine_(EnginePorts{*this, *this, *this, input_, audioInput_, output_}, settings, options) {
    engine_.Activate();
  }

  Engine& engine() { return engine_; }
  Exchange& exchange() { return engine_.exchange(); }
  RecordingMessages& messages() { return messages_; }

  // Runs until `bytes` characters have left the code queue or `timeoutMs` of real time have passed; true when
  // they have.
  bool RunUntilTaken(size_t bytes, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (taken_.size() < bytes && Clock::now() < deadline) {
      int message = 0;
      if (WaitForMessage(message)) {
        if (message != WM_WAVEOUT_DONE) Timed([&] { engine_.HandleMessage(message); });
      } else {
        Timed([&] { engine_.transmitter().TxPump(); });  // the timer's pump, when nothing was posted
      }
      TakeQueuedEntries();
    }
    return taken_.size() >= bytes;
  }

  // The characters taken from the code queue so far (the markers left out), in order.
  const std::string& Taken() const { return taken_; }
  // The longest single call into the engine: how long the window would have been frozen at worst. On a
  // loaded machine that includes time the thread was not running; the most processor time one call took
  // leaves that out (but not, on a virtual machine, time the host took).
  Clock::duration LongestCall() const { return longestCall_; }
  std::chrono::nanoseconds LongestCallCpu() const { return longestCallCpu_; }
  // The most text the input pane held unsent after any call.
  int LargestUnsent() const { return largestUnsent_; }

  // MainWindowPort. Any thread.
  void PostMessage(int message) override {
    {
      std::lock_guard lock(mutex_);
      posted_.push_back(message);
    }
    postedChanged_.notify_one();
  }

  // EngineEvents.
  void ShowMessage(std::string_view text, std::string_view caption) override {
    messages_.shown.push_back({std::string(text), std::string(caption)});
  }

  // ClockPort: real time.
  int64_t TickMs() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
  }
  CivilTime LocalNow() override { return {}; }
  CivilTime UtcNow() override { return {}; }
  int StandardBiasMinutes() override { return 0; }
  std::string ShortDate(const CivilTime&) override { return "01.01.1970"; }

 private:
  // The timer's period: a pump runs when nothing was posted for this long.
  static constexpr int kTickMs = 100;

  bool WaitForMessage(int& message) {
    std::unique_lock lock(mutex_);
    if (!postedChanged_.wait_for(lock, std::chrono::milliseconds(kTickMs),
                                 [&] { return !posted_.empty(); })) {
      return false;
    }
    message = posted_.front();
    posted_.pop_front();
    return true;
  }

  static std::chrono::nanoseconds ThreadCpu() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
  }

  template <typename Call>
  void Timed(const Call& call) {
    const auto start = Clock::now();
    const auto startCpu = ThreadCpu();
    call();
    longestCall_ = std::max(longestCall_, Clock::now() - start);
    longestCallCpu_ = std::max(longestCallCpu_, ThreadCpu() - startCpu);
    Transmitter& tx = engine_.transmitter();
    largestUnsent_ = std::max(largestUnsent_, input_.CharCount() - tx.SentPointer());
  }

  // The writer stand-in: takes every queued entry, then lets the pump refill the queue, as TxWriter does
  // after each synthesised character.
  void TakeQueuedEntries() {
    Transmitter& tx = engine_.transmitter();
    bool took = false;
    for (TxEntry entry; tx.TakeQueuedEntry(entry);) {
      if (entry.IsByte()) taken_.push_back(static_cast<char>(entry.AsByte()));
      took = true;
    }
    if (took) Timed([&] { tx.TxPump(); });
  }

  RecordingMessages messages_;
  MemoryTextPane input_;
  MemoryAudioInput audioInput_;
  MemoryAudioOutput output_;
  Engine engine_;

  std::mutex mutex_;
  std::condition_variable postedChanged_;
  std::deque<int> posted_;
  std::string taken_;
  Clock::duration longestCall_{};
  std::chrono::nanoseconds longestCallCpu_{};
  int largestUnsent_ = 0;
};

// The other program on a serial port: a pseudo-terminal whose slave end is given as the device of COM3; the
// master end (returned) is the other program's. -1 when no pseudo-terminal could be had.
inline int OpenPeerPort(Settings& settings, ExchangeOptions& options) {
  constexpr int kPort = 3;
  int master = -1;
  int slave = -1;
  char name[256] = {};
  if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return -1;
  termios raw{};
  tcgetattr(master, &raw);
  cfmakeraw(&raw);
  tcsetattr(master, TCSANOW, &raw);
  close(slave);  // the exchange opens the device by name
  settings.ExchangePortNumber = kPort;
  options.portDevices[kPort] = name;
  return master;
}

// A client of the shipped library on `channel` (under $XDG_RUNTIME_DIR), or -1.
inline int ConnectToChannel(int channel) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string path =
      std::string(runtime ? runtime : "") + "/velmora/quenbyex-" + std::to_string(channel) + ".sock";
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace velmora::test
