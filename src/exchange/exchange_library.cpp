/*
 * Binds the three exchange entry points of a loaded shared library and forwards calls to them;
 * each call falls back to failure or nothing while they are unbound.
 */
#include "exchange/exchange_library.h"

namespace velmora {

bool ExchangeLibrary::Load(const std::string& nameOrPath, std::string& error) {
  if (Loaded()) return true;
  if (!library_.Open(nameOrPath, error)) return false;
  auto init = reinterpret_cast<InitFn>(library_.Symbol("_QuenbyExchangeInit"));
  auto get = reinterpret_cast<GetFn>(library_.Symbol("_QuenbyGetSymFromTxBuffer"));
  auto put = reinterpret_cast<PutFn>(library_.Symbol("_QuenbyPutSymToRxBuffer"));
  // All three are required: a library lacking any is closed again and init_ stays null, so Loaded
  // stays false and a later Load tries afresh.
  if (!init || !get || !put) {
    error = nameOrPath + ": an exchange entry point is missing";
    library_.Close();
    return false;
  }
  init_ = init;
  get_ = get;
  put_ = put;
  return true;
}

bool ExchangeLibrary::Init(int channel) {
  return init_ && init_(channel) != 0;
}

int ExchangeLibrary::GetSymbol() {
  return get_ ? get_() : -1;
}

void ExchangeLibrary::PutSymbol(uint8_t byte) {
  if (put_) put_(static_cast<char>(byte));
}

}  // namespace velmora
