#include "ui/strip_scale.h"

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

// 1 / 8.058: the logarithmic scale spans e^8.058 (about 70 dB of magnitude) over the band, the span the
// squelch control's factor 0.08058017727639001 (8.058 / 100) is measured against.
constexpr double kLogRowsPerNeper = 0.12410027302060065;
// Below this the logarithm is not taken: the level counts as silence, on the bottom row.
constexpr double kLogFloor = 1e-8;
// Oscillogram values this close to zero lie on the centre row.
constexpr double kOscZero = 1e-7;

}  // namespace

int LevelToRow(double v, int n, bool logarithmic) {
  const int h = n - 1;
  if (!(v >= 0.0)) v = 0.0;  // also NaN
  if (!logarithmic) return h - static_cast<int>(std::min(h * v, static_cast<double>(h)));
  const double u = v * 0.5;
  if (u <= kLogFloor) return h;
  // Cut in floating point before converting: an infinite level would not fit an int.
  const double y = std::trunc(-std::log(u) * h * kLogRowsPerNeper);
  if (y < 0.0) return 0;
  if (y > h) return h;
  return static_cast<int>(y);
}

int OscillogramRow(double v, int height, bool logarithmic) {
  const int c = height / 2;
  if (v > kOscZero) return LevelToRow(v, c, logarithmic);
  if (v < -kOscZero) return height - LevelToRow(-v, c, logarithmic);
  return c;
}

}  // namespace velmora
