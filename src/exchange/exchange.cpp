#include "exchange/exchange.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <span>

#include "core/messages.h"

namespace velmora {
namespace {

constexpr const char* kErrorCaption = "Error";

std::string WriteErrorCaption(int errnoValue) {
  char caption[64];
  std::snprintf(caption, sizeof caption, "Write to exchange COM-port error! (%x)", errnoValue);
  return caption;
}

}  // namespace

Exchange::Exchange(Settings& settings, RunState& run, MainWindowPort& window, MessageBoxPort& messages,
                   MacroActions& actions, ExchangeOptions options)
    : settings_(settings),
      run_(run),
      window_(window),
      messages_(messages),
      actions_(actions),
      options_(std::move(options)) {}

Exchange::~Exchange() {
  AskThreadsToStop();
  JoinThreads();
  CloseExchangePort();
}

void Exchange::Start() {
  if (started_ || shutDown_) return;
  started_ = true;
  if (settings_.ExCanal != 0) InitLibrary();
  writerStopFlag_ = 0;
  writer_ = std::jthread([this] { WriterLoop(); });
  readerStopFlag_ = 0;
  reader_ = std::jthread([this] { ReaderLoop(); });
}

void Exchange::SetExchangePort(int number) {
  settings_.ExchangePortNumber = (number >= 1 && number <= 15) ? number : 0;
  CloseExchangePort();
  if (settings_.ExchangePortNumber != 0) OpenExchangePort();
}

void Exchange::SetChannel(int channel, int64_t nowMs) {
  run_.ExchangeLibReady = false;
  settings_.ExCanal = channel;
  channelDueMs_ = channel == 0 || shutDown_ ? -1 : nowMs + kChannelPauseMs;
}

void Exchange::Tick(int64_t nowMs) {
  if (channelDueMs_ < 0 || nowMs < channelDueMs_) return;
  channelDueMs_ = -1;
  if (!shutDown_ && settings_.ExCanal != 0) InitLibrary();
}

void Exchange::BeginShutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  channelDueMs_ = -1;
  run_.ExchangeLibReady = false;
  AskThreadsToStop();
}

void Exchange::FinishShutdown() {
  if (finished_) return;
  BeginShutdown();
  finished_ = true;
  JoinThreads();
  CloseExchangePort();
}

void Exchange::Shutdown() {
  BeginShutdown();
  FinishShutdown();
}

void Exchange::AskThreadsToStop() {
  if (!writer_.joinable() && !reader_.joinable()) return;
  writerStopFlag_ = 1;
  readerStopFlag_ = 1;
  rsExTxEvent_.Set();
  readerWake_.Set();
  inbox_.StopWaiting();
  port_.Cancel();  // a write to a stalled peer or a read gives up now; the port is closed after the threads
}

void Exchange::JoinThreads() {
  // Both threads see their flag within one wait of theirs (every wait is cut short when they are asked to
  // stop), so the joins are short.
  if (writer_.joinable()) writer_.join();
  if (reader_.joinable()) reader_.join();
}

void Exchange::OpenExchangePort() {
  CloseExchangePort();
  const int number = settings_.ExchangePortNumber;
  if (number < 1 || number > 15) return;
  SerialError error = SerialError::kOpen;  // also when the port lock cannot be had
  {
    TimedLockGuard lock(portLock_);
    if (lock.Held()) {
      port_.ClearCancel();
      error = port_.Open(ExchangePortDevice(number, options_.portDevices), settings_.ExchangeSpeed);
      portOpen_ = error == SerialError::kNone;
    }
  }
  // Shown after the lock is released: the box is modal and the threads must not wait for the user.
  if (error != SerialError::kNone) messages_.ShowMessage(SerialErrorMessage(error), kSerialErrorCaption);
}

void Exchange::CloseExchangePort() {
  portOpen_ = false;
  // The thread holding the port lets go of it at once, however long its write to a stalled peer could
  // still take; the main thread then waits for the lock only as long as that takes.
  port_.Cancel();
  TimedLockGuard lock(portLock_);
  if (!lock.Held()) return;  // not closed here: the next thread to hold the lock closes it (PortUsable)
  port_.Close();
  port_.ClearCancel();
}

bool Exchange::PortUsable() {
  if (!portOpen_) port_.Close();
  return port_.IsOpen();
}

void Exchange::InitLibrary() {
  run_.ExchangeLibReady = false;
  std::string error;
  if (!library_.Load(options_.libraryName, error) || !library_.Init(settings_.ExCanal)) {
    messages_.ShowMessage(kExchangeLibraryInitError, kErrorCaption);
    return;
  }
  run_.ExchangeLibReady = true;
}

void Exchange::PutToExchangeLibrary(uint8_t byte) {
  if (run_.ExchangeLibReady && byte != 0) library_.PutSymbol(byte);
}

void Exchange::PutToExchangePort(uint8_t byte) {
  if (!portOpen_ || byte == 0) return;
  if (outQueue_.Push(byte)) rsExTxEvent_.Set();
}

bool Exchange::PullLibrarySymbol() {
  if (!run_.ExchangeLibReady || pulling_ || !inbox_.HasRoom()) return false;
  pulling_ = true;
  const int symbol = library_.GetSymbol();
  if (symbol >= 0) libraryAssembler_.Feed(static_cast<uint8_t>(symbol));
  pulling_ = false;
  return symbol >= 0;
}

void Exchange::PullFromLibrary(bool transmitting, int blocksInDevice) {
  if (!run_.ExchangeLibReady || pulling_) return;
  if (transmitting && blocksInDevice < kPullWhileSendingBlocks) {
    PullLibrarySymbol();
    return;
  }
  pulling_ = true;
  // Fed in batches so that a long run costs one inbox put and one posted message per batch, not per byte.
  constexpr size_t kBatch = 256;
  std::array<uint8_t, kBatch> batch;
  for (size_t count = kBatch; count == kBatch && run_.BlocksWaiting.load() == 0 && inbox_.HasRoom();) {
    for (count = 0; count < kBatch; ++count) {
      const int symbol = library_.GetSymbol();
      if (symbol < 0) break;
      batch[count] = static_cast<uint8_t>(symbol);
    }
    libraryAssembler_.Feed(std::span<const uint8_t>(batch.data(), count));
  }
  pulling_ = false;
}

bool Exchange::TakeInbox(std::string& text, size_t maxBytes) {
  const size_t start = text.size();
  bool took = false;
  while (inbox_.HasData() && text.size() - start < maxBytes) {
    if (!inbox_.FrontIsToken()) {
      inbox_.TakeText(text, maxBytes - (text.size() - start));
      took = true;
      if (inbox_.HasData() && !inbox_.FrontIsToken()) break;  // cut inside the text: the rest comes next time
      continue;
    }
    if (text.size() > start) {
      window_.PostMessage(WM_TX_PUMP);
      break;
    }
    std::string token = inbox_.TakeToken();
    ExpandAllTokens(token, actions_);
    text += token;
    took = true;
  }
  return took;
}

void Exchange::WriterLoop() {
  while (writerStopFlag_ == 0) {
    rsExTxEvent_.WaitFor(kWriterWaitMs);
    if (!portOpen_) continue;
    WriteQueuedBytes();
  }
  writerStopFlag_ = 0;
}

void Exchange::WriteQueuedBytes() {
  uint8_t chunk[kWriteChunkBytes];
  int count = 0;  // bytes in hand: kept while the lock cannot be had, so that none is lost
  while (writerStopFlag_ == 0) {
    if (count == 0) count = outQueue_.Take(chunk, kWriteChunkBytes);
    if (count == 0) return;
    port_.Wake();  // a read waiting for data lets the port go now rather than at its time-out
    SerialPort::WriteResult result;
    {
      TimedLockGuard lock(portLock_);
      if (!lock.Held()) continue;
      if (!PortUsable()) return;  // closed meanwhile: what was meant for it goes with it
      result = port_.Write(chunk, count);
      if (result.written == count || result.errnoValue == ECANCELED) {
        count = 0;
        continue;
      }
      port_.Close();
      portOpen_ = false;
    }
    // Reported once: the port is closed now, and nothing more is queued for it.
    messages_.ShowMessage(std::strerror(result.errnoValue), WriteErrorCaption(result.errnoValue));
    return;
  }
}

void Exchange::ReaderLoop() {
  uint8_t buffer[kReadChunkBytes];
  while (readerStopFlag_ == 0) {
    if (!portOpen_) {
      readerWake_.WaitFor(kReaderClosedMs);
      continue;
    }
    // While the inbox is full the port is not read: the peer's bytes wait in the device, and a peer that
    // sends faster than Velmora transmits is held back by the port itself.
    if (!inbox_.WaitForRoom(kReaderClosedMs)) continue;
    int count = 0;
    {
      TimedLockGuard lock(portLock_);
      if (lock.Held() && PortUsable()) count = port_.Read(buffer, kReadChunkBytes);
    }
    if (count > 0) {
      serialAssembler_.Feed(std::span<const uint8_t>(buffer, static_cast<size_t>(count)));
    } else {
      readerWake_.WaitFor(kReaderIdleMs);
    }
  }
  readerStopFlag_ = 0;
}

}  // namespace velmora
