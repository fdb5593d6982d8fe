// Shared pieces of the receive benchmarks: the whole receive chain as the program runs it (spectrum, squelch,
// demodulator, decoder, the received-character sink with the English tables), fed with whole blocks, and a
// Baudot text writer whose figures are those every teletype table agrees on. Header only; bench programs
// only.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "coding/code_tables.h"
#include "coding/rx_sink.h"
#include "core/osc_ring.h"
#include "core/ports.h"
#include "core/run_state.h"
#include "core/settings.h"
#include "core/text_model.h"
#include "core/tone_plan.h"
#include "receive/fsk_test_signal.h"
#include "receive/receive_chain.h"

namespace velmora::bench {

struct QuietWindow : MainWindowPort {
  void PostMessage(int) override {}
};

// Collects the received bytes exactly as the capture file would get them.
struct ByteCapture : RxOutput {
  void PutRxByte(uint8_t byte) override { bytes.push_back(static_cast<char>(byte)); }
  std::string bytes;
};

// The receive chain at a nominal rate of 11025 Hz (blocks of 2048) or 48000 Hz (capture buffers of 8192,
// decimated by four), Baudot, default squelch (threshold 10), code 0 not taken as a backspace so that every
// received byte stays in the capture.
class ChainDecoder {
 public:
  ChainDecoder(int nominalRateHz, int speedCode, int receiver = kReceiverTracking)
      : sink_(settings_, shift_, pane_) {
    sink_.AddOutput(capture_);
    settings_.Receiver = receiver;
    settings_.Decimator = nominalRateHz == 48000 ? 4 : 1;
    settings_.SamplingFreq = nominalRateHz;
    settings_.TxSamplingFreq = nominalRateHz;
    settings_.NilAsBackspace = false;
    settings_.SpeedCode = NormalisedSpeed(speedCode);
    settings_.Mode = kModeBaudot;
    chain_ = std::make_unique<ReceiveChain>(settings_, plan_, run_, shift_, sink_, osc_, window_);
    chain_->Initialise();
    chain_->ApplySpeed();
    chain_->ComputeToneConstants();
    chain_->ApplyMode();
  }

  // Capture buffers as they fill: a tail shorter than one buffer waits for the next call (or Finish).
  void Feed(const std::vector<int16_t>& samples) {
    const size_t buffer = ReceiveChain::kBlockSize * static_cast<size_t>(settings_.Decimator);
    size_t start = 0;
    if (!tail_.empty()) {
      const size_t take = std::min(buffer - tail_.size(), samples.size());
      tail_.insert(tail_.end(), samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(take));
      start = take;
      if (tail_.size() < buffer) return;
      chain_->ProcessCaptureBuffer(tail_.data());
      tail_.clear();
    }
    for (; start + buffer <= samples.size(); start += buffer)
      chain_->ProcessCaptureBuffer(samples.data() + start);
    tail_.assign(samples.begin() + static_cast<std::ptrdiff_t>(start), samples.end());
  }
  // The waiting tail and a second of silence, so that the last character is judged.
  void Finish() {
    const size_t buffer = ReceiveChain::kBlockSize * static_cast<size_t>(settings_.Decimator);
    std::vector<int16_t> silence(buffer * (1 + static_cast<size_t>(settings_.SamplingFreq) / buffer), 0);
    Feed(silence);
    tail_.clear();
  }

  const std::string& Received() const { return capture_.bytes; }
  ReceiveChain& chain() { return *chain_; }
  void ClearReceived() {
    capture_.bytes.clear();
    pane_.Clear();
  }

 private:
  Settings settings_;
  TonePlan plan_;
  RunState run_;
  ShiftState shift_;
  ReceivedText pane_;
  ByteCapture capture_;
  RxSink sink_;
  OscRing osc_;
  QuietWindow window_;
  std::unique_ptr<ReceiveChain> chain_;
  std::vector<int16_t> tail_;
};

// Baudot for the characters every table carries alike: letters, digits, space and - ? : ( ) . , /
inline int BaudotLetter(char c) {
  static const int kLetters[26] = {3,  25, 14, 9,  1,  13, 26, 20, 6,  11, 15, 18, 28,
                                   12, 24, 22, 23, 10, 5,  16, 7,  30, 19, 29, 21, 17};
  return kLetters[c - 'A'];
}

inline int BaudotFigure(char c) {
  switch (c) {
    case '1':
      return 23;
    case '2':
      return 19;
    case '3':
      return 1;
    case '4':
      return 10;
    case '5':
      return 16;
    case '6':
      return 21;
    case '7':
      return 7;
    case '8':
      return 6;
    case '9':
      return 24;
    case '0':
      return 22;
    case '-':
      return 3;
    case '?':
      return 25;
    case ':':
      return 14;
    case '(':
      return 15;
    case ')':
      return 18;
    case '.':
      return 28;
    case ',':
      return 12;
    case '/':
      return 29;
    default:
      return 4;
  }
}

// Codes for a text, with a shift before every character whose case differs from the last one sent, and again
// after every space: the text reads the same whether or not the receiver unshifts on space.
inline std::vector<int> BaudotCodes(const std::string& text) {
  constexpr int kLtrs = 31, kFigs = 27, kSpace = 4;
  std::vector<int> codes = {kLtrs, kLtrs};
  int state = 0;  // 0 unknown, 1 letters, 2 figures
  for (char c : text) {
    if (c == ' ') {
      codes.push_back(kSpace);
      state = 0;
      continue;
    }
    const bool letter = c >= 'A' && c <= 'Z';
    const int wanted = letter ? 1 : 2;
    if (state != wanted) codes.push_back(letter ? kLtrs : kFigs);
    state = wanted;
    codes.push_back(letter ? BaudotLetter(c) : BaudotFigure(c));
  }
  codes.push_back(kLtrs);
  return codes;
}

// Random words: mostly letters, one in five a group of figures.
inline std::string RandomText(int characters, uint32_t seed) {
  static const std::string kFigures = "0123456789-?:().,/";
  std::mt19937 random(seed);
  std::string text;
  while (static_cast<int>(text.size()) < characters) {
    if (!text.empty()) text += ' ';
    const int length = 2 + static_cast<int>(random() % 7);
    const bool figures = random() % 5 == 0;
    for (int i = 0; i < length; ++i) {
      text += figures ? kFigures[random() % kFigures.size()] : static_cast<char>('A' + random() % 26);
    }
  }
  return text;
}

// Edit distance of `decoded` to `reference` where whatever is decoded before and after the reference costs
// nothing (the noise around a transmission is not the text).
inline int EditDistanceWithin(const std::string& reference, const std::string& decoded) {
  const size_t m = decoded.size();
  std::vector<int> previous(m + 1, 0), current(m + 1);
  for (size_t i = 1; i <= reference.size(); ++i) {
    current[0] = static_cast<int>(i);
    for (size_t j = 1; j <= m; ++j) {
      const int substitute = previous[j - 1] + (reference[i - 1] == decoded[j - 1] ? 0 : 1);
      current[j] = std::min({substitute, previous[j] + 1, current[j - 1] + 1});
    }
    std::swap(previous, current);
  }
  int best = previous[0];
  for (int v : previous) best = std::min(best, v);
  return best;
}

}  // namespace velmora::bench
