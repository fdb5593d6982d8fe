// The exchange library: a shared library loaded at run time through which other programs exchange text with
// Velmora on a numbered channel (1..9). Only its three C entry points are known here. The exchange facade
// (exchange.h) owns one instance and calls it on the main thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dynamic_library.h"

namespace velmora {

inline constexpr const char* kExchangeLibraryName = "libquenbyex.so";
inline constexpr const char* kExchangeLibraryInitError = "QUENBYEX.DLL initialization error!";

class ExchangeLibrary {
 public:
  // Loads the library (once; a later call with the library loaded does nothing) and resolves its three entry
  // points. False, with the reason in `error`, when it is missing or lacks one of them.
  bool Load(const std::string& nameOrPath, std::string& error);
  bool Loaded() const { return init_ != nullptr; }

  // `_QuenbyExchangeInit`: true when the library accepted the channel.
  bool Init(int channel);
  // `_QuenbyGetSymFromTxBuffer`: the next byte to transmit, or a negative value when there is none.
  int GetSymbol();
  // `_QuenbyPutSymToRxBuffer`: one received byte.
  void PutSymbol(uint8_t byte);

 private:
  using InitFn = int (*)(int);
  using GetFn = int (*)();
  using PutFn = int (*)(char);

  DynamicLibrary library_;
  InitFn init_ = nullptr;
  GetFn get_ = nullptr;
  PutFn put_ = nullptr;
};

}  // namespace velmora
