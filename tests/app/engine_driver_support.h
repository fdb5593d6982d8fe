// Helpers for the engine tests: decoding transmitted samples with a receive chain of its own, and handing
// DTMF audio to multimon-ng. The deterministic session driver itself is app/engine_driver.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/settings.h"

namespace velmora {

// Feeds samples at the device rate (11025 Hz, or 48000 Hz when settings.Decimator is 4, decimated by the
// chain) through a fresh engine's receive chain in capture-sized blocks, followed by a second of silence so
// the decoder sees the last stop bit; returns the receive pane's text.
std::string DecodeWithReceiveChain(const Settings& settings, const std::vector<int16_t>& samples);

// The DTMF digits multimon-ng hears in samples at `rateHz` (resampled to 22050 Hz with sox); nullopt when
// multimon-ng or sox is not installed.
std::optional<std::string> MultimonDtmfDigits(const std::vector<int16_t>& samples, int rateHz);

}  // namespace velmora
