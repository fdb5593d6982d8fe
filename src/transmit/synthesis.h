// Synthesis of the transmitted waveform: one phase-continuous FSK character, the lead-in at the start and the
// fade-out at the end of a transmission, and one DTMF symbol. Each function appends 16-bit samples at
// TxSamplingFreq to a caller-owned buffer and returns how many it wrote; the transmitter's block machinery
// and the command-line encoder both call these, so there is one synthesis path. Integer arithmetic and table
// look-up only; no allocation (the caller's buffer must have room: see the k*Max constants).
#pragma once

#include <cstdint>
#include <span>

#include "core/settings.h"
#include "core/tone_plan.h"

namespace velmora {

// The oscillator shared by every character of a transmission: a 15-bit phase, reset to 0 when a
// transmission's last block has played.
struct TxOscillator {
  int phase = 0;
};

// Buffer sizes a caller must provide (samples).
inline constexpr int kLeadInMaxSamples = 4 * 4000;  // the lead-in at decimator 4
inline constexpr int kFadeOutHoldSamples = 250;     // full-level mark before the fall
inline constexpr int kFadeOutFallSamples = 64;      // the fall to near zero
inline constexpr int kFadeOutSamples = kFadeOutHoldSamples + kFadeOutFallSamples;
// The DTMF tail ends within two periods of the high tone (under 100 samples at 48000 Hz); this bound only
// keeps a nonsensical TxSamplingFreq from running on.
inline constexpr int kDtmfTailMaxSamples = 256;
inline constexpr int kDtmfSymbolMaxSamples = 8730;  // the pause symbol at decimator 4 is the longest symbol

// Frame bits before the stop bit: 6 (Baudot), 8 (ASCII-7), 9 (ASCII-8).
int FrameBitsBeforeStop(int mode);

// Upper bound of samples one character can take at a transmit rate in Hz (for sizing buffers).
int MaxCharacterSamples(double txSamplingFreq);

// One character: start bit, the data bits of `code` least significant first, the stop bit (1.5 bits in
// Baudot, 1 in ASCII); mark = TxLowerInc, space = TxUpperInc. `code` is what TxCodeFor gives. Bit lengths
// come from TonePlan::TxBitLength1000 (N, samples per bit x 1000) through a fraction counter, so consecutive
// bits differ by at most one sample; the stop bit ends at floor(3N/2) (Baudot) or N (ASCII) and its remainder
// is dropped. When `out` is too small the character is cut short: the return value says how much was written.
int SynthesizeCharacter(int code, const Settings& settings, const TonePlan& plan, TxOscillator& osc,
                        std::span<int16_t> out);

// Lead-in: Decimator*1200 zero samples, a rise over 8192/(512/Decimator) samples, then mark until the lead-in
// holds Decimator*4000 samples.
int SynthesizeLeadIn(const Settings& settings, const TonePlan& plan, TxOscillator& osc,
                     std::span<int16_t> out);
int LeadInSamples(const Settings& settings);  // Decimator*4000

// Fade-out: 250 samples of mark, then 64 samples falling from full level to near zero.
int SynthesizeFadeOut(const TonePlan& plan, TxOscillator& osc, std::span<int16_t> out);

// Length of the tone part of a DTMF symbol: 772 samples at decimator 1, 3362 at decimator 4.
int DtmfToneSamples(const Settings& settings);

// One DTMF symbol for a transmit queue entry: a tone pair for 0-9, A-D, a-d, O, o, * and #; the pause symbol
// "." as silence; anything else (other characters, markers, the idle space) as a short gap. A tone pair is
// the tone part, a tail up to just before the wave's next rising zero crossing, and a gap as long as the tone
// part. Both phases start at 0 for every symbol; frequencies follow TxSamplingFreq, lengths follow Decimator
// only.
int SynthDtmfSymbol(int entry, const Settings& settings, std::span<int16_t> out);

}  // namespace velmora
