#include "exchange/token_assembler.h"

#include "core/messages.h"

namespace velmora {
namespace {

constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;
constexpr uint8_t kGrave = 0x60;

bool IsControl(uint8_t byte) {
  return byte < 0x20 || byte == 0x7F;
}

}  // namespace

void ExchangeTokenAssembler::Feed(std::span<const uint8_t> bytes) {
  for (const uint8_t byte : bytes) {
    if (byte == 0) continue;
    if (inToken_) {
      if (IsControl(byte)) {
        // A line end or other control byte closes the token but is not part of it: it is text and goes
        // through the same line-end normalisation as any other, so the pane never gets a lone CR.
        EndToken();
        AppendNormalised(byte);
        continue;
      }
      token_.push_back(static_cast<char>(byte));
      if (static_cast<int>(token_.size()) > kMaxTokenChars || byte == ']' || byte == ' ') EndToken();
    } else if (byte == '~' || byte == kGrave) {
      FlushText();
      if (token_.capacity() < kMaxTokenChars + 1) token_.reserve(kMaxTokenChars + 1);
      token_.assign(1, static_cast<char>(byte));
      inToken_ = true;
    } else {
      AppendNormalised(byte);
    }
  }
  FlushText();
}

void ExchangeTokenAssembler::EndToken() {
  inToken_ = false;
  if (static_cast<uint8_t>(token_.front()) == kGrave) {
    text_ += token_;  // deferred: acts when transmission reaches it
  } else {
    FlushText();
    inbox_.PutToken(token_);
    window_.PostMessage(WM_TX_PUMP);
  }
  token_.clear();
}

void ExchangeTokenAssembler::AppendNormalised(uint8_t byte) {
  if (byte == kCr) {
    if (!lineEndSeen_) text_ += "\r\n";
    lineEndSeen_ = true;
    crSeen_ = true;
  } else if (byte == kLf) {
    if (!crSeen_) text_ += "\r\n";
    lineEndSeen_ = true;
    crSeen_ = false;
  } else {
    text_.push_back(static_cast<char>(byte));
    lineEndSeen_ = false;
    crSeen_ = false;
  }
}

void ExchangeTokenAssembler::FlushText() {
  if (text_.empty()) return;
  inbox_.PutText(text_);
  text_.clear();
  window_.PostMessage(WM_TX_PUMP);
}

}  // namespace velmora
