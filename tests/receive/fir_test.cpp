/*
 * Checks the FIR coefficient tables and the FIR filter kinds. Each table from filter_tables is
 * held against a design row for tap count, exact mirror symmetry, coefficient sum, the frequencies
 * where the response first falls 1, 6 and 40 dB, and its centre coefficient. The filters are then
 * fed random input and compared with a naive convolution or with single filters of the same kind.
 * Some kinds give a new output on every call, others on every second or third call and hold it in
 * between. Every run repeats after Reset to show that no history survives.
 */
#include "receive/fir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "receive/filter_tables.h"

namespace velmora {
namespace {

// ---- Coefficient tables against their design rows
// ----------------------------------------------------------

struct TableRow {
  std::string name;
  // A callable rather than a span, so each final table is fetched only when its row is checked.
  std::function<std::span<const double>()> table;
  int taps;
  double gain;    // sum of the coefficients
  // The final-table rows give no -1 dB point, so that check is skipped where this is 0.
  double minus1;  // response points as fractions of the filter's input rate; 0 where the row gives none
  double minus6;
  double minus40;
  double centre;  // the centre coefficient the row lists
};

// Relative tolerance of the response points and of the centre coefficient. The -40 dB point of the final
// tables is the first null of a nearly rectangular response and is met closely; the -1 dB points of the sharp
// tables are a consequence of the fitted -6/-40 dB points and land within this band.
constexpr double kPointTolerance = 0.10;
constexpr double kCentreTolerance = 0.05;

std::vector<TableRow> Rows() {
  using namespace filter_tables;
  // d(n) builds the callable for final table n, capturing n by value.
  const auto d = [](int n) { return [n] { return FinalTable(n); }; };
  return {
      {"B", DecimatorTable, 45, 0.9864, 0.189, 0.206, 0.240, 0.412468},
      {"C", ThirdRateTable, 27, 1.0000, 0.049, 0.081, 0.144, 0.163672},
      {"A919", PathTable919, 51, 1.0000, 0.079, 0.103, 0.145, 0.204984},
      {"A2756", PathTable2756, 49, 1.0000, 0.152, 0.177, 0.222, 0.353736},
      {"D1", d(1), 80, 0.9967, 0, 0.0302, 0.0496, 0.050436},
      {"D2", d(2), 72, 0.9964, 0, 0.0336, 0.0551, 0.056250},
      {"D3", d(3), 80, 0.9998, 0, 0.0379, 0.0620, 0.063845},
      {"D4", d(4), 55, 0.9968, 0, 0.0466, 0.0762, 0.073541},
      {"D5", d(5), 72, 0.9999, 0, 0.0505, 0.0826, 0.084016},
      {"D6", d(6), 67, 0.9999, 0, 0.0551, 0.0901, 0.091355},
      {"D7", d(7), 53, 1.0987, 0, 0.0551, 0.0901, 0.099250},
      {"D8", d(8), 43, 0.9990, 0, 0.0674, 0.1101, 0.108603},
      {"D9", d(9), 42, 0.9996, 0, 0.0759, 0.1239, 0.121908},
      {"D10", d(10), 73, 1.0528, 0, 0.0319, 0.0521, 0.055702},
      {"D11", d(11), 51, 0.9969, 0, 0.0466, 0.0762, 0.077420},
      {"D12", d(12), 43, 0.9990, 0, 0.0674, 0.1101, 0.108603},
      {"D13", d(13), 37, 0.9997, 0, 0.0869, 0.1415, 0.143290},
      {"D14", d(14), 23, 0.9988, 0, 0.1226, 0.1983, 0.193821},
  };
}

double Magnitude(std::span<const double> c, double f) {
  std::complex<double> sum = 0.0;
  // Response at f cycles per sample, the magnitude of the sum of c[k]·e^(−2πifk); at f = 0 it is
  // the coefficient sum.
  for (size_t k = 0; k < c.size(); ++k) sum += c[k] * std::polar(1.0, -2.0 * std::numbers::pi * f * k);
  return std::abs(sum);
}

// First frequency (fraction of the input rate) where the magnitude falls to `levelDb` below the 0 Hz gain;
// the step is fine enough to land inside the narrow -40 dB notch of an 80-tap rectangle.
double FirstFall(std::span<const double> c, double levelDb) {
  // The threshold is a fraction of the 0 Hz magnitude: −6 dB gives about 0.501 of it, −40 dB gives
  // 0.01.
  const double limit = Magnitude(c, 0.0) * std::pow(10.0, levelDb / 20.0);
  // Scans up to half the input rate in 25001 steps.
  for (double f = 0.0; f <= 0.5; f += 2e-5) {
    if (Magnitude(c, f) <= limit) return f;
  }
  // No fall up to half the rate yields 1.0, which lies outside every row's tolerance, so the test
  // fails.
  return 1.0;
}

TEST(FilterTablesTest, EveryTableMeetsItsRow) {
  for (const TableRow& row : Rows()) {
    SCOPED_TRACE(row.name);
    const std::span<const double> c = row.table();
    ASSERT_EQ(static_cast<int>(c.size()), row.taps);
    double sum = 0.0;
    for (size_t k = 0; k < c.size(); ++k) {
      // Exact equality: the tables must mirror bit for bit.
      EXPECT_EQ(c[k], c[c.size() - 1 - k]) << "coefficient " << k;
      sum += c[k];
    }
    EXPECT_NEAR(sum, row.gain, 1e-4);
    if (row.minus1 > 0) {
      EXPECT_NEAR(FirstFall(c, -1.0), row.minus1, kPointTolerance * row.minus1);
    }
    EXPECT_NEAR(FirstFall(c, -6.0), row.minus6, kPointTolerance * row.minus6);
    EXPECT_NEAR(FirstFall(c, -40.0), row.minus40, kPointTolerance * row.minus40);
    // For an even count this takes the lower of the two middle entries, e.g. index 39 of 80.
    const double centre = c.size() % 2 ? c[c.size() / 2] : c[c.size() / 2 - 1];
    EXPECT_NEAR(centre, row.centre, kCentreTolerance * row.centre);
  }
}

TEST(FilterTablesTest, UnknownFinalTableIsEmpty) {
  EXPECT_TRUE(filter_tables::FinalTable(0).empty());
  EXPECT_TRUE(filter_tables::FinalTable(15).empty());
}

// ---- The filter kinds against a naive convolution
// -------------------------------------------------------------

// Sum of c[i] * x[n - i] over the inputs given so far (inputs before the first count as zero).
double NaiveConvolution(const std::vector<double>& c, const std::vector<double>& x, size_t n) {
  double sum = 0.0;
  // The i <= n bound treats inputs before the first as zero; at n = 0 the sum is just c[0]·x[0].
  for (size_t i = 0; i < c.size() && i <= n; ++i) sum += c[i] * x[n - i];
  return sum;
}

std::vector<double> Spread(int taps, uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  std::vector<double> c(taps);
  for (double& v : c) v = uniform(random);
  return c;
}

std::vector<double> Symmetric(std::vector<double> c, int zeroEnds) {
  // Copies the first half onto the second; an odd middle tap keeps its value.
  for (size_t k = 0; k < c.size() / 2; ++k) c[c.size() - 1 - k] = c[k];
  // With 72 taps and 27 zeroed at each end, only the middle 18 stay nonzero.
  for (int k = 0; k < zeroEnds; ++k) c[k] = c[c.size() - 1 - k] = 0.0;
  return c;
}

std::vector<double> FromSpan(std::span<const double> s) {
  return {s.begin(), s.end()};
}

// Feeds the same random input to the filter and to the naive sum and compares every call, then resets the
// filter and checks that it starts over exactly like a fresh one.
void CheckAgainstNaive(const std::vector<double>& c, int period, const std::function<double(double)>& process,
                       const std::function<void()>& reset) {
  // The fixed seed gives both rounds the same input, so the round after reset must repeat the
  // fresh one.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> uniform(-30000.0, 30000.0);
  std::vector<double> x(300);
  for (double& v : x) v = uniform(random);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "fresh" : "after reset");
    double held = 0.0;
    for (size_t n = 0; n < x.size(); ++n) {
      // A new reference is due only on calls that are multiples of the period; between them the
      // filter must repeat its last output, and before the first one it must return 0.
      if ((n + 1) % period == 0) held = NaiveConvolution(c, x, n);
      // The tolerance grows with the input range and the tap count, e.g. 51 taps allow about
      // 1.5e-3.
      ASSERT_NEAR(process(x[n]), held, 1e-9 * 30000.0 * c.size()) << "call " << n + 1;
    }
    // Resetting after each round is what the second round tests.
    reset();
  }
}

TEST(FirKindsTest, PlainAndAlternatingMatchTheNaiveSumForAnyCoefficients) {
  const std::vector<std::pair<std::string, std::vector<double>>> sets = {
      {"odd asymmetric", Spread(51, 1)},
      {"even asymmetric", Spread(8, 2)},
      {"odd symmetric", Symmetric(Spread(27, 3), 0)},
      {"even symmetric", Symmetric(Spread(42, 4), 0)},
      {"symmetric with zero ends", Symmetric(Spread(72, 5), 27)},
      {"single tap", {0.75}},
      {"final table D1", FromSpan(filter_tables::FinalTable(1))},
  };
  for (const auto& [name, c] : sets) {
    SCOPED_TRACE(name);
    PlainFir plain;
    plain.Configure(c);
    CheckAgainstNaive(
        c, 1, [&](double x) { return plain.Process(x); }, [&] { plain.Reset(); });
    AlternatingFir alternating;
    alternating.Configure(c);
    // A period of 2 expects new outputs on the 2nd, 4th, … calls and the held value in between.
    CheckAgainstNaive(
        c, 2, [&](double x) { return alternating.Process(x); }, [&] { alternating.Reset(); });
  }
}

TEST(FirKindsTest, FixedKindsUseTheirTablesAndCadence) {
  // Not configured: this kind must use DecimatorTable itself.
  DecimatingFir45 decimating;
  CheckAgainstNaive(
      FromSpan(filter_tables::DecimatorTable()), 2, [&](double x) { return decimating.Process(x); },
      [&] { decimating.Reset(); });
  // Expected to use ThirdRateTable and give an output every third call.
  ThirdRateFir third;
  CheckAgainstNaive(
      FromSpan(filter_tables::ThirdRateTable()), 3, [&](double x) { return third.Process(x); },
      [&] { third.Reset(); });
}

TEST(FirKindsTest, QuadFilterMatchesFourSingleFiltersOfItsKind) {
  using Cadence = QuadFir::Cadence;
  struct Case {
    std::string name;
    std::vector<double> coefficients;
    Cadence cadence;
    // Yields a fresh single filter as a closure; the shared_ptr keeps the filter alive inside the
    // copyable std::function.
    std::function<std::function<double(double)>()> makeSingle;
  };
  const std::vector<double> a919 = FromSpan(filter_tables::PathTable919());
  const std::vector<double> d2 = FromSpan(filter_tables::FinalTable(2));
  const std::vector<double> odd = Spread(13, 9);
  const std::vector<Case> cases = {
      {"alternating", a919, Cadence::kEverySecondCall,
       [&] {
         auto f = std::make_shared<AlternatingFir>();
         f->Configure(a919);
         return [f](double x) { return f->Process(x); };
       }},
      {"decimating 45", FromSpan(filter_tables::DecimatorTable()), Cadence::kEverySecondCall,
       [] {
         auto f = std::make_shared<DecimatingFir45>();
         return [f](double x) { return f->Process(x); };
       }},
      {"third rate", FromSpan(filter_tables::ThirdRateTable()), Cadence::kEveryThirdCall,
       [] {
         auto f = std::make_shared<ThirdRateFir>();
         return [f](double x) { return f->Process(x); };
       }},
      {"plain, zero ends", d2, Cadence::kEveryCall,
       [&] {
         auto f = std::make_shared<PlainFir>();
         f->Configure(d2);
         return [f](double x) { return f->Process(x); };
       }},
      {"plain, asymmetric", odd, Cadence::kEveryCall,
       [&] {
         auto f = std::make_shared<PlainFir>();
         f->Configure(odd);
         return [f](double x) { return f->Process(x); };
       }},
  };
  std::mt19937 random(5);
  // Inputs up to 1e8 against an absolute tolerance of 1e-6 leave room only for rounding-level
  // differences between a lane and its single filter.
  std::uniform_real_distribution<double> uniform(-1e8, 1e8);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QuadFir quad;
    quad.Configure(c.coefficients, c.cadence);
    for (int round = 0; round < 2; ++round) {
      std::array<std::function<double(double)>, 4> singles;
      // New singles each round, so after quad.Reset the quad must match freshly built filters.
      for (auto& single : singles) single = c.makeSingle();
      for (int n = 0; n < 250; ++n) {
        QuadFir::Quad x;
        for (double& v : x) v = uniform(random);
        const QuadFir::Quad y = quad.Process(x);
        // Each lane must behave as an independent filter fed only its own input.
        for (int lane = 0; lane < 4; ++lane) ASSERT_NEAR(y[lane], singles[lane](x[lane]), 1e-6) << n;
      }
      quad.Reset();
    }
  }
}

TEST(FirKindsTest, UnconfiguredFiltersReturnZero) {
  PlainFir plain;
  AlternatingFir alternating;
  // A filter that was never configured has no taps and must give 0 whatever it is fed.
  EXPECT_EQ(plain.Taps(), 0);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(plain.Process(1000.0), 0.0);
    EXPECT_EQ(alternating.Process(1000.0), 0.0);
  }
}

TEST(FirKindsTest, ReconfiguringStartsFromAnEmptyHistory) {
  PlainFir filter;
  filter.Configure(std::vector<double>{1.0, 1.0, 1.0});
  for (int i = 0; i < 10; ++i) filter.Process(5.0);
  // Reconfiguring must drop the earlier inputs of 5, so the first new output is 1·3 alone.
  filter.Configure(std::vector<double>{1.0, 2.0});
  EXPECT_EQ(filter.Taps(), 2);
  EXPECT_DOUBLE_EQ(filter.Process(3.0), 3.0);
  // c[0] weights the newest input: 1·4 + 2·3 = 10.
  EXPECT_DOUBLE_EQ(filter.Process(4.0), 4.0 + 2.0 * 3.0);
}

}  // namespace
}  // namespace velmora
