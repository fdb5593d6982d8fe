// Designs every coefficient table of the receive filters and prints src/receive/filter_tables.cpp to standard
// output (and a summary of each design's response points to standard error):
//   design_filters > src/receive/filter_tables.cpp
//
// Tables A, B and C are Kaiser-windowed sinc low-passes: for a fixed length the cut-off sets the -6 dB point
// and the window's beta sets how fast the response falls from there, so the two are fitted to the -6 dB and
// -40 dB points of each row. The final tables D are designed for decoding in noise rather than for a sharp
// edge: the best detector of a keyed tone in white noise integrates over the bit, so each D table is a
// rectangle a little under one bit long, its edges softened by a short raised cosine, integrated over each
// tap (so the width need not be a whole number of taps). The rectangle's first null is the -40 dB point of
// its row and the softening moves the -6 dB point; the two widths are fitted to those points. Every table is
// then scaled to the gain of its row.
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

namespace {

using Coefficients = std::vector<double>;

// Zero-phase amplitude of a symmetric filter at f (fraction of its input rate): real, so it changes sign at
// every null.
double Amplitude(const Coefficients& c, double f) {
  const double middle = (static_cast<double>(c.size()) - 1.0) / 2.0;
  double sum = 0.0;
  for (size_t k = 0; k < c.size(); ++k) sum += c[k] * std::cos(2.0 * std::numbers::pi * f * (k - middle));
  return sum;
}

double Decibels(const Coefficients& c, double f, double dc) {
  return 20.0 * std::log10(std::max(std::fabs(Amplitude(c, f)), 1e-300) / std::fabs(dc));
}

// First frequency where the response relative to 0 Hz falls to `levelDb`; a null met on the way counts (the
// level is reached just before it). Returns 0.5 when the response never falls that far.
double FirstCrossing(const Coefficients& c, double levelDb) {
  const double dc = Amplitude(c, 0.0);
  constexpr double kStep =
      0.0005;  // fine enough that no null region below -40 dB of an 80-tap filter is missed
  double previous = 0.0;
  double previousAmplitude = dc;
  for (double f = kStep; f <= 0.5; f += kStep) {
    const double a = Amplitude(c, f);
    double low = previous, high = f;
    if ((a > 0) != (previousAmplitude > 0)) {
      double zeroLow = previous, zeroHigh = f;  // narrow down to the null, then to the level before it
      for (int i = 0; i < 60; ++i) {
        const double mid = (zeroLow + zeroHigh) / 2.0;
        if ((Amplitude(c, mid) > 0) == (previousAmplitude > 0))
          zeroLow = mid;
        else
          zeroHigh = mid;
      }
      high = zeroHigh;
    } else if (Decibels(c, f, dc) > levelDb) {
      previous = f;
      previousAmplitude = a;
      continue;
    }
    for (int i = 0; i < 60; ++i) {
      const double mid = (low + high) / 2.0;
      if (Decibels(c, mid, dc) > levelDb)
        low = mid;
      else
        high = mid;
    }
    return (low + high) / 2.0;
  }
  return 0.5;
}

// Rounding in the designs leaves the two halves a few ulps apart and leaves 1e-16 residues where the soft
// rectangle is zero; the filters fold symmetric tables and skip zero ends, so both are made exact.
void MakeExactlySymmetric(Coefficients& c) {
  for (double& v : c) {
    if (std::fabs(v) < 1e-12) v = 0.0;
  }
  for (size_t k = 0; k < c.size() / 2; ++k) c[c.size() - 1 - k] = c[k];
}

void ScaleToGain(Coefficients& c, double gain) {
  MakeExactlySymmetric(c);
  double sum = 0.0;
  for (double v : c) sum += v;
  for (double& v : c) v *= gain / sum;
  MakeExactlySymmetric(c);
}

double BesselI0(double x) {
  double term = 1.0, sum = 1.0;
  for (int k = 1; k < 60; ++k) {
    term *= (x / (2.0 * k)) * (x / (2.0 * k));
    sum += term;
  }
  return sum;
}

Coefficients KaiserSinc(int taps, double cutoff, double beta) {
  Coefficients c(taps);
  const double middle = (taps - 1) / 2.0;
  for (int k = 0; k < taps; ++k) {
    const double t = k - middle;
    const double x = 2.0 * cutoff * t;
    const double sinc = t == 0.0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
    const double r = t / (middle + 0.5);
    c[k] = 2.0 * cutoff * sinc * BesselI0(beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / BesselI0(beta);
  }
  return c;
}

// Integral from -infinity to u of the step softened by a raised cosine of width e (the cumulative integral of
// a Hann kernel's distribution function); u itself above e/2.
double SoftStepIntegral(double u, double e) {
  if (u <= -e / 2.0) return 0.0;
  if (u >= e / 2.0) return u;
  const double pi2 = std::numbers::pi * std::numbers::pi;
  return u * u / (2.0 * e) + u / 2.0 - e * std::cos(2.0 * std::numbers::pi * u / e) / (4.0 * pi2) + e / 8.0 -
         e / (4.0 * pi2);
}

// A rectangle of width w taps with edges softened over e taps, integrated over each tap, centred in `taps`.
Coefficients SoftRectangle(int taps, double w, double e) {
  Coefficients c(taps);
  const double middle = (taps - 1) / 2.0;
  for (int k = 0; k < taps; ++k) {
    const double a = k - middle - 0.5, b = k - middle + 0.5;
    c[k] = (SoftStepIntegral(b + w / 2.0, e) - SoftStepIntegral(a + w / 2.0, e)) -
           (SoftStepIntegral(b - w / 2.0, e) - SoftStepIntegral(a - w / 2.0, e));
  }
  return c;
}

struct Row {
  std::string name;  // the variable name in the generated file
  std::string label;
  int taps;
  double gain;
  double minus6;
  double minus40;
  bool final;  // a baud table D
};

// Bisection on a parameter whose growth moves a response point monotonically (`rising`: the point moves up).
template <typename Design>
double FitParameter(Design design, double lowValue, double highValue, double levelDb, double target,
                    bool rising) {
  for (int i = 0; i < 50; ++i) {
    const double mid = (lowValue + highValue) / 2.0;
    const bool above = FirstCrossing(design(mid), levelDb) > target;
    if (above == rising)
      highValue = mid;
    else
      lowValue = mid;
  }
  return (lowValue + highValue) / 2.0;
}

Coefficients DesignSharp(const Row& row) {
  double bestError = 1e9;
  Coefficients best;
  for (double beta = 0.0; beta <= 10.0; beta += 0.05) {
    const auto design = [&](double cutoff) { return KaiserSinc(row.taps, cutoff, beta); };
    const double cutoff = FitParameter(design, 0.001, 0.49, -6.0, row.minus6, true);
    Coefficients c = design(cutoff);
    const double error = std::fabs(FirstCrossing(c, -40.0) - row.minus40);
    if (error < bestError) {
      bestError = error;
      best = c;
    }
  }
  ScaleToGain(best, row.gain);
  return best;
}

Coefficients DesignFinal(const Row& row) {
  double bestError = 1e9;
  Coefficients best;
  const double nominalWidth = 1.0 / row.minus40;
  for (double e = 0.0; e <= 0.6 * nominalWidth; e += 0.05) {
    const auto design = [&](double w) { return SoftRectangle(row.taps, w, e); };
    const double w =
        FitParameter(design, 0.5 * nominalWidth, std::min(1.5 * nominalWidth, row.taps - e - 1.0), -40.0,
                     row.minus40, false);
    Coefficients c = design(w);
    const double error = std::fabs(FirstCrossing(c, -6.0) - row.minus6);
    if (error < bestError) {
      bestError = error;
      best = c;
    }
  }
  ScaleToGain(best, row.gain);
  return best;
}

void PrintTable(const Row& row, const Coefficients& c) {
  std::printf("// %s: %d taps, gain %.4f at 0 Hz, -6 dB at %.4f, -40 dB at %.4f of the input rate.\n",
              row.label.c_str(), row.taps, row.gain, row.minus6, row.minus40);
  std::printf("constexpr std::array<double, %d> %s = {\n", row.taps, row.name.c_str());
  for (size_t k = 0; k < c.size(); ++k) {
    std::printf("%s%.17g,%s", k % 4 == 0 ? "    " : " ", c[k], k % 4 == 3 || k + 1 == c.size() ? "\n" : "");
  }
  std::printf("};\n\n");
}

}  // namespace

int main() {
  // Rows: length, gain at 0 Hz and the -6 dB and -40 dB points as fractions of each filter's input rate.
  const std::vector<Row> rows = {
      {"kTableB", "B (by-two decimator)", 45, 0.9864, 0.206, 0.240, false},
      {"kTableC", "C (by-three decimator)", 27, 1.0000, 0.081, 0.144, false},
      {"kTableA919", "A for the 919 Hz path", 51, 1.0000, 0.103, 0.145, false},
      {"kTableA2756", "A for the 2756 Hz path", 49, 1.0000, 0.177, 0.222, false},
      {"kTableD1", "D1", 80, 0.9967, 0.0302, 0.0496, true},
      {"kTableD2", "D2", 72, 0.9964, 0.0336, 0.0551, true},
      {"kTableD3", "D3", 80, 0.9998, 0.0379, 0.0620, true},
      {"kTableD4", "D4", 55, 0.9968, 0.0466, 0.0762, true},
      {"kTableD5", "D5", 72, 0.9999, 0.0505, 0.0826, true},
      {"kTableD6", "D6", 67, 0.9999, 0.0551, 0.0901, true},
      {"kTableD7", "D7", 53, 1.0987, 0.0551, 0.0901, true},
      {"kTableD8", "D8", 43, 0.9990, 0.0674, 0.1101, true},
      {"kTableD9", "D9", 42, 0.9996, 0.0759, 0.1239, true},
      {"kTableD10", "D10", 73, 1.0528, 0.0319, 0.0521, true},
      {"kTableD11", "D11", 51, 0.9969, 0.0466, 0.0762, true},
      {"kTableD12", "D12", 43, 0.9990, 0.0674, 0.1101, true},
      {"kTableD13", "D13", 37, 0.9997, 0.0869, 0.1415, true},
      {"kTableD14", "D14", 23, 0.9988, 0.1226, 0.1983, true},
  };

  std::printf("// generated by tools/design_filters, do not edit\n");
  std::printf("// Coefficients of the receive filters; see the design notes in tools/design_filters.cpp.\n");
  std::printf("// clang-format off\n");
  std::printf("#include \"receive/filter_tables.h\"\n\n#include <array>\n\n");
  std::printf("namespace velmora::filter_tables {\n\nnamespace {\n\n");
  for (const Row& row : rows) {
    const Coefficients c = row.final ? DesignFinal(row) : DesignSharp(row);
    PrintTable(row, c);
    std::fprintf(stderr, "%-24s -1 dB %.4f  -6 dB %.4f (%.4f)  -40 dB %.4f (%.4f)  centre %.6f\n",
                 row.label.c_str(), FirstCrossing(c, -1.0), FirstCrossing(c, -6.0), row.minus6,
                 FirstCrossing(c, -40.0), row.minus40, c[(c.size() - 1) / 2]);
  }
  std::printf("}  // namespace\n\n");
  std::printf("std::span<const double> DecimatorTable() { return kTableB; }\n");
  std::printf("std::span<const double> ThirdRateTable() { return kTableC; }\n");
  std::printf("std::span<const double> PathTable919() { return kTableA919; }\n");
  std::printf("std::span<const double> PathTable2756() { return kTableA2756; }\n\n");
  std::printf("std::span<const double> FinalTable(int number) {\n  switch (number) {\n");
  for (int d = 1; d <= 14; ++d) std::printf("    case %d: return kTableD%d;\n", d, d);
  std::printf("    default: return {};\n  }\n}\n\n}  // namespace velmora::filter_tables\n");
  return 0;
}
