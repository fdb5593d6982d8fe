// The exchange with other programs: the serial exchange port with its writer and reader threads, the queue of
// received bytes for the port, the inbox of text other programs send, the two token assemblers and the
// exchange library. The engine owns one instance, registers its two outputs (library, port) with the receive
// sink and hands it to the transmit pump as its ExchangeInputs, starts it at activation and shuts it down at
// closing without waiting on the main thread: BeginShutdown asks the threads to stop, ThreadsStopped tells
// when both have acknowledged, FinishShutdown joins them and closes the port. Every public call is made on
// the main thread; the two threads are private.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <thread>

#include "coding/rx_sink.h"
#include "core/ports.h"
#include "core/run_state.h"
#include "core/settings.h"
#include "exchange/exchange_library.h"
#include "exchange/exchange_sync.h"
#include "exchange/token_assembler.h"
#include "platform/serial_port.h"
#include "transmit/exchange_inputs.h"
#include "transmit/macros.h"

namespace velmora {

struct ExchangeOptions {
  // COMn -> device, for ports that are not /dev/ttyS(n-1) (section "ExchangePorts" of the settings file).
  std::map<int, std::string> portDevices;
  // The exchange library: a plain name is looked for beside the program first, then by the system's rules.
  std::string libraryName = kExchangeLibraryName;
};

class Exchange final : public ExchangeInputs {
 public:
  static constexpr int kWriterWaitMs = 2000;   // the writer wakes at least this often
  static constexpr int kWriteChunkBytes = 16;  // bytes per write under the port lock
  static constexpr int kReadChunkBytes = 64;   // bytes per read under the port lock
  static constexpr int kReaderClosedMs = 200;  // the reader's nap while the port is closed
  static constexpr int kReaderIdleMs = 50;     // and after a read that brought nothing
  static constexpr int kChannelPauseMs = 100;  // pause before a changed library channel is initialised
  static constexpr int kPullWhileSendingBlocks =
      8;  // while sending, pull one symbol only below this many blocks

  Exchange(Settings& settings, RunState& run, MainWindowPort& window, MessageBoxPort& messages,
           MacroActions& actions, ExchangeOptions options = {});
  ~Exchange() override;
  Exchange(const Exchange&) = delete;  // owns threads that refer to it
  Exchange& operator=(const Exchange&) = delete;

  // Activation: initialises the library for ExCanal (when not 0) and starts the two port threads. Once only.
  void Start();
  // `SetExchangePort`: port 1..15 (anything else: none), closing the port and opening it again.
  void SetExchangePort(int number);
  // The library channel was changed (0..9) at `nowMs` (ClockPort::TickMs): ExchangeLibReady is cleared; a
  // channel other than 0 is initialised once 100 ms have passed, by the first Tick at or after that time.
  void SetChannel(int channel, int64_t nowMs);
  // The timer: initialises a changed channel when its pause is over.
  void Tick(int64_t nowMs);
  bool ChannelChangePending() const { return channelDueMs_ >= 0; }

  // Closing, in steps that never wait: BeginShutdown clears ExchangeLibReady and asks both threads to stop;
  // ThreadsStopped is true once both have acknowledged; FinishShutdown joins them (at once when they have
  // acknowledged: each wait of theirs is cut short) and closes the port. Each only once; later calls do
  // nothing.
  void BeginShutdown();
  bool ThreadsStopped() const { return writerStopFlag_ == 0 && readerStopFlag_ == 0; }
  void FinishShutdown();
  // All three at once (the destructor, tools and tests without a window).
  void Shutdown();

  bool PortOpen() const { return portOpen_; }
  int64_t QueuedForPort() const { return outQueue_.Size(); }
  size_t InboxBytes() const { return inbox_.Size(); }
  bool ThreadsRunning() const { return writer_.joinable() || reader_.joinable(); }

  // The raw received byte, for each of the two outputs.
  void PutToExchangeLibrary(uint8_t byte);
  void PutToExchangePort(uint8_t byte);
  // The two as outputs of the received-character sink.
  RxOutput& LibraryOutput() { return libraryOutput_; }
  RxOutput& PortOutput() { return portOutput_; }

  // ExchangeInputs.
  bool LibraryReady() const override { return run_.ExchangeLibReady; }
  // The pump's pull from the library: one symbol while sending with fewer than 8 blocks in the output device,
  // otherwise until the library has none, stopping early as soon as an input audio block waits. Refused while
  // a pull is already running; stops while the inbox is full, so that the library holds the rest (and its
  // senders wait).
  void PullFromLibrary(bool transmitting, int blocksInDevice) override;
  // Appends up to about `maxBytes` of the inbox's text to `text`, cut where a portion may end, expanding "~"
  // tokens with the macro actions here on the main thread. It stops in front of a token when text came before
  // it, so that the token acts after that text has reached the input pane; WM_TX_PUMP is posted for the rest.
  bool TakeInbox(std::string& text, size_t maxBytes) override;
  bool MoreTextComing() const override { return inbox_.HasData(); }

  // One symbol from the library into its token assembler; false when there is none, the inbox is full or a
  // pull is running.
  bool PullLibrarySymbol();

 private:
  void OpenExchangePort();
  void CloseExchangePort();
  void InitLibrary();
  void WriterLoop();
  void ReaderLoop();
  void WriteQueuedBytes();
  // With portLock_ held: whether the port may be used. A port the main thread has marked closed but could not
  // close itself (its wait for the lock ran out) is closed here, by the thread that holds the lock.
  bool PortUsable();
  void AskThreadsToStop();
  void JoinThreads();

  struct LibraryOutputOf : RxOutput {
    explicit LibraryOutputOf(Exchange& e) : exchange(e) {}
    void PutRxByte(uint8_t byte) override { exchange.PutToExchangeLibrary(byte); }
    Exchange& exchange;
  };
  struct PortOutputOf : RxOutput {
    explicit PortOutputOf(Exchange& e) : exchange(e) {}
    void PutRxByte(uint8_t byte) override { exchange.PutToExchangePort(byte); }
    Exchange& exchange;
  };

  Settings& settings_;
  RunState& run_;
  MainWindowPort& window_;
  MessageBoxPort& messages_;
  MacroActions& actions_;
  ExchangeOptions options_;

  TimedLock portLock_;                 // `PortLock`: every use of port_ (except its Wake and Cancel)
  SerialPort port_;                    // under portLock_
  std::atomic<bool> portOpen_{false};  // the port is to be used; false stops the threads using it
  AutoResetEvent rsExTxEvent_;         // `RsExTxEvent`: wakes the writer
  AutoResetEvent readerWake_;          // cuts the reader's naps short at shutdown
  ExchangeOutQueue outQueue_;
  ExchangeInbox inbox_;
  ExchangeTokenAssembler serialAssembler_{inbox_, window_};   // reader thread
  ExchangeTokenAssembler libraryAssembler_{inbox_, window_};  // main thread
  ExchangeLibrary library_;
  bool pulling_ = false;
  bool started_ = false;
  bool shutDown_ = false;
  bool finished_ = false;
  int64_t channelDueMs_ = -1;  // when a changed channel is to be initialised; -1 none
  LibraryOutputOf libraryOutput_{*this};
  PortOutputOf portOutput_{*this};

  std::atomic<int> writerStopFlag_{
      0};  // `WriterStopFlag`: 1 asks the writer to stop; it writes 0 as it leaves
  std::atomic<int> readerStopFlag_{0};  // `ReaderStopFlag`
  // Last, so that they are joined before anything they use is destroyed.
  std::jthread writer_;
  std::jthread reader_;
};

}  // namespace velmora
