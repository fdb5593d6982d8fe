#include "receive/fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

namespace velmora {
namespace {

std::vector<int16_t> NoiseSamples(int n, uint32_t seed) {
  std::vector<int16_t> x(n);
  for (int16_t& value : x) {
    seed = seed * 1664525u + 1013904223u;
    value = static_cast<int16_t>(seed >> 16);
  }
  return x;
}

// O(n^2) reference in long double, with the exponent reduced modulo n so that no large angle loses precision.
std::vector<std::complex<long double>> DirectDft(const std::vector<int16_t>& x) {
  const int n = static_cast<int>(x.size());
  std::vector<std::complex<long double>> out(n);
  for (int k = 0; k < n; ++k) {
    std::complex<long double> sum = 0;
    for (int t = 0; t < n; ++t) {
      const long double angle = -2.0L * std::numbers::pi_v<long double> * ((int64_t{k} * t) % n) / n;
      sum += static_cast<long double>(x[t]) * std::polar(1.0L, angle);
    }
    out[k] = sum;
  }
  return out;
}

// Largest error over all bins relative to the largest reference magnitude.
double RelativeError(const Fft& fft, const std::vector<int16_t>& x) {
  const int n = static_cast<int>(x.size());
  std::vector<double> re(n, -7.0), im(n, -7.0);
  fft.Transform(x.data(), re.data(), im.data());
  const auto reference = DirectDft(x);
  long double worst = 0, largest = 0;
  for (int k = 0; k < n; ++k) {
    worst = std::max(worst, std::abs(std::complex<long double>(re[k], im[k]) - reference[k]));
    largest = std::max(largest, std::abs(reference[k]));
  }
  return static_cast<double>(worst / largest);
}

class FftLength : public testing::TestWithParam<int> {};

TEST_P(FftLength, MatchesDirectTransform) {
  const int n = GetParam();
  const Fft fft(n);
  ASSERT_EQ(fft.Size(), n);
  // Two inputs through one plan: the second shows that a transform leaves nothing behind for the next.
  EXPECT_LT(RelativeError(fft, NoiseSamples(n, 1)), 1e-11);
  EXPECT_LT(RelativeError(fft, NoiseSamples(n, 99)), 1e-11);
}

INSTANTIATE_TEST_SUITE_P(PrimeFactorsUpTo37, FftLength,
                         testing::Values(1, 2, 3, 6, 7, 10, 16, 30, 49, 74, 100, 128, 160, 360, 1000, 31 * 4,
                                         37 * 3, 29 * 23, 2 * 3 * 5 * 7 * 11, 2048));

TEST(FftTest, FactorsRunInReverseOfTheOrderFound) {
  struct Case {
    int n;
    std::vector<int> factors;
  };
  const Case cases[] = {
      {2048, {4, 8, 8, 8}}, {16, {4, 4}},  // 8, 2 becomes 4, 4
      {128, {4, 4, 8}},                    // 8, 8, 2: only the last 8 pairs with the 2
      {160, {4, 4, 10}},                   // 10, 8, 2
      {1000, {10, 10, 10}}, {2 * 3 * 5 * 7 * 11, {11, 7, 3, 10}},
      {29 * 23, {29, 23}},  // trial division finds the smaller prime first
      {49, {7, 7}},         {1, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Fft(c.n).Factors(), c.factors) << "n = " << c.n;
}

// The refusal goes to standard output; the child sends it to a file that the parent reads afterwards.
void ExpectRefused(int n) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("velmora_fft_refusal_" + std::to_string(n) + ".txt"))
          .string();
  std::filesystem::remove(path);
  EXPECT_EXIT(
      {
        if (std::freopen(path.c_str(), "w", stdout) == nullptr) std::_Exit(2);
        Fft fft(n);
      },
      testing::ExitedWithCode(1), "");
  std::ifstream file(path);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "\nPrime factor of FFT length too large :     41") << "n = " << n;
  std::filesystem::remove(path);
}

TEST(FftDeathTest, PrimeFactorAbove37IsRefused) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ExpectRefused(41);
  ExpectRefused(82);
}

TEST(FftTest, LengthBelowOneIsInvalid) {
  EXPECT_THROW(Fft(0), std::invalid_argument);
}

}  // namespace
}  // namespace velmora
