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

EngineDriver::EngineDriver(const Settings& settings, ClockPort* civilTime, ExchangeOptions exchangeOptions)
    : civilTime_(civilTime),
      engine_(EnginePorts{*this, *this, *this, input_, audioInput_, output_}, settings,
              std::move(exchangeOptions)) {
  engine_.Start();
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
    audioInput_.AdvanceTo(static_cast<double>(nowMs_) / 1000.0);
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

void EngineDriver::Close() {
  // The window's closing loop: a step every 30 ms, messages handled in between.
  constexpr int kCloseStepMs = 30;
  engine_.BeginShutdown();
  while (!engine_.ShutdownStep()) RunFor(kCloseStepMs);
}

void EngineDriver::PressKey(int key, std::string_view text) {
  if (engine_.InputKeyDown(key) == KeyVerdict::Swallow) return;
  engine_.InputBeforeChange();
  if (key == kKeyBackspace) {
    const int start = input_.SelStart();
    if (input_.SelLength() > 0) {
      input_.ReplaceSelection("");
    } else if (start > 0) {
      const std::string& all = input_.Text();
      const int width =
          start >= 2 && all.compare(start - 2, 2, "\r\n") == 0 ? 2 : 1;  // CR LF is one character
      input_.SetSelection(start - width, width);
      input_.ReplaceSelection("");
    }
  } else {
    input_.ReplaceSelection(text);
  }
  engine_.InputChange();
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
  if (civilTime_ != nullptr) return civilTime_->LocalNow();
  return CivilFromSeconds(nowMs_ / 1000);
}

CivilTime EngineDriver::UtcNow() {
  if (civilTime_ != nullptr) return civilTime_->UtcNow();
  return CivilFromSeconds(nowMs_ / 1000 + kUtcOffsetSeconds);
}

int EngineDriver::StandardBiasMinutes() {
  if (civilTime_ != nullptr) return civilTime_->StandardBiasMinutes();
  return kUtcOffsetSeconds / 60;
}

std::string EngineDriver::ShortDate(const CivilTime& date) {
  if (civilTime_ != nullptr) return civilTime_->ShortDate(date);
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

// Raw bytes are kept this many entries ahead of the synthesiser: far more than one 10 ms step of virtual time
// consumes (a character lasts at least 130 ms), so the queue never runs dry and the transmission never idles
// into its end before the last byte, yet well below the queue's 1023 entries.
constexpr int kRawQueueAhead = 64;

// Collects played samples in memory.
class CollectingSink : public SampleSink {
 public:
  bool TakeSamples(std::span<const int16_t> samples) override {
    all.insert(all.end(), samples.begin(), samples.end());
    return true;
  }
  std::vector<int16_t> all;
};

// Runs until the transmission has ended, the bound has passed or the sink has failed; whether it ended with
// every sample taken.
bool RunToEnd(EngineDriver& driver, int64_t maxMs) {
  const Transmitter& tx = driver.transmitter();
  const MemoryAudioOutput& output = driver.output();
  driver.RunUntil([&] { return tx.State() == TxState::Off || output.SinkRefused(); }, maxMs);
  return driver.RunUntilTxOff(0) && !output.SinkRefused();
}

}  // namespace

bool TransmitText(const Settings& settings, std::string_view text, SampleSink& sink, ClockPort* civilTime) {
  EngineDriver driver(settings, civilTime);
  driver.output().SetSampleSink(&sink);
  Transmitter& tx = driver.transmitter();
  tx.InsertText(std::string(text));
  if (tx.State() == TxState::Off) tx.TxOn();
  return RunToEnd(driver, TransmissionBoundMs(text.size()));
}

bool TransmitDial(const Settings& settings, std::string_view number, SampleSink& sink) {
  EngineDriver driver(settings);
  driver.output().SetSampleSink(&sink);
  driver.engine().Dial(number);
  return RunToEnd(driver, TransmissionBoundMs(number.size()));
}

bool TransmitBytes(const Settings& settings, std::string_view bytes, SampleSink& sink) {
  EngineDriver driver(settings);
  driver.output().SetSampleSink(&sink);
  Transmitter& tx = driver.transmitter();
  tx.TxOn();
  const int64_t boundMs = TransmissionBoundMs(bytes.size());
  size_t next = 0;
  for (int64_t elapsedMs = 0; next < bytes.size(); elapsedMs += EngineDriver::kStepMs) {
    while (next < bytes.size() && tx.CodeQueue().Count() < kRawQueueAhead) {
      tx.PushTxCode(TxEntry::Byte(static_cast<uint8_t>(bytes[next++])));
    }
    driver.RunFor(EngineDriver::kStepMs);
    if (tx.State() == TxState::Off || elapsedMs > boundMs || driver.output().SinkRefused()) return false;
  }
  return RunToEnd(driver, boundMs);
}

std::vector<int16_t> TransmitTextToSamples(const Settings& settings, std::string_view text) {
  CollectingSink sink;
  if (!TransmitText(settings, text, sink)) return {};
  return std::move(sink.all);
}

std::vector<int16_t> TransmitDialToSamples(const Settings& settings, std::string_view number) {
  CollectingSink sink;
  if (!TransmitDial(settings, number, sink)) return {};
  return std::move(sink.all);
}

}  // namespace velmora
