// Where the transmit pump takes text that other programs send: the exchange library (pulled into its token
// assembler) and the exchange inbox (text the serial reader and the library's assembler produced), a portion
// at a time. Implemented by the exchange; the transmit engine only calls it, on the main thread.
#pragma once

#include <cstddef>
#include <string>

namespace velmora {

class ExchangeInputs {
 public:
  virtual ~ExchangeInputs() = default;
  virtual bool LibraryReady() const { return false; }
  // Pulls symbols from the library into its token assembler: one while transmitting with fewer than 8 blocks
  // in the output device, otherwise until the library has none or an input audio block waits.
  virtual void PullFromLibrary(bool /*transmitting*/, int /*blocksInDevice*/) {}
  // Moves up to about `maxBytes` of the inbox's text into `text` (appending), cut where a portion may end
  // (text_portion.h); the rest stays in the inbox. False when the inbox was empty.
  virtual bool TakeInbox(std::string& /*text*/, size_t /*maxBytes*/) { return false; }
  // Whether more text from other programs is waiting to come into the input pane: the pump then holds an
  // unclosed deferred token, whose second half may still be on its way, as it does while the user types.
  virtual bool MoreTextComing() const { return false; }
};

}  // namespace velmora
