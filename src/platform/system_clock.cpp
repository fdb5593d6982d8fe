#include "platform/system_clock.h"

#include <locale.h>
#include <time.h>

#include <chrono>
#include <thread>

namespace velmora {

namespace {

CivilTime FromTm(const struct tm& t) {
  return CivilTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

}  // namespace

int64_t SystemClock::TickMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

CivilTime SystemClock::LocalNow() {
  const time_t now = time(nullptr);
  struct tm t {};
  localtime_r(&now, &t);
  return FromTm(t);
}

CivilTime SystemClock::UtcNow() {
  const time_t now = time(nullptr);
  struct tm t {};
  gmtime_r(&now, &t);
  return FromTm(t);
}

int SystemClock::StandardBiasMinutes() {
  tzset();
  return static_cast<int>(timezone / 60);  // seconds west of UTC in standard time
}

std::string SystemClock::ShortDate(const CivilTime& date) {
  struct tm t {};
  t.tm_year = date.year - 1900;
  t.tm_mon = date.month - 1;
  t.tm_mday = date.day;
  t.tm_hour = 12;
  timegm(&t);  // fills in the weekday and the day of the year, which some locales' formats show
  // The locale is looked up for this call only: setlocale would change the whole process.
  // An unknown locale name gives the C library's own format, as programs that call setlocale get.
  char text[64] = "";
  size_t length = 0;
  if (locale_t locale = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
      locale != static_cast<locale_t>(0)) {
    length = strftime_l(text, sizeof text, "%x", &t, locale);
    freelocale(locale);
  } else {
    length = strftime(text, sizeof text, "%x", &t);
  }
  return std::string(text, length);
}

}  // namespace velmora
