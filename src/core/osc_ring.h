// The oscillogram ring: the demodulator (or the DTMF detector) appends one value every 61 input samples and
// the display draws the ring ending at OscWriteIndex. Main thread only.
#pragma once

#include <array>

namespace velmora {

struct OscRing {
  static constexpr int kSize = 2048;
  std::array<double, kSize> Values{};
  int OscWriteIndex = 0;
  bool OscNewData = false;

  // Advance first, then store, then flag: the display reads the ring ending at the index.
  void Append(double value) {
    OscWriteIndex = (OscWriteIndex + 1) % kSize;
    Values[OscWriteIndex] = value;
    OscNewData = true;
  }
};

}  // namespace velmora
