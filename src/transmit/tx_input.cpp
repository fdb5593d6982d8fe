// The input pane side of the transmitter: the pump, the sent echo, the key handler, macros, text files and
// the dial command.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "transmit/dial_plan.h"
#include "transmit/text_file.h"
#include "transmit/text_portion.h"
#include "transmit/transmitter.h"

namespace velmora {

namespace {

// A long text (a file, a macro, what other programs send) goes into the input pane in portions of about this
// size, the next one once fewer than kPaneLowWater unsent bytes are left: the pane stays small, the pump
// never starves, and what other programs send beyond that waits in the exchange, whose senders wait in turn.
constexpr size_t kPortionBytes = 4096;
constexpr int kPaneLowWater = 1024;

// The pane holds CR LF line breaks; a lone CR or LF from a file or another program becomes one.
std::string NormaliseLineEnds(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      out += "\r\n";
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

// ---- The pump ----

void Transmitter::KeepCaretAtSendPoint() {
  if (input_.SelStart() < sentPointer_) input_.SetSelection(sentPointer_, 0);
}

void Transmitter::TxPump() {
  const int caret = input_.SelStart();
  if (run_.TypingHold > 0 && caret != input_.CharCount() && caret < sentPointer_ + 2) return;
  if (inputChanging_ || pumpRunning_) return;
  pumpRunning_ = true;
  KeepCaretAtSendPoint();
  PullExchangeInputs();
  FeedPendingText();

  const int unsent = input_.CharCount() - sentPointer_;
  if (txState_ == TxState::Off) {
    // Entries the pump took behind an end that has since been played also start a new transmission, so that
    // they are not stranded in the queue.
    const bool waiting = IsFskMode() ? unsent > 1 : unsent > 0;
    if (!autoStartHeld_ && (waiting || !codeQueue_.Empty())) TxOn();
  } else if (!endRequested_ && !endQueued_) {  // text behind an end waits for the next transmission
    if (ExpandDeferredToken() && !HoldUnfinishedWord()) TakeCharacter();
  }
  pumpRunning_ = false;
  RunDeferredInsertions();
}

void Transmitter::PullExchangeInputs() {
  if (exchange_->LibraryReady()) {
    exchange_->PullFromLibrary(txState_ != TxState::Off, inDevice_.load());
    KeepCaretAtSendPoint();
  }
  if (input_.CharCount() - sentPointer_ >= kPaneLowWater) return;
  std::string inbox;
  if (exchange_->TakeInbox(inbox, kPortionBytes) && !inbox.empty()) {
    AppendAtEnd(NormaliseLineEnds(inbox), true);
    KeepCaretAtSendPoint();
  }
}

void Transmitter::AppendAtEnd(const std::string& text, bool caretToEnd) {
  const int selStart = input_.SelStart();
  const int selLength = input_.SelLength();
  input_.SetSelection(input_.CharCount(), 0);
  input_.ReplaceSelection(text);
  if (selLength > 0 || !caretToEnd) input_.SetSelection(selStart, selLength);
}

void Transmitter::FeedPendingText() {
  if (pendingOffset_ >= pendingText_.size()) return;
  if (input_.CharCount() - sentPointer_ >= kPaneLowWater) return;
  const std::string_view rest = PendingText();
  const size_t length = PortionLength(rest, kPortionBytes);
  AppendAtEnd(std::string(rest.substr(0, length)), false);
  pendingOffset_ += length;
  if (pendingOffset_ >= pendingText_.size()) {
    pendingText_.clear();
    pendingOffset_ = 0;
  }
}

bool Transmitter::ExpandDeferredToken() {
  const std::string head = input_.TextRange(sentPointer_, 2);
  if (head.empty() || (head[0] != '`' && head[0] != '~')) return true;
  // The last character typed may be the start of a token: give the "[" a moment (the typing hold) to follow.
  if (head.size() == 1) return !MoreTextMayCome();
  if (head[1] != '[') return true;
  const int end = FindWordEnd(sentPointer_ + 2);
  // A token still being typed (nothing ends it yet) waits for its end, as an unfinished word does in word
  // mode; cutting it here would send the rest of it as text. Once nothing more can come, nothing can close
  // it: it ends at the end of the text, or it would hold the transmission on idle LTRS for ever.
  if (end == input_.CharCount() && MoreTextMayCome()) return false;
  const int tokenLength = (input_.TextRange(end, 1) == "]" ? end + 1 : end) - sentPointer_;
  std::string token = input_.TextRange(sentPointer_, tokenLength);
  token[0] = '~';

  const int caret = input_.SelStart();
  const int selLength = input_.SelLength();
  input_.SetSelection(sentPointer_, tokenLength);
  input_.ReplaceSelection("");
  if (macros_ != nullptr) ExpandAllTokens(token, *macros_);
  // The token may have cleared the pane (cl): the result goes wherever SentPointer is now.
  const std::string result = NormaliseLineEnds(token);
  input_.SetSelection(sentPointer_, 0);
  input_.ReplaceSelection(result);
  const int delta = static_cast<int>(result.size()) - tokenLength;
  input_.SetSelection(std::max(0, caret + delta), selLength);
  return true;
}

bool Transmitter::MoreTextMayCome() const {
  return run_.TypingHold > 0 || !PendingText().empty() || exchange_->MoreTextComing();
}

bool Transmitter::HoldUnfinishedWord() const {
  // A line break ends the word too (CR is below space), so a pane of two lines never holds one back.
  return settings_.WordMode && FindWordEnd(sentPointer_) == input_.CharCount();
}

int Transmitter::FindWordEnd(int from) const {
  // Read in small windows: the end is usually a few bytes away, and the pane may be long.
  constexpr int kWindow = 64;
  const int count = input_.CharCount();
  for (int at = from; at < count; at += kWindow) {
    const std::string window = input_.TextRange(at, kWindow);
    for (size_t i = 0; i < window.size(); ++i) {
      const auto c = static_cast<unsigned char>(window[i]);
      if (c <= ' ' || c == ']') return at + static_cast<int>(i);
    }
  }
  return count;
}

void Transmitter::TakeCharacter() {
  const int speed = settings_.SpeedCode == 48 || settings_.SpeedCode == 50 ? settings_.SpeedCode : 45;
  const int queueLimit = speed * 4 / 40;  // 4, 4 or 5 entries: short delay, yet never running dry
  const std::string next = input_.TextRange(sentPointer_, 2);
  if (codeQueue_.Count() >= queueLimit || next.empty()) return;
  const char c = next[0];
  if (c == '\r') {
    // The line is finished: it leaves the pane.
    const int cut = sentPointer_ + (next.size() > 1 && next[1] == '\n' ? 2 : 1);
    const int caret = input_.SelStart();
    const int selLength = input_.SelLength();
    input_.DeleteFirstBytes(cut);
    sentPointer_ = 0;
    input_.SetSelection(std::max(0, caret - cut), selLength);
    input_.ClearColouring();
    if (IsAsciiMode()) PushTxCode(TxEntry::Byte(0));
    PushTxCode(TxEntry::Byte('\r'));
    PushTxCode(TxEntry::Byte('\n'));
  } else {
    input_.ColourSent(sentPointer_ + 1);
    ++sentPointer_;
    if (IsAsciiMode() && c == ' ') PushTxCode(TxEntry::Byte(0));
    PushSpelled(static_cast<unsigned char>(c));
  }
  KeepCaretAtSendPoint();
}

void Transmitter::PushSpelled(unsigned char c) {
  // In Baudot a character the alphabet has no code for goes out spelled with ones it has (É as E, ß as SS).
  const bool baudot = IsFskMode() && !IsAsciiMode();
  const std::string_view spelling = baudot ? TxSpellingOf(c, settings_.TtyAlphabet) : std::string_view();
  if (spelling.empty()) {
    PushTxCode(TxEntry::Byte(c));
    return;
  }
  for (const char s : spelling) PushTxCode(TxEntry::Byte(static_cast<uint8_t>(s)));
}

// ---- The sent echo ----

void Transmitter::SentEcho() {
  if (echoRunning_) return;
  echoRunning_ = true;
  uint8_t ch;
  if (echoQueue_.Pop(ch)) {
    if (ch == 0x08 && settings_.BackspaceHandling) {
      sent_.DeleteLastByte();
    } else {
      sent_.AppendPlayed(static_cast<char>(ch));
    }
    if (settings_.ShowSentInRx) rxChars_->PutRxChar(ch);
  }
  echoRunning_ = false;
}

// ---- Keys, macros, files ----

KeyVerdict Transmitter::InputKeyDown(int key) {
  run_.TypingHold = kTypingHoldTicks;
  autoStartHeld_ = false;
  // Nested inside the pump (a key handled while something the pump called lets messages through) the pump is
  // parked at a point where the pane is consistent, so the key goes on at once rather than waiting forever.
  KeepCaretAtSendPoint();
  if (key == kKeyDelete) return KeyVerdict::Swallow;
  if (key != kKeyBackspace) return KeyVerdict::Apply;
  // A selection is unsent text (the caret never lies before SentPointer): the pane deletes it.
  if (input_.SelStart() > sentPointer_ || input_.SelLength() > 0) return KeyVerdict::Apply;
  if (!settings_.BackspaceHandling || (settings_.Mode == kModeBaudot && !settings_.NilAsBackspace)) {
    return KeyVerdict::Swallow;
  }
  if (txState_ != TxState::Off && (endRequested_ || endQueued_ || pendingBackspaces_ > 0)) {
    // This transmission's end is on its way: the backspace would go out behind it. It is kept and sent by a
    // new transmission once the end has played; the pane applies the key now.
    ++pendingBackspaces_;
  } else {
    if (txState_ == TxState::Off) TxOn();
    PushTxCode(TxEntry::Byte(0x08));
  }
  if (sentPointer_ > 0) --sentPointer_;
  input_.ColourSent(sentPointer_);
  return KeyVerdict::Apply;
}

void Transmitter::InputChange() {
  inputChanging_ = false;
  KeepCaretAtSendPoint();
  TxPump();
  SentEcho();
}

void Transmitter::SendMacro(int number) {
  if (macros_ == nullptr) return;
  run_.TypingHold = kTypingHoldTicks;
  InsertText(macros_->MacroText(number));
}

void Transmitter::InsertText(std::string text) {
  autoStartHeld_ = false;
  if (macros_ != nullptr) ExpandAllTokens(text, *macros_);
  run_.TypingHold = kTypingHoldTicks;
  text = NormaliseLineEnds(text);
  if (pumpRunning_) {
    // Chosen while the pump is running (nested): inserted as soon as the pump has finished.
    deferredInsertions_.push_back(std::move(text));
    return;
  }
  InsertAtCaret(text);
}

void Transmitter::InsertAtCaret(const std::string& text) {
  KeepCaretAtSendPoint();
  if (pendingOffset_ < pendingText_.size()) {
    // A long text is still being fed: this one follows it, so that neither is cut into the other.
    pendingText_ += text;
  } else {
    const size_t length = PortionLength(text, kPortionBytes);
    input_.ReplaceSelection(text.substr(0, length));
    if (length < text.size()) {
      pendingText_ = text.substr(length);
      pendingOffset_ = 0;
    }
  }
  input_.SetFocus();
  InputChange();
}

void Transmitter::RunDeferredInsertions() {
  while (!deferredInsertions_.empty() && !pumpRunning_) {
    std::string text = std::move(deferredInsertions_.front());
    deferredInsertions_.erase(deferredInsertions_.begin());
    InsertAtCaret(text);
  }
}

bool Transmitter::SendTextFile(const std::string& path) {
  std::optional<std::string> text = ReadTextFile(path, kMaxExpandedBytes);
  if (!text) return false;
  InsertText(std::move(*text));
  return true;
}

// ---- Clearing and dialling ----

void Transmitter::ClearTxBuffer() {
  input_.Clear();
  sentPointer_ = 0;
  codeQueue_.Clear();
  endQueued_ = false;
  pendingText_.clear();
  pendingOffset_ = 0;
}

void Transmitter::Dial(std::string_view number) {
  if (dialState_ != DialState::Idle) return;
  dialState_ = DialState::Preparing;
  restartAfterEnd_ = false;  // the dial starts its own transmission
  ClearTxBuffer();
  dialNumber_ = std::string(number);
  // A running transmission ends by itself once idle (its unsent text was just discarded); EndTransmission
  // then starts the dial. Without a device nothing would ever end it: it ends now.
  if (txState_ != TxState::Off && !outputOpen_) EndTransmission(false);
  if (txState_ == TxState::Off && dialState_ == DialState::Preparing) StartDialling();
}

void Transmitter::StartDialling() {
  dialState_ = DialState::Dialling;
  for (const int symbol : DialQueueEntries(dialNumber_))
    PushTxCode(TxEntry::Byte(static_cast<uint8_t>(symbol)));
  dialNumber_.clear();
  PushTxCode(TxEntry::Marker::End);
  endQueued_ = true;
  TxOn();
  host_->DialStarted();
  if (!outputOpen_) {
    // No device could be opened (reported by OpenTxAudio): the dial ends here and the Dial button comes back.
    codeQueue_.Clear();
    EndTransmission(true);
  }
}

}  // namespace velmora
