// The system's clocks and time zone behind ClockPort: a monotonic millisecond tick, real sleeping, the local
// and UTC calendar time, the zone's standard bias and the locale's short date format (LC_TIME, else LC_ALL
// or LANG, as the C library reads them). The command-line tool uses it for the date and time tokens; the
// program will use it for everything. Any thread; it holds no state of its own.
#pragma once

#include <cstdint>
#include <string>

#include "core/ports.h"

namespace velmora {

class SystemClock : public ClockPort {
 public:
  int64_t TickMs() override;
  CivilTime LocalNow() override;
  CivilTime UtcNow() override;
  // Minutes to add to local standard time (daylight saving left out) to get UTC: -60 in Central Europe.
  int StandardBiasMinutes() override;
  std::string ShortDate(const CivilTime& date) override;
};

}  // namespace velmora
