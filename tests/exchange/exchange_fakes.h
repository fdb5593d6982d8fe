// Stand-ins for the main window, the message boxes and the macro actions, shared by the exchange tests. They
// record what they were asked to do and on which thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/ports.h"
#include "transmit/macros.h"

namespace velmora::testing {

// TakeInbox's limit when a test takes everything there is.
inline constexpr size_t kTakeAll = SIZE_MAX;

class FakeWindow : public MainWindowPort {
 public:
  void PostMessage(int message) override {
    std::lock_guard lock(mutex_);
    posted_.push_back(message);
  }
  int CountPosted(int message) const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (int m : posted_) n += m == message;
    return n;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<int> posted_;
};

class FakeMessages : public MessageBoxPort {
 public:
  void ShowMessage(std::string_view text, std::string_view caption) override {
    std::lock_guard lock(mutex_);
    shown_.emplace_back(std::string(text), std::string(caption));
  }
  std::vector<std::pair<std::string, std::string>> Shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, std::string>> shown_;
};

class FixedClock : public ClockPort {
 public:
  int64_t TickMs() override { return 0; }
  CivilTime LocalNow() override { return {2024, 3, 9, 14, 5, 0}; }
  CivilTime UtcNow() override { return {2024, 3, 9, 13, 5, 0}; }
  int StandardBiasMinutes() override { return -60; }
  std::string ShortDate(const CivilTime&) override { return "09.03.2024"; }
};

// Records every action with the thread it ran on.
class RecordingActions : public MacroActions {
 public:
  void ClearTxBuffer() override { Record("cl"); }
  void ClearRxPane() override { Record("crx"); }
  void ClearSentPane() override { Record("csnt"); }
  void ClearEditFields() override { Record("ce"); }
  std::string EditFieldText(int field) override { return "E" + std::to_string(field + 1); }
  std::string MacroText(int number) override { return "M" + std::to_string(number); }
  void RequestEnd() override { Record("rx"); }
  void RequestStart() override { Record("tx"); }
  ClockPort& Clock() override { return clock_; }

  std::vector<std::string> Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  bool AllOn(std::thread::id thread) const {
    std::lock_guard lock(mutex_);
    for (auto id : threads_) {
      if (id != thread) return false;
    }
    return true;
  }

 private:
  void Record(const char* what) {
    std::lock_guard lock(mutex_);
    calls_.emplace_back(what);
    threads_.push_back(std::this_thread::get_id());
  }
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
  std::vector<std::thread::id> threads_;
  FixedClock clock_;
};

// Polls `done` every few milliseconds, running `step` in between, until it holds or `timeoutMs` passes.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs,
                      const std::function<void()>& step = {}) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    if (step) step();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace velmora::testing
