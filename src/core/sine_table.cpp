/*
 * Builds the shared sine table the first time SineTable is called and returns that same read-only
 * array on every later call.
 */
#include "core/sine_table.h"

#include <cmath>
#include <numbers>

namespace velmora {

namespace {
SineTableArray BuildSineTable() {
  SineTableArray table{};
  for (int i = 0; i < kSineTableSize; ++i) {
    const double value = kSineTableAmplitude * std::sin(2.0 * std::numbers::pi * i / kSineTableSize);
    // Adding 0.5 before floor rounds half up, and an amplitude of 32000 keeps every entry inside
    // the int16_t range.
    table[i] = static_cast<int16_t>(std::floor(value + 0.5));
  }
  return table;
}
}  // namespace

const SineTableArray& SineTable() {
  // Because this is a function-local static, C++ initialises it only once, even if threads race on
  // the first call.
  static const SineTableArray table = BuildSineTable();
  return table;
}

}  // namespace velmora
