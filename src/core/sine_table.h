// The shared sine table: 32768 signed 16-bit entries, entry i = floor(32000 * sin(2 pi i / 32768) + 0.5).
// Indexed by a 15-bit phase accumulator; the cosine of phase p is entry (p + 8192) mod 32768. Built once, on
// first use, and never changed: every oscillator of the receive and transmit chains reads it.
#pragma once

#include <array>
#include <cstdint>

namespace velmora {

inline constexpr int kSineTableSize = 32768;
inline constexpr int kPhaseMask = kSineTableSize - 1;
inline constexpr int kQuarterCycle = 8192;
inline constexpr double kSineTableAmplitude = 32000.0;

using SineTableArray = std::array<int16_t, kSineTableSize>;
const SineTableArray& SineTable();

}  // namespace velmora
