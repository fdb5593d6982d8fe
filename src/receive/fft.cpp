#include "receive/fft.h"

#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

namespace velmora {

namespace {

// Butterfly constants, kept at 14 significant digits as the transform has always used them.
constexpr double kC3 = -1.5;                    // cos(2 pi/3) - 1
constexpr double kS3 = 0.86602540378444;        // sin(2 pi/3)
constexpr double kC51 = -1.25;                  // (cos u + cos 2u)/2 - 1, u = 2 pi/5
constexpr double kC52 = 0.55901699437495;       // (cos u - cos 2u)/2
constexpr double kS51 = -0.95105651629515;      // -sin u
constexpr double kS52 = -1.5388417685876;       // -(sin u + sin 2u)
constexpr double kS53 = 0.36327126400268;       // sin u - sin 2u
constexpr double kRootHalf = 0.70710678118655;  // 1/sqrt 2

using Work = std::array<double, Fft::kMaxPrime>;

void Butterfly2(double* re, double* im) {
  const double r = re[0] - re[1];
  const double i = im[0] - im[1];
  re[0] += re[1];
  im[0] += im[1];
  re[1] = r;
  im[1] = i;
}

void Butterfly3(double* re, double* im) {
  const double sumRe = re[1] + re[2];
  const double sumIm = im[1] + im[2];
  const double diffRe = kS3 * (re[1] - re[2]);
  const double diffIm = kS3 * (im[1] - im[2]);
  re[0] += sumRe;
  im[0] += sumIm;
  const double midRe = re[0] + kC3 * sumRe;
  const double midIm = im[0] + kC3 * sumIm;
  // y1 = mid - i diff, y2 = mid + i diff
  re[1] = midRe + diffIm;
  im[1] = midIm - diffRe;
  re[2] = midRe - diffIm;
  im[2] = midIm + diffRe;
}

// Four points at stride `step` (1 for a plain radix-4 butterfly, 2 for the halves of radix 8).
void Butterfly4(double* re, double* im, int step) {
  double* r0 = re;
  double* r1 = re + step;
  double* r2 = re + 2 * step;
  double* r3 = re + 3 * step;
  double* i0 = im;
  double* i1 = im + step;
  double* i2 = im + 2 * step;
  double* i3 = im + 3 * step;
  const double aRe = *r0 + *r2, aIm = *i0 + *i2;
  const double bRe = *r0 - *r2, bIm = *i0 - *i2;
  const double cRe = *r1 + *r3, cIm = *i1 + *i3;
  const double dRe = *r1 - *r3, dIm = *i1 - *i3;
  *r0 = aRe + cRe;
  *i0 = aIm + cIm;
  *r2 = aRe - cRe;
  *i2 = aIm - cIm;
  // y1 = b - i d, y3 = b + i d
  *r1 = bRe + dIm;
  *i1 = bIm - dRe;
  *r3 = bRe - dIm;
  *i3 = bIm + dRe;
}

// Even and odd halves as two radix-4 transforms, joined by the eighth roots of unity.
void Butterfly8(double* re, double* im) {
  Butterfly4(re, im, 2);
  Butterfly4(re + 1, im + 1, 2);
  // Odd half's value j is at 2j + 1; multiply by e^(-2 pi i j / 8).
  double t = re[3];
  re[3] = kRootHalf * (re[3] + im[3]);
  im[3] = kRootHalf * (im[3] - t);
  t = re[5];
  re[5] = im[5];
  im[5] = -t;
  t = re[7];
  re[7] = kRootHalf * (im[7] - re[7]);
  im[7] = -kRootHalf * (t + im[7]);
  Work outRe, outIm;
  for (int j = 0; j < 4; ++j) {
    outRe[j] = re[2 * j] + re[2 * j + 1];
    outIm[j] = im[2 * j] + im[2 * j + 1];
    outRe[j + 4] = re[2 * j] - re[2 * j + 1];
    outIm[j + 4] = im[2 * j] - im[2 * j + 1];
  }
  for (int j = 0; j < 8; ++j) {
    re[j] = outRe[j];
    im[j] = outIm[j];
  }
}

// Five points at stride `step`.
void Butterfly5(double* re, double* im, int step) {
  double* r[5];
  double* i[5];
  for (int k = 0; k < 5; ++k) {
    r[k] = re + k * step;
    i[k] = im + k * step;
  }
  const double t1Re = *r[1] + *r[4], t1Im = *i[1] + *i[4];
  const double t2Re = *r[2] + *r[3], t2Im = *i[2] + *i[3];
  const double t3Re = *r[1] - *r[4], t3Im = *i[1] - *i[4];
  const double t4Re = *r[2] - *r[3], t4Im = *i[2] - *i[3];
  const double t5Re = t1Re + t2Re, t5Im = t1Im + t2Im;
  *r[0] += t5Re;
  *i[0] += t5Im;
  const double m1Re = *r[0] + kC51 * t5Re, m1Im = *i[0] + kC51 * t5Im;
  const double m2Re = kC52 * (t1Re - t2Re), m2Im = kC52 * (t1Im - t2Im);
  const double m3Re = kS51 * (t3Re - t4Re), m3Im = kS51 * (t3Im - t4Im);
  const double m4Re = kS52 * t4Re, m4Im = kS52 * t4Im;
  const double m5Re = kS53 * t3Re, m5Im = kS53 * t3Im;
  const double s1Re = m1Re + m2Re, s1Im = m1Im + m2Im;  // real-symmetric part of y1 and y4
  const double s2Re = m1Re - m2Re, s2Im = m1Im - m2Im;  // of y2 and y3
  const double a1Re = m3Re + m4Re, a1Im = m3Im + m4Im;  // y1 = s1 + i a1, y4 = s1 - i a1
  const double a2Re = m3Re + m5Re, a2Im = m3Im + m5Im;  // y2 = s2 + i a2, y3 = s2 - i a2
  *r[1] = s1Re - a1Im;
  *i[1] = s1Im + a1Re;
  *r[4] = s1Re + a1Im;
  *i[4] = s1Im - a1Re;
  *r[2] = s2Re - a2Im;
  *i[2] = s2Im + a2Re;
  *r[3] = s2Re + a2Im;
  *i[3] = s2Im - a2Re;
}

// Ten points as 2 x 5 by the prime-factor index map: the radix-5 transforms of x0, x2, x4, x6, x8 and of
// x5, x7, x9, x1, x3 need no twiddles, and their radix-2 combinations land at (5 k1 + 6 k2) mod 10.
void Butterfly10(double* re, double* im) {
  static constexpr int kInput[10] = {0, 2, 4, 6, 8, 5, 7, 9, 1, 3};
  Work aRe, aIm;
  for (int j = 0; j < 10; ++j) {
    aRe[j] = re[kInput[j]];
    aIm[j] = im[kInput[j]];
  }
  Butterfly5(aRe.data(), aIm.data(), 1);
  Butterfly5(aRe.data() + 5, aIm.data() + 5, 1);
  for (int k2 = 0; k2 < 5; ++k2) {
    const int sumAt = (6 * k2) % 10;
    const int diffAt = (5 + 6 * k2) % 10;
    re[sumAt] = aRe[k2] + aRe[k2 + 5];
    im[sumAt] = aIm[k2] + aIm[k2 + 5];
    re[diffAt] = aRe[k2] - aRe[k2 + 5];
    im[diffAt] = aIm[k2] - aIm[k2 + 5];
  }
}

}  // namespace

Fft::Fft(int n) : n_(n) {
  if (n < 1) throw std::invalid_argument("Fft: length n must be at least 1");
  PlanFactors();
  PlanPermutation();
  PlanStages();
}

void Fft::PlanFactors() {
  std::vector<int> found;
  int rest = n_;
  for (int radix : {10, 8, 5, 4, 3, 2}) {
    while (rest % radix == 0) {
      found.push_back(radix);
      rest /= radix;
    }
  }
  // A lone radix 2 after an 8 runs faster as two radix-4 passes.
  if (!found.empty() && found.back() == 2) {
    for (int j = static_cast<int>(found.size()) - 2; j >= 0; --j) {
      if (found[j] == 8) {
        found[j] = 4;
        found.back() = 4;
        break;
      }
    }
  }
  // The cofactor holds no 2, 3 or 5 any more: split it into primes by trial division.
  int largestPrime = 0;
  for (int divisor = 7; divisor * divisor <= rest; divisor += 2) {
    while (rest % divisor == 0) {
      found.push_back(divisor);
      largestPrime = divisor;
      rest /= divisor;
    }
  }
  if (rest > 1) {
    found.push_back(rest);
    largestPrime = rest;
  }
  if (largestPrime > kMaxPrime) {
    throw std::invalid_argument("Fft: length n must have prime factors of at most " +
                                std::to_string(kMaxPrime) + "; " + std::to_string(largestPrime) +
                                " divides " + std::to_string(n_));
  }
  factors_.assign(found.rbegin(), found.rend());
}

void Fft::PlanPermutation() {
  const int m = static_cast<int>(factors_.size());
  std::vector<int> weight(m);  // R(j) = n / (f1 ... fj)
  int product = 1;
  for (int j = 0; j < m; ++j) {
    product *= factors_[j];
    weight[j] = n_ / product;
  }
  permutation_.assign(n_, 0);
  std::vector<int> digit(m, 0);
  int source = 0;
  for (int i = 0; i < n_; ++i) {
    permutation_[i] = source;
    // Advance the mixed-radix counter, first digit fastest, keeping the source position in step.
    for (int j = 0; j < m; ++j) {
      if (++digit[j] < factors_[j]) {
        source += weight[j];
        break;
      }
      digit[j] = 0;
      source -= (factors_[j] - 1) * weight[j];
    }
  }
}

void Fft::PlanStages() {
  int span = 1;
  primeOffset_.assign(kMaxPrime + 1, -1);
  for (int radix : factors_) {
    stages_.push_back({radix, span, static_cast<int>(rootRe_.size())});
    // Only w^(d k) with d < s and k < r is ever used. Powers by rotation, not by sine and cosine per power.
    const double angle = 2.0 * std::numbers::pi / (static_cast<double>(span) * radix);
    const double stepRe = std::cos(angle);
    const double stepIm = -std::sin(angle);
    double wRe = 1.0;
    double wIm = 0.0;
    const int count = (span - 1) * (radix - 1) + 1;
    for (int m = 0; m < count; ++m) {
      rootRe_.push_back(wRe);
      rootIm_.push_back(wIm);
      const double nextRe = wRe * stepRe - wIm * stepIm;
      wIm = wRe * stepIm + wIm * stepRe;
      wRe = nextRe;
    }
    if (radix > 5 && radix != 8 && radix != 10 && primeOffset_[radix] < 0) {
      primeOffset_[radix] = static_cast<int>(primeCos_.size());
      const double c = std::cos(2.0 * std::numbers::pi / radix);
      const double s = std::sin(2.0 * std::numbers::pi / radix);
      double cj = 1.0;
      double sj = 0.0;
      for (int j = 0; j < radix; ++j) {
        primeCos_.push_back(cj);
        primeSin_.push_back(sj);
        const double next = cj * c - sj * s;
        sj = sj * c + cj * s;
        cj = next;
      }
    }
    span *= radix;
  }
}

void Fft::Transform(const int16_t* x, double* re, double* im) const {
  for (int i = 0; i < n_; ++i) {
    re[i] = x[permutation_[i]];
    im[i] = 0.0;
  }
  for (const Stage& stage : stages_) RunStage(stage, re, im);
}

void Fft::RunStage(const Stage& stage, double* re, double* im) const {
  const int r = stage.radix;
  const int s = stage.span;
  const double* rootRe = rootRe_.data() + stage.rootOffset;
  const double* rootIm = rootIm_.data() + stage.rootOffset;
  Work aRe, aIm;
  for (int group = 0; group < n_; group += s * r) {
    for (int d = 0; d < s; ++d) {
      const int base = group + d;
      aRe[0] = re[base];
      aIm[0] = im[base];
      for (int k = 1; k < r; ++k) {
        const double vRe = re[base + k * s];
        const double vIm = im[base + k * s];
        const double wRe = rootRe[d * k];
        const double wIm = rootIm[d * k];
        aRe[k] = vRe * wRe - vIm * wIm;
        aIm[k] = vRe * wIm + vIm * wRe;
      }
      switch (r) {
        case 2:
          Butterfly2(aRe.data(), aIm.data());
          break;
        case 3:
          Butterfly3(aRe.data(), aIm.data());
          break;
        case 4:
          Butterfly4(aRe.data(), aIm.data(), 1);
          break;
        case 5:
          Butterfly5(aRe.data(), aIm.data(), 1);
          break;
        case 8:
          Butterfly8(aRe.data(), aIm.data());
          break;
        case 10:
          Butterfly10(aRe.data(), aIm.data());
          break;
        default:
          GeneralButterfly(r, aRe.data(), aIm.data());
          break;
      }
      for (int k = 0; k < r; ++k) {
        re[base + k * s] = aRe[k];
        im[base + k * s] = aIm[k];
      }
    }
  }
}

// Any odd prime: pairs k and r - k share their cosine and negate their sine, so each output pair j, r - j
// comes from one pass over half the inputs.
void Fft::GeneralButterfly(int radix, double* re, double* im) const {
  const double* cosTable = primeCos_.data() + primeOffset_[radix];
  const double* sinTable = primeSin_.data() + primeOffset_[radix];
  const int half = radix / 2;
  Work sumRe, sumIm, diffRe, diffIm;
  double totalRe = re[0];
  double totalIm = im[0];
  for (int k = 1; k <= half; ++k) {
    sumRe[k] = re[k] + re[radix - k];
    sumIm[k] = im[k] + im[radix - k];
    diffRe[k] = re[k] - re[radix - k];
    diffIm[k] = im[k] - im[radix - k];
    totalRe += sumRe[k];
    totalIm += sumIm[k];
  }
  const double x0Re = re[0];
  const double x0Im = im[0];
  re[0] = totalRe;
  im[0] = totalIm;
  for (int j = 1; j <= half; ++j) {
    double evenRe = x0Re, evenIm = x0Im, oddRe = 0.0, oddIm = 0.0;
    int index = 0;
    for (int k = 1; k <= half; ++k) {
      index += j;
      if (index >= radix) index -= radix;
      evenRe += sumRe[k] * cosTable[index];
      evenIm += sumIm[k] * cosTable[index];
      oddRe += diffRe[k] * sinTable[index];
      oddIm += diffIm[k] * sinTable[index];
    }
    // y_j = even - i odd, y_(r-j) = even + i odd
    re[j] = evenRe + oddIm;
    im[j] = evenIm - oddRe;
    re[radix - j] = evenRe - oddIm;
    im[radix - j] = evenIm + oddRe;
  }
}

}  // namespace velmora
