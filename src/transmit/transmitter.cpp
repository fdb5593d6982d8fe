// Turning transmission on and off, the output device and TxWriter's block machinery.
#include "transmit/transmitter.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/messages.h"

namespace velmora {

namespace {

// Samples per minimum block at decimator 1: about 181 ms at 11025 Hz (167 ms at 48000 Hz with decimator 4).
constexpr int kMinBlockSamplesPerDecimator = 2000;
// Blocks kept in the device while nothing is queued: bounds the delay before newly typed text is heard.
constexpr int kIdleBlocksInDevice = 3;
// Idle characters before a transmission ends by itself: four idle LTRS (or DTMF gaps) follow the last
// character.
constexpr int kIdleLimitFsk = 4;
constexpr int kIdleLimitDtmf = 5;
}  // namespace

Transmitter::Transmitter(const TransmitterPorts& ports)
    : settings_(ports.settings),
      plan_(ports.plan),
      run_(ports.run),
      shift_(ports.shift),
      window_(ports.window),
      messages_(ports.messages),
      input_(ports.input),
      sent_(ports.sent),
      output_(ports.output),
      codeQueue_(ports.window),
      echoQueue_(ports.window) {
  for (OutputBlock& block : blocks_) {
    block.samples.assign(kBlockSamples, 0);
    block.playedText.reserve(256);  // a block holds at most a few dozen entries
  }
}

// ---- Sound output ----

bool Transmitter::OpenTxAudio() {
  fillIndex_ = retireIndex_ = 0;
  inDevice_ = 0;
  played_ = 0;
  outputLost_ = 0;
  if (output_.DeviceNames().empty()) {
    messages_.ShowMessage("No sound output device", "Error");
    return false;
  }
  const int rate = DecimatorOf(settings_) == 4 ? 48000 : 11025;
  const int opened = output_.Open(settings_.OutSoundCardNumber, rate, *this);
  if (opened != kAudioOk) {
    messages_.ShowMessage(AudioErrorText(opened), "Velmora - Output Sound Device Open Error");
    return false;
  }
  outputOpen_ = true;
  return true;
}

void Transmitter::CloseTxAudio() {
  if (!outputOpen_) return;
  output_.Reset();  // unplayed blocks are dropped now; none is reported played after this
  output_.Close();
  outputOpen_ = false;
  fillIndex_ = retireIndex_ = 0;
  inDevice_ = 0;
  played_ = 0;
  outputLost_ = 0;
}

void Transmitter::OnBlockPlayed() {
  --inDevice_;
  ++played_;
  if (!run_.ClosingFlag && !run_.DevicesOpening) window_.PostMessage(WM_WAVEOUT_DONE);
}

void Transmitter::OnOutputLost(int result) {
  outputLost_ = result != kAudioOk ? result : kAudioNoDriver;
  if (!run_.ClosingFlag) window_.PostMessage(WM_WAVEOUT_DONE);
}

void Transmitter::HandleOutputLoss() {
  const int result = outputLost_.exchange(0);
  if (result == 0 || !outputOpen_) return;
  FailOutput("  Sound output device lost:" + AudioErrorText(result), nullptr);
}

void Transmitter::FailOutput(const std::string& text, const OutputBlock* unwritten) {
  // Blocks the device reported played still reach the Sent pane; the others never played.
  int index = retireIndex_;
  for (int n = played_.load(); n > 0; --n, index = (index + 1) % kBlockCount) {
    for (const char c : blocks_[index].playedText) PushSentEcho(static_cast<uint8_t>(c));
  }
  std::string unplayed;
  for (int n = inDevice_.load(); n > 0; --n, index = (index + 1) % kBlockCount) {
    unplayed += blocks_[index].playedText;
  }
  if (unwritten != nullptr) unplayed += unwritten->playedText;
  output_.Close();
  outputOpen_ = false;
  fillIndex_ = retireIndex_ = 0;
  inDevice_ = 0;
  played_ = 0;
  outputLost_ = 0;
  messages_.ShowMessage(text, "Error");

  // What was typed and never played waits for the next transmission, in front of what was queued behind it.
  // A dial is given up (the input pane was emptied for it); idle fill and shift codes are made anew.
  std::vector<TxEntry> waiting;
  for (TxEntry entry; codeQueue_.Pop(entry);) {
    if (entry.IsByte()) waiting.push_back(entry);
  }
  if (!UsesDtmfVariant()) {
    for (const char c : unplayed) PushTxCode(TxEntry::Byte(static_cast<uint8_t>(c)));
    for (const TxEntry e : waiting) PushTxCode(e);
  }
  restartAfterEnd_ = false;
  dialNumber_.clear();
  if (dialState_ != DialState::Idle) codeQueue_.Clear();
  dialState_ = DialState::Idle;
  EndTransmission(true);
  autoStartHeld_ = true;  // the next key or TX on opens the device again, not the pump on its own
}

// ---- On and off ----

void Transmitter::TxOn() {
  autoStartHeld_ = false;
  if (txState_ != TxState::Off && outputOpen_ && (endRequested_ || endQueued_)) {
    // This transmission's end is on its way (queued, or already in the device): it goes out as it is, and a
    // new transmission starts once it has played. Clearing the end instead would let the next text follow
    // the fade-out without a lead-in, or be cut off when the device closes after it.
    restartAfterEnd_ = true;
    SetTxButton(true);
    return;
  }
  SetTxButton(true);
  modeMenuEnabled_ = false;
  {
    DevicesOpeningScope opening(run_);
    if (!settings_.UseDuplex) host_->CloseAudioInput();
    if (!outputOpen_) OpenTxAudio();
  }
  if (!outputOpen_ && dialState_ != DialState::Dialling) {
    // No device could be opened (OpenTxAudio reported why): no block would ever carry this transmission or
    // its end, so it does not start. What waits stays unsent in the input pane, and the next key or TX on
    // tries the device again; the pump does not, or it would try on every message. A dial ends by itself.
    restartAfterEnd_ = false;
    EndTransmission(false);
    autoStartHeld_ = true;
    return;
  }
  if (IsFskMode() && dialState_ != DialState::Dialling) {
    PushTxCode(TxEntry::Marker::Letters);
    PushTxCode(TxEntry::Marker::Letters);
  }
  for (; pendingBackspaces_ > 0; --pendingBackspaces_) PushTxCode(TxEntry::Byte(0x08));
  if (txState_ == TxState::Off) txState_ = TxState::Requested;
  endRequested_ = false;
  for (int i = 0; i < 8; ++i) TxPump();
  window_.PostMessage(WM_WAVEOUT_DONE);
}

void Transmitter::TxOff() {
  restartAfterEnd_ = false;
  if (txState_ == TxState::Off || endRequested_) return;
  SetTxButton(false);
  if (!outputOpen_) {
    // No device could be opened, so no block will ever carry the end: end at once instead of staying on, and
    // drop what can never be played so that it does not restart the transmission straight away.
    codeQueue_.Clear();
    EndTransmission(UsesDtmfVariant());
    autoStartHeld_ = true;
    return;
  }
  if (IsFskMode() && dialState_ != DialState::Dialling && !endQueued_) {
    PushTxCode(TxEntry::Marker::Letters);
    PushTxCode(TxEntry::Marker::End);
    endQueued_ = true;
  }
}

void Transmitter::ToggleTx() {
  // After TX off the button is up while the end still plays: a press then means TX on.
  if (txState_ == TxState::Off || !txButtonDown_) {
    TxOn();
  } else {
    TxOff();
  }
}

void Transmitter::RequestEnd() {
  if (txState_ == TxState::Off || endRequested_ || endQueued_) return;
  PushTxCode(TxEntry::Marker::End);
  endQueued_ = true;
}

void Transmitter::RequestStart() {
  if (txState_ == TxState::Off) TxOn();
}

void Transmitter::SetTxButton(bool down) {
  txButtonDown_ = down;
}

void Transmitter::EndTransmission(bool dtmfVariant) {
  osc_.phase = 0;
  txState_ = TxState::Off;
  endRequested_ = false;
  endQueued_ = false;
  if (dtmfVariant && dialState_ == DialState::Dialling) dialState_ = DialState::Idle;
  if (dialState_ == DialState::Preparing && outputOpen_) {
    // The dial command came during this transmission: its number goes out now, on the devices as they are.
    restartAfterEnd_ = false;
    StartDialling();
    return;
  }
  // Backspaces typed over sent text while this end was on its way go out in a transmission of their own.
  if (pendingBackspaces_ > 0) restartAfterEnd_ = true;
  if (restartAfterEnd_ && outputOpen_) {
    // TX on came while this transmission ended: the next one starts now, on the devices as they are.
    restartAfterEnd_ = false;
    TxOn();
    return;
  }
  restartAfterEnd_ = false;
  SetTxButton(false);
  {
    DevicesOpeningScope opening(run_);
    if (!settings_.UseDuplex) CloseTxAudio();
    if (!host_->AudioInputOpen()) host_->OpenAudioInput();
  }
  modeMenuEnabled_ = true;
  if (dialState_ == DialState::Preparing) StartDialling();  // no device: the dial tries its own
}

// ---- TxWriter ----

void Transmitter::TxWriter() {
  if (writerRunning_ || run_.DevicesOpening || run_.ClosingFlag) return;
  HandleOutputLoss();
  if (!outputOpen_) return;
  writerRunning_ = true;
  TxPump();
  RetirePlayedBlocks(UsesDtmfVariant());
  // Asked again: the end just retired may have started a dial, whose blocks are DTMF whatever the mode.
  if (!FillBlocks(UsesDtmfVariant())) {
    writerRunning_ = false;
    return;
  }
  SentEcho();
  writerRunning_ = false;
}

void Transmitter::RetirePlayedBlocks(bool dtmfVariant) {
  while (played_.load() > 0) {
    OutputBlock& block = blocks_[retireIndex_];
    for (const char c : block.playedText) PushSentEcho(static_cast<uint8_t>(c));
    --played_;
    retireIndex_ = (retireIndex_ + 1) % kBlockCount;
    if (block.endFlag) {
      block.endFlag = false;
      EndTransmission(dtmfVariant);
    }
  }
}

bool Transmitter::FillBlocks(bool dtmfVariant) {
  const int minBlock = DecimatorOf(settings_) * kMinBlockSamplesPerDecimator;
  // The longest single entry: the lead-in, a character at the slowest speed in ASCII-8, or the DTMF pause.
  const int longestEntry = std::max(
      {LeadInSamples(settings_), MaxCharacterSamples(settings_.TxSamplingFreq), kDtmfSymbolMaxSamples});
  while (txState_ != TxState::Off && !endRequested_ && inDevice_.load() < kBlockCount &&
         (!codeQueue_.Empty() || inDevice_.load() <= kIdleBlocksInDevice)) {
    OutputBlock& block = blocks_[fillIndex_];
    block.count = 0;
    block.playedText.clear();
    block.endFlag = false;
    for (;;) {
      const int entry = dtmfVariant ? NextDtmfEntry(block) : NextFskEntry(block);
      block.count += SynthesizeEntry(entry, dtmfVariant, block);
      window_.PostMessage(WM_TX_PUMP);
      if (block.count >= minBlock || entry == MarkEnd) break;
      // A character never crosses a block boundary; close early rather than overrun the buffer.
      if (kBlockSamples - block.count < longestEntry) break;
      TxPump();
    }
    if (!WriteBlock(block)) return false;
  }
  return true;
}

int Transmitter::NextFskEntry(OutputBlock& block) {
  TxShift& txShift = shift_.TxShiftState;
  int entry = 0;
  if (txState_ == TxState::Requested) {
    idleCount_ = 0;
    entry = kLeadIn;
  } else if (codeQueue_.Empty()) {
    entry = MarkLetters;
    txShift = TxShift::Letters;
    if (input_.CharCount() > sentPointer_) {
      idleCount_ = 0;
    } else {
      ++idleCount_;
    }
    if (idleCount_ > kIdleLimitFsk) {
      entry = MarkEnd;
      block.endFlag = true;
      endRequested_ = true;
      idleCount_ = 0;
      txShift = TxShift::Unset;
    }
  } else {
    idleCount_ = 0;
    const int head = codeQueue_.Front().Code();
    const bool baudot = settings_.Mode != kModeAscii7 && settings_.Mode != kModeAscii8;
    if (head >= 0 && baudot && head != 0x08) {
      const TxShift needed = TxShiftClassOf(head, settings_.TtyAlphabet);
      if (needed != txShift) {
        // Shift insertion: the byte waits in the queue behind the shift code it needs.
        txShift = needed;
        return needed == TxShift::Letters ? MarkLetters : MarkFigures;
      }
    }
    TxEntry taken;
    codeQueue_.Pop(taken);
    entry = taken.Code();
    if (entry == MarkLetters) txShift = TxShift::Letters;
    if (entry == MarkFigures) txShift = TxShift::Figures;
    if (entry == MarkEnd) {
      txShift = TxShift::Unset;
      block.endFlag = true;
      endRequested_ = true;
      endQueued_ = false;
    }
  }
  if (entry > 0 && entry != kLeadIn) {
    block.playedText.push_back(static_cast<char>(entry));
    if (entry == ' ' || entry == '\n' || entry == 0x08) txShift = TxShift::Unset;
  }
  return entry;
}

int Transmitter::NextDtmfEntry(OutputBlock& block) {
  int entry = 0;
  if (TxEntry taken; codeQueue_.Pop(taken)) {
    entry = taken.Code();
    if (entry == MarkEnd) {
      block.endFlag = true;
      endRequested_ = true;
      endQueued_ = false;
    }
  } else {
    if (input_.CharCount() > sentPointer_ || dialState_ == DialState::Dialling) {
      idleCount_ = 0;
    } else {
      ++idleCount_;
    }
    entry = ' ';
    if (idleCount_ >= kIdleLimitDtmf) {
      entry = MarkEnd;
      block.endFlag = true;
      endRequested_ = true;
      idleCount_ = 0;
    }
  }
  if (entry > 0) block.playedText.push_back(static_cast<char>(entry));
  return entry;
}

int Transmitter::SynthesizeEntry(int entry, bool dtmfVariant, OutputBlock& block) {
  const std::span<int16_t> room(block.samples.data() + block.count, kBlockSamples - block.count);
  if (dtmfVariant) return SynthDtmfSymbol(entry == MarkEnd ? '.' : entry, settings_, room);
  if (entry == kLeadIn) {
    txState_ = TxState::Running;
    return SynthesizeLeadIn(settings_, plan_, osc_, room);
  }
  if (entry == MarkEnd) return SynthesizeFadeOut(plan_, osc_, room);
  return SynthesizeCharacter(TxCodeFor(entry, settings_), settings_, plan_, osc_, room);
}

bool Transmitter::WriteBlock(OutputBlock& block) {
  const int written = output_.Write(std::span<const int16_t>(block.samples.data(), block.count));
  if (written != kAudioOk) {
    char text[64];
    std::snprintf(text, sizeof text, "  Error in Out Write! (%d) %d", written, block.count);
    FailOutput(text, &block);
    return false;
  }
  ++inDevice_;
  fillIndex_ = (fillIndex_ + 1) % kBlockCount;
  return true;
}

}  // namespace velmora
