// The small interfaces through which the engine reaches the world outside it. The window, the command-line
// tool's driver and the tests each implement them; the engine never knows which.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

// The main thread's message queue. The engine only posts to it; the window hands each message back to
// Engine::HandleMessage on the main thread, later. Nothing in the engine ever runs the queue itself.
class MainWindowPort {
 public:
  virtual ~MainWindowPort() = default;
  // Posts a private message (messages.h) to the main window; never runs it at once. Any thread.
  virtual void PostMessage(int message) = 0;
};

// Reports for the user (a message box with an OK button only). The engine implements it for its parts: a
// report made on the main thread is shown through EngineEvents at once, one from another thread is queued
// and shown on the main thread at the next message or tick.
class MessageBoxPort {
 public:
  virtual ~MessageBoxPort() = default;
  virtual void ShowMessage(std::string_view text, std::string_view caption) = 0;
};

// A calendar time, as the system reports it.
struct CivilTime {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// Clocks and time zone. Injectable so that tests run on virtual time. Nothing here waits.
class ClockPort {
 public:
  virtual ~ClockPort() = default;
  virtual int64_t TickMs() = 0;  // monotonic milliseconds
  virtual CivilTime LocalNow() = 0;
  virtual CivilTime UtcNow() = 0;
  virtual int
  StandardBiasMinutes() = 0;  // UTC = local standard time + bias (minutes), without daylight saving
  virtual std::string ShortDate(const CivilTime& date) = 0;  // the locale's short date format
};

}  // namespace velmora
