#include "transmit/macros.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string_view>
#include <utility>

#include "transmit/text_file.h"

namespace velmora {

namespace {

constexpr std::string_view kOpener = "~[";
constexpr size_t kMaxBodyLength = 98;
constexpr std::string_view kUnreadableFile = "***";
constexpr int kMacroCount = 37;  // macros 0 (Esc) .. 36

bool StartsWith(std::string_view body, std::string_view prefix) {
  return body.substr(0, prefix.size()) == prefix;
}

std::string TwoDigits(int value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02d", value % 100);
  return buffer;
}

std::string HoursMinutes(const CivilTime& time) {
  return TwoDigits(time.hour) + ":" + TwoDigits(time.minute);
}

// The calendar time `minutes` later (or earlier) than `time`.
CivilTime AddMinutes(const CivilTime& time, int64_t minutes) {
  using namespace std::chrono;
  const sys_days day{year{time.year} / month{static_cast<unsigned>(time.month)} /
                     static_cast<unsigned>(time.day)};
  const auto shifted =
      day + hours{time.hour} + std::chrono::minutes{time.minute + minutes} + seconds{time.second};
  const sys_days newDay = floor<days>(shifted);
  const year_month_day ymd{newDay};
  const hh_mm_ss hms{shifted - newDay};
  return {static_cast<int>(ymd.year()),
          static_cast<int>(static_cast<unsigned>(ymd.month())),
          static_cast<int>(static_cast<unsigned>(ymd.day())),
          static_cast<int>(hms.hours().count()),
          static_cast<int>(hms.minutes().count()),
          static_cast<int>(hms.seconds().count())};
}

// The whole file; "***" when it is not a regular file within the expansion limit, or cannot be read.
std::string FileContents(const std::string& name) {
  std::optional<std::string> contents = ReadTextFile(name, kMaxExpandedBytes);
  return contents ? std::move(*contents) : std::string(kUnreadableFile);
}

// A decimal integer as the "m" token reads it: optional sign, digits; no digits reads as 0. Values beyond the
// macro range are clamped so a long run of digits cannot overflow.
int ReadNumber(std::string_view text) {
  size_t i = 0;
  const bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  int value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = std::min(value * 10 + (text[i] - '0'), 1000000);
  }
  return negative ? -value : value;
}

// The text a token body gives, after acting on it.
std::string ActOnBody(std::string_view body, MacroActions& actions) {
  if (StartsWith(body, "cl")) {
    actions.ClearTxBuffer();
  } else if (StartsWith(body, "crx")) {
    actions.ClearRxPane();
  } else if (StartsWith(body, "csnt")) {
    actions.ClearSentPane();
  } else if (StartsWith(body, "ce")) {
    actions.ClearEditFields();
  } else if (StartsWith(body, "dl")) {
    ClockPort& clock = actions.Clock();
    return clock.ShortDate(clock.LocalNow());
  } else if (StartsWith(body, "du")) {
    ClockPort& clock = actions.Clock();
    return clock.ShortDate(AddMinutes(clock.LocalNow(), clock.StandardBiasMinutes()));
  } else if (body.size() >= 2 && body[0] == 'e' && body[1] >= '1' && body[1] <= '4') {
    return actions.EditFieldText(body[1] - '1');
  } else if (StartsWith(body, "f")) {
    return FileContents(std::string(body.substr(1)));
  } else if (StartsWith(body, "lf")) {
    return "\r\n";
  } else if (StartsWith(body, "m")) {
    const int number = ReadNumber(body.substr(1));
    if (number >= 0 && number < kMacroCount) return actions.MacroText(number);
  } else if (StartsWith(body, "rx")) {
    actions.RequestEnd();
  } else if (StartsWith(body, "tl")) {
    return HoursMinutes(actions.Clock().LocalNow());
  } else if (StartsWith(body, "tu")) {
    return HoursMinutes(actions.Clock().UtcNow());
  } else if (StartsWith(body, "tx")) {
    actions.RequestStart();
  }
  return {};
}

bool IsControl(char c) {
  return static_cast<unsigned char>(c) < 0x20;
}

// Removes the "~" of every "~[" left in the text (a run of "~" before "[" goes entirely), so that no token is
// left to expand.
void DisarmTokens(std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '[') {
      while (!out.empty() && out.back() == '~') out.pop_back();
    }
    out += c;
  }
  text = std::move(out);
}

}  // namespace

bool ExpandToken(std::string& text, MacroActions& actions) {
  const size_t start = text.find(kOpener);
  if (start == std::string::npos) return false;
  const size_t bodyStart = start + kOpener.size();
  size_t bodyEnd = bodyStart;
  while (bodyEnd < text.size() && bodyEnd - bodyStart < kMaxBodyLength && text[bodyEnd] != ']' &&
         !IsControl(text[bodyEnd])) {
    ++bodyEnd;
  }
  const bool closed = bodyEnd < text.size() && text[bodyEnd] == ']';
  const std::string body = text.substr(bodyStart, bodyEnd - bodyStart);
  text.erase(start, bodyEnd + (closed ? 1 : 0) - start);
  // Act only after the token is gone: an action may look at or change the text's owner (a pane being
  // cleared).
  text.insert(start, ActOnBody(body, actions));
  return true;
}

void ExpandAllTokens(std::string& text, MacroActions& actions) {
  for (int expansions = 0; ExpandToken(text, actions);) {
    if (++expansions >= kMaxExpansionsPerCall || text.size() > kMaxExpandedBytes) {
      DisarmTokens(text);
      return;
    }
  }
}

}  // namespace velmora
