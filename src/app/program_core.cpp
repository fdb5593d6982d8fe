#include "app/program_core.h"

namespace velmora {

ProgramCore::Loaded ProgramCore::Load(const StartOptions& options) {
  Loaded loaded;
  LoadSettings(options.settingsPath, loaded.settings, loaded.appearance, loaded.macros);
  loaded.exchange.portDevices = ReadExchangePorts(options.settingsPath);
  if (options.rateHz > 0.0) {
    // The command line's rate is the calibration of the nominal rate in use for this run, as a rate loaded
    // from the file is: both directions, and the stored pair of that nominal rate.
    Settings& s = loaded.settings;
    s.SamplingFreq = s.TxSamplingFreq = options.rateHz;
    (DecimatorOf(s) == 4 ? s.SamplingFreq48 : s.SamplingFreq11) = options.rateHz;
    (DecimatorOf(s) == 4 ? s.TxSamplingFreq48 : s.TxSamplingFreq11) = options.rateHz;
  }
  return loaded;
}

ProgramCore::ProgramCore(const FrontEndPorts& ports, const StartOptions& options)
    : options_(options),
      loaded_(Load(options)),
      engine_(EnginePorts{ports.window, ports.events, ports.clock, ports.input, ports.audioInput,
                          ports.audioOutput},
              loaded_.settings, loaded_.exchange) {
  engine_.macroStore() = loaded_.macros;
  engine_.EditFieldClearValues() = loaded_.appearance.ClearTexts;
}

void ProgramCore::Activate() {
  if (activated_) return;
  activated_ = true;
  engine_.ClearEditFields();
  if (!options_.captureFile.empty()) engine_.OpenCaptureFile(options_.captureFile);
  engine_.Activate();
}

}  // namespace velmora
