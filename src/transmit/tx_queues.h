// The two small queues between the main window and the tone synthesiser: TxCodeQueue carries what the pump
// takes from the input pane (bytes 0..255 and the markers of coding/code_tables.h) to TxWriter; SentEchoQueue
// carries the bytes of each played block back to the Sent pane. Both are rings of 1024 entries holding at
// most 1023; a further entry is dropped and leaves the queue as it was. Every accepted entry posts the
// queue's message so that its reader runs. One writer and one reader, both on the main thread.
#pragma once

#include <array>
#include <cstdint>

#include "coding/code_tables.h"
#include "core/messages.h"
#include "core/ports.h"

namespace velmora {

template <typename Entry>
class TxRing {
 public:
  static constexpr int kSize = 1024;
  static constexpr int kMaxPending = kSize - 1;  // one slot stays free, as in the ring the program always had

  TxRing(MainWindowPort& window, int message) : window_(window), message_(message) {}

  // Appends an entry and posts the queue's message; false (and nothing posted) when 1023 entries wait.
  bool Push(Entry entry) {
    if (count_ >= kMaxPending) return false;
    ring_[write_] = entry;
    write_ = (write_ + 1) % kSize;
    ++count_;
    window_.PostMessage(message_);
    return true;
  }

  // Takes the oldest entry; false when the queue is empty.
  bool Pop(Entry& entry) {
    if (count_ == 0) return false;
    entry = ring_[read_];
    read_ = (read_ + 1) % kSize;
    --count_;
    return true;
  }

  // The oldest entry; only valid when the queue is not empty.
  Entry Front() const { return ring_[read_]; }
  int Count() const { return count_; }
  bool Empty() const { return count_ == 0; }
  void Clear() { count_ = read_ = write_ = 0; }

 private:
  MainWindowPort& window_;
  int message_;
  std::array<Entry, kSize> ring_{};
  int read_ = 0;
  int write_ = 0;
  int count_ = 0;
};

// An entry of TxCodeQueue: a byte to send, or one of the three markers (a letters shift, a figures shift, the
// end of the transmission). Code() is the integer the code tables and the synthesiser take: the byte 0..255,
// or MarkLetters, MarkFigures, MarkEnd.
class TxEntry {
 public:
  enum class Marker { Letters = MarkLetters, Figures = MarkFigures, End = MarkEnd };

  constexpr TxEntry() = default;
  constexpr TxEntry(Marker marker) : code_(static_cast<int>(marker)) {}  // implicit: a marker is an entry
  static constexpr TxEntry Byte(uint8_t byte) { return TxEntry(static_cast<int>(byte)); }

  constexpr bool IsByte() const { return code_ >= 0; }
  constexpr bool Is(Marker marker) const { return code_ == static_cast<int>(marker); }
  constexpr uint8_t AsByte() const { return static_cast<uint8_t>(code_); }
  constexpr int Code() const { return code_; }
  constexpr bool operator==(const TxEntry&) const = default;

 private:
  explicit constexpr TxEntry(int code) : code_(code) {}
  int code_ = 0;
};

// Posts WM_TX_PUMP per accepted entry.
class TxCodeQueue : public TxRing<TxEntry> {
 public:
  explicit TxCodeQueue(MainWindowPort& window) : TxRing(window, WM_TX_PUMP) {}
};

// Played bytes on their way to the Sent pane. Posts WM_SENT_ECHO per accepted byte.
class SentEchoQueue : public TxRing<uint8_t> {
 public:
  explicit SentEchoQueue(MainWindowPort& window) : TxRing(window, WM_SENT_ECHO) {}
};

}  // namespace velmora
