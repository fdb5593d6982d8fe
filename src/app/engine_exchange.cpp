#include "app/engine_exchange.h"

#include <utility>

namespace velmora {

EngineExchange::EngineExchange(Engine& engine, MainWindowPort& window, MessageBoxPort& messages,
                               ExchangeOptions options)
    : engine_(engine),
      exchange_(engine.settings(), engine.run(), window, messages, engine, std::move(options)) {
  engine_.SetRxOutputs(exchange_);
  engine_.SetExchangeInputs(exchange_);
}

EngineExchange::~EngineExchange() {
  // Without a window to close: the threads are stopped and joined before the exchange goes away.
  exchange_.Shutdown();
}

void EngineExchange::Start() {
  if (started_ || engine_.run().ClosingFlag) return;
  started_ = true;
  const int port = engine_.settings().ExchangePortNumber;
  if (port != 0) exchange_.SetExchangePort(port);
  exchange_.Start();
}

void EngineExchange::Shutdown(ShutdownSteps& steps) {
  RunState& run = engine_.run();
  if (run.ClosingFlag) return;
  run.ClosingFlag = true;
  // No more library traffic from here on, also not from messages handled while the threads are awaited.
  run.ExchangeLibReady = false;
  steps.StopTimer();
  steps.CloseAudioInput();
  engine_.transmitter().CloseTxAudio();
  steps.CloseCaptureFile();
  // Asks both threads to stop, lets the message loop run while they finish, closes the port.
  exchange_.Shutdown();
  // A message handled during that wait may have opened the output again (text that arrived just before
  // closing starts a transmission): it is closed for good now.
  if (engine_.transmitter().OutputOpen()) engine_.transmitter().CloseTxAudio();
}

}  // namespace velmora
