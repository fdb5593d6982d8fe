// Synthesis of the transmitted waveform: one phase-continuous FSK character, the lead-in at the start and the
// fade-out at the end of a transmission, and one DTMF symbol. Each function appends 16-bit samples at
// TxSamplingFreq to a caller-owned buffer and returns how many it wrote; the transmitter's block machinery and
// the command-line encoder both call these, so there is one synthesis path. Integer arithmetic and table look-up
// only; no allocation (the caller's buffer must have room: see the k*Max constants).
#pragma once

#include <cstdint>
#include <span>

#include "core/settings.h"
#include "core/tone_plan.h"

namespace velmora {

// The oscillator shared by every character of a transmission: a 15-bit phase, reset to 0 when a transmission's
// last block has played.
struct TxOscillator {
  int phase = 0;
};

// Frame bits before the stop bit: 6 (Baudot), 8 (ASCII-7), 9 (ASCII-8).
int FrameBitsBeforeStop(int mode);

// Upper bound of samples one character can take at a transmit rate (for sizing buffers).
int MaxCharacterSamples(double txSamplingFreq);

// One character: start bit, the data bits of `code` least significant first, the stop bit (1.5 bits in Baudot,
// 1 in ASCII); mark = TxLowerInc, space = TxUpperInc. `code` is what TxCodeFor gives.
int SynthesizeCharacter(int code, const Settings& settings, const TonePlan& plan, TxOscillator& osc,
                        std::span<int16_t> out);

// Lead-in: Decimator*1200 zero samples, a rise over 8192/(512/Decimator) samples, then mark until the lead-in
// holds Decimator*4000 samples.
int SynthesizeLeadIn(const Settings& settings, const TonePlan& plan, TxOscillator& osc, std::span<int16_t> out);

// Fade-out: 250 samples of mark, then 64 samples falling from full level to near zero.
int SynthesizeFadeOut(const TonePlan& plan, TxOscillator& osc, std::span<int16_t> out);

// One DTMF symbol for a transmit queue entry: a tone pair for 0-9, A-D, a-d, O, o, * and #; the pause symbol "."
// as silence; anything else (other characters, markers, the idle space) as a short gap.
int SynthDtmfSymbol(int entry, const Settings& settings, std::span<int16_t> out);

}  // namespace velmora
