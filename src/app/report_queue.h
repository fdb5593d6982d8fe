// Reports for the user from every part of the engine, shown on the main thread: a report made there goes to
// EngineEvents at once; one from another thread (the exchange writer) is queued, without waiting, and shown
// by the next Deliver on the main thread (the engine delivers at every message and tick).
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "app/engine_events.h"
#include "core/ports.h"

namespace velmora {

class ReportQueue : public MessageBoxPort {
 public:
  // Constructed on the main thread.
  explicit ReportQueue(EngineEvents* events) : events_(events), mainThread_(std::this_thread::get_id()) {}

  void ShowMessage(std::string_view text, std::string_view caption) override {
    if (std::this_thread::get_id() == mainThread_ && events_ != nullptr) {
      Deliver();  // earlier reports first
      events_->ShowMessage(text, caption);
      return;
    }
    std::lock_guard lock(mutex_);
    queued_.emplace_back(std::string(text), std::string(caption));
  }

  // Main thread: shows the queued reports in the order they came.
  void Deliver() {
    std::vector<std::pair<std::string, std::string>> reports;
    {
      std::lock_guard lock(mutex_);
      reports.swap(queued_);
    }
    if (events_ == nullptr) return;
    for (const auto& [text, caption] : reports) events_->ShowMessage(text, caption);
  }

  int Queued() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(queued_.size());
  }

 private:
  EngineEvents* events_;
  std::thread::id mainThread_;
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, std::string>> queued_;
};

}  // namespace velmora
