// Plugs the exchange with other programs (exchange/exchange.h: serial port, its two threads, the exchange
// library) into an engine: every received character goes to the exchange outputs as the raw byte, the
// transmit pump takes the exchange's text into the input pane, and incoming macro tokens act on the engine on
// the main thread. The application object (the window, or a test driver) creates one beside its Engine after
// the settings are in place, calls Start at activation and Shutdown when the window closes. Main thread only.
#pragma once

#include "app/engine.h"
#include "core/ports.h"
#include "exchange/exchange.h"

namespace velmora {

// What the window closes at shutdown besides the exchange and the sound output. Defaults do nothing.
class ShutdownSteps {
 public:
  virtual ~ShutdownSteps() = default;
  virtual void StopTimer() {}         // Timer1
  virtual void CloseAudioInput() {}   // the capture device
  virtual void CloseCaptureFile() {}  // the capture file, when one is open
};

class EngineExchange {
 public:
  // The engine and the ports must outlive this object; it plugs itself into the engine at once. Destroy it
  // before the engine, and handle no more engine messages after that: the engine keeps references to it.
  EngineExchange(Engine& engine, MainWindowPort& window, MessageBoxPort& messages,
                 ExchangeOptions options = {});
  ~EngineExchange();
  EngineExchange(const EngineExchange&) = delete;
  EngineExchange& operator=(const EngineExchange&) = delete;

  // Activation, after the engine's Start: opens the port the settings name (ExchangePortNumber), initialises
  // the library for ExCanal ("QUENBYEX.DLL initialization error!" when that fails; the engine goes on
  // without it), then starts the writer and reader threads. Once only.
  void Start();

  // Closing, once (later calls do nothing): sets ClosingFlag, clears ExchangeLibReady, stops the timer,
  // closes the sound input and output and the capture file, then stops both exchange threads (waiting at most
  // 350 rounds of the message loop and 30 ms, about 10.5 s) and closes the port.
  void Shutdown(ShutdownSteps& steps);
  void Shutdown() {
    ShutdownSteps none;
    Shutdown(none);
  }

  Exchange& exchange() { return exchange_; }

 private:
  Engine& engine_;
  Exchange exchange_;
  bool started_ = false;
};

}  // namespace velmora
