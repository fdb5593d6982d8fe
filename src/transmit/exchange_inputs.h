// Where the transmit pump takes text that other programs send: the exchange library (pulled symbol by symbol
// into its token assembler) and the exchange inbox (text the serial reader and the library's assembler
// produced). Implemented by the exchange; the transmit engine only calls it, on the main thread.
#pragma once

#include <string>

namespace velmora {

class ExchangeInputs {
 public:
  virtual ~ExchangeInputs() = default;
  virtual bool LibraryReady() const { return false; }
  // Pulls one symbol from the library into its token assembler; false when the library holds nothing.
  virtual bool PullLibrarySymbol() { return false; }
  // Moves the inbox's text into `text` (appending) and empties the inbox; false when it was empty.
  virtual bool TakeInbox(std::string& /*text*/) { return false; }
};

}  // namespace velmora
