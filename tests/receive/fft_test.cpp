#include "receive/fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <stdexcept>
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

// A length the transform cannot take is refused at construction, by an exception that names the parameter
// and the limit, so that a caller can report it and go on; the process never ends here.
TEST(FftTest, InvalidLengthsThrowNamingTheParameterAndRange) {
  const struct {
    int n;
    const char* expected;  // part of the message
  } cases[] = {
      {0, "at least 1"},
      {-5, "at least 1"},
      {41, "prime factors of at most 37; 41"},
      {82, "prime factors of at most 37; 41"},  // 2 x 41
      {37 * 41, "prime factors of at most 37; 41"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    try {
      Fft fft(c.n);
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find("length n"), std::string::npos) << message;
      EXPECT_NE(message.find(c.expected), std::string::npos) << message;
    }
  }
  EXPECT_EQ(Fft(37 * 32).Size(), 37 * 32);  // the largest prime admitted
}

}  // namespace
}  // namespace velmora
