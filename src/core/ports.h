// The small interfaces through which the engine reaches the world outside it. The Qt program, the
// command-line tool and the tests each implement them; the engine never knows which.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

// The main thread's message loop.
class MainWindowPort {
 public:
  virtual ~MainWindowPort() = default;
  // Posts a private message (messages.h) to the main window; never runs it at once. Any thread.
  virtual void PostMessage(int message) = 0;
  // Lets the main thread's message loop run once (handles what is pending, then returns). Main thread only.
  virtual void ProcessMessagesOnce() = 0;
};

// Modal message boxes with an OK button only. May be called from any thread; the implementation takes care of
// showing the box on the user-interface thread.
class MessageBoxPort {
 public:
  virtual ~MessageBoxPort() = default;
  virtual void ShowMessage(std::string_view text, std::string_view caption) = 0;
};

// The status bar panels (0..5) of the main window.
class StatusPort {
 public:
  virtual ~StatusPort() = default;
  virtual void SetPanelText(int panel, std::string_view text) = 0;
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

// Clocks and time zone. Injectable so that tests run on virtual time.
class ClockPort {
 public:
  virtual ~ClockPort() = default;
  virtual int64_t TickMs() = 0;  // monotonic milliseconds
  virtual void SleepMs(int milliseconds) = 0;
  virtual CivilTime LocalNow() = 0;
  virtual CivilTime UtcNow() = 0;
  virtual int
  StandardBiasMinutes() = 0;  // UTC = local standard time + bias (minutes), without daylight saving
  virtual std::string ShortDate(const CivilTime& date) = 0;  // the locale's short date format
};

}  // namespace velmora
