#include "app/engine_driver.h"

#include <algorithm>
#include <cstdio>

namespace velmora {

namespace {

// Messages handled per step before the driver gives up on draining: far above what a step produces (a pump
// message per queued entry and per synthesised character), so it only cuts a message storm short.
constexpr int kMaxMessagesPerDrain = 100000;
// The virtual day the clock starts on, and UTC's offset from it.
constexpr int kStartYear = 2026;
constexpr int kUtcOffsetSeconds = -3600;

CivilTime CivilFromSeconds(int64_t seconds) {
  CivilTime t;
  t.year = kStartYear;
  t.month = 1;
  const int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
  const int64_t inDay = seconds - days * 86400;
  t.day = static_cast<int>(1 + days);  // a session of less than a month stays in January
  t.hour = static_cast<int>(inDay / 3600);
  t.minute = static_cast<int>(inDay / 60 % 60);
  t.second = static_cast<int>(inDay % 60);
  return t;
}

}  // namespace

EngineDriver::EngineDriver(const Settings& settings)
    : engine_(EnginePorts{*this, messages_, status_, *this, rx_, sent_, input_, output_, controls_},
              settings) {
  engine_.Start();
}

void EngineDriver::ProcessMessagesOnce() {
  // Only what is pending now: messages posted by the handlers wait for the next round, as in a message loop.
  size_t n;
  {
    std::lock_guard lock(pendingLock_);
    n = pending_.size();
  }
  for (int message; n > 0 && TakeMessage(message); --n) engine_.HandleMessage(message);
}

void EngineDriver::PostMessage(int message) {
  std::lock_guard lock(pendingLock_);
  pending_.push_back(message);
}

int EngineDriver::PendingMessages() const {
  std::lock_guard lock(pendingLock_);
  return static_cast<int>(pending_.size());
}

int EngineDriver::DropPendingMessages() {
  std::lock_guard lock(pendingLock_);
  const int dropped = static_cast<int>(pending_.size());
  pending_.clear();
  return dropped;
}

bool EngineDriver::TakeMessage(int& message) {
  std::lock_guard lock(pendingLock_);
  if (pending_.empty()) return false;
  message = pending_.front();
  pending_.pop_front();
  return true;
}

void EngineDriver::DrainMessages() {
  int message;
  for (int handled = 0; handled < kMaxMessagesPerDrain && TakeMessage(message); ++handled) {
    engine_.HandleMessage(message);
  }
}

void EngineDriver::Advance(int ms, bool dispatchMessages) {
  for (int elapsed = 0; elapsed < ms;) {
    const int step = std::min(kStepMs, ms - elapsed);
    elapsed += step;
    nowMs_ += step;
    output_.AdvanceTo(static_cast<double>(nowMs_) / 1000.0);
    while (nowMs_ >= nextTickMs_) {
      nextTickMs_ += kTickMs;
      engine_.Timer1Tick();
    }
    if (dispatchMessages) DrainMessages();
  }
}

void EngineDriver::RunFor(int ms) {
  Advance(ms, true);
}

bool EngineDriver::RunUntil(const std::function<bool()>& done, int64_t maxMs) {
  DrainMessages();
  for (int64_t elapsed = 0; !done() && elapsed < maxMs; elapsed += kStepMs) Advance(kStepMs, true);
  return done();
}

bool EngineDriver::RunUntilTxOff(int64_t maxMs) {
  const bool ended = RunUntil([this] { return transmitter().State() == TxState::Off; }, maxMs);
  DrainMessages();
  return ended;
}

void EngineDriver::PressKey(int key, std::string_view text) {
  Transmitter& tx = transmitter();
  if (tx.InputKeyDown(key) == KeyVerdict::Swallow) return;
  tx.InputBeforeChange();
  if (key == kKeyBackspace) {
    const int start = input_.SelStart();
    if (input_.SelLength() > 0) {
      input_.ReplaceSelection("");
    } else if (start > 0) {
      const std::string all = input_.Text();
      const int width =
          start >= 2 && all.compare(start - 2, 2, "\r\n") == 0 ? 2 : 1;  // CR LF is one character
      input_.SetSelection(start - width, width);
      input_.ReplaceSelection("");
    }
  } else {
    input_.ReplaceSelection(text);
  }
  tx.InputChange();
}

void EngineDriver::Type(std::string_view keys) {
  for (const char c : keys) {
    if (c == '\b') {
      PressKey(kKeyBackspace, {});
    } else if (c == '\r') {
      PressKey(0, "\r\n");
    } else {
      PressKey(0, std::string_view(&c, 1));
    }
  }
}

CivilTime EngineDriver::LocalNow() {
  return CivilFromSeconds(nowMs_ / 1000);
}

CivilTime EngineDriver::UtcNow() {
  return CivilFromSeconds(nowMs_ / 1000 + kUtcOffsetSeconds);
}

std::string EngineDriver::ShortDate(const CivilTime& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d.%02d.%04d", date.day, date.month, date.year);
  return text;
}

namespace {

// Virtual time allowed for a transmission: its lead-in and end, plus a generous second per queued byte (one
// ASCII-8 character at 45.45 baud takes 220 ms, a DTMF digit 140 ms; a comma in a number 910 ms).
int64_t TransmissionBoundMs(size_t bytes) {
  return 20000 + static_cast<int64_t>(bytes) * 1000;
}

}  // namespace

std::vector<int16_t> TransmitTextToSamples(const Settings& settings, std::string_view text) {
  EngineDriver driver(settings);
  Transmitter& tx = driver.transmitter();
  tx.InsertText(std::string(text));
  if (tx.State() == TxState::Off) tx.TxOn();
  if (!driver.RunUntilTxOff(TransmissionBoundMs(text.size()))) return {};
  return driver.output().Samples();
}

std::vector<int16_t> TransmitDialToSamples(const Settings& settings, std::string_view number) {
  EngineDriver driver(settings);
  driver.transmitter().Dial(number);
  if (!driver.RunUntilTxOff(TransmissionBoundMs(number.size()))) return {};
  return driver.output().Samples();
}

}  // namespace velmora
