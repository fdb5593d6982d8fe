// The scales of the spectrum and oscillogram strips: where a level lands in a band of rows, where a spectrum
// bin lands across the strip, and where an oscillogram value lands around the centre row. Plain arithmetic,
// shared by both views and their tests; no toolkit.
#pragma once

namespace velmora {

// Spectrum bins the strip shows: 55..557 of the 2048-point transform (about 296..2998 Hz at 11025 Hz).
inline constexpr int kStripFirstBin = 55;
inline constexpr int kStripBinCount = 503;

// The row of level v (>= 0) in a band n rows high, row 0 at the top.
// Linear: h - trunc(min(h v, h)) with h = n - 1, so 1 and above are on the top row and 0 on the bottom.
// Logarithmic: trunc(-ln(v / 2) h / 8.058), cut to 0..h: 2 is on the top row, about 0.00063 (2 e^-8.058) on
// the bottom, and v / 2 <= 1e-8 on the bottom row too. A level that is negative or not a number counts as 0.
int LevelToRow(double v, int n, bool logarithmic);

// The left edge of the bins across a strip W pixels wide: trunc((W - 503) / 2). Bin b is at x = b - 55 + x0;
// a positive x0 centres all 503 bins, a negative one shows only the middle bins.
inline int SpectrumLeftEdge(int width) {
  return (width - kStripBinCount) / 2;  // integer division truncates toward zero
}
inline int SpectrumBinX(int bin, int width) {
  return bin - kStripFirstBin + SpectrumLeftEdge(width);
}

// The row of oscillogram value v in a strip H rows high around the centre row c = trunc(H / 2): positive
// values rise above c, negative ones fall below it (the strongest reach row H, one below the strip), and
// values within 1e-7 of zero lie on c.
int OscillogramRow(double v, int height, bool logarithmic);

}  // namespace velmora
