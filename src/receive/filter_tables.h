// The coefficient tables of the receive filters: table B of the by-two decimator (DecimatingFir45), table C
// of the third-rate stage, the two path tables A of the demodulator's first stage and the fourteen final
// tables D chosen by the baud rate. Every table is symmetric. The values are designed by
// tools/design_filters, which prints filter_tables.cpp; the FIR family and the FSK demodulator read them.
#pragma once

#include <span>

namespace velmora::filter_tables {

inline constexpr int kFinalTableCount = 14;

std::span<const double> DecimatorTable();        // B: 45 taps, by-two decimation
std::span<const double> ThirdRateTable();        // C: 27 taps, by-three decimation
std::span<const double> PathTable919();          // A for the 919 Hz path: 51 taps
std::span<const double> PathTable2756();         // A for the 2756 Hz path: 49 taps
std::span<const double> FinalTable(int number);  // D1..D14 (number 1..14); an empty span otherwise

}  // namespace velmora::filter_tables
