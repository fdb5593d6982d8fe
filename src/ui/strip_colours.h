// The fixed colours of the spectrum and oscillogram strips, as stored colour values (0x00BBGGRR).
#pragma once

namespace velmora {

inline constexpr int kStripGreen = 32768;    // peak-hold trace, oscillogram trace
inline constexpr int kStripBlue = 16711680;  // smoothed spectrum trace
inline constexpr int kStripRed = 255;        // squelch line, tone markers, oscillogram centre line

}  // namespace velmora
