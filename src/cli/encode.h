// velmora-cli encode: the recording of one whole transmission, as the transmitter plays it.
// EncodeTransmission is the whole encode core in one function (so the transmitter's block machinery can later
// take its place); RunEncode reads the text, converts it and writes the WAV file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string_view>

#include "cli/options.h"
#include "core/settings.h"
#include "core/tone_plan.h"

namespace velmora::cli {

// Lead-in, two letters shifts, every byte of `text` (Baudot: with letters/figures shifts inserted before a
// byte whose class differs from the current shift; ASCII: as they are), four idle letters shifts and the
// fade-out, all on one oscillator. Hands the samples (at TxSamplingFreq) to `out` piece by piece.
void EncodeTransmission(std::string_view text, const Settings& settings, const TonePlan& plan,
                        const std::function<void(std::span<const int16_t>)>& out);

// Returns the exit status: 0 written, 1 a file could not be read or written.
int RunEncode(const Options& options, std::FILE* in, std::FILE* err);

}  // namespace velmora::cli
