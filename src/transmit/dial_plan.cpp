#include "transmit/dial_plan.h"

namespace velmora {

namespace {
// The keypad digit of each letter, indexed by letter - 'A'.
constexpr std::string_view kKeypadDigits = "22233344455566677778889999";
constexpr int kCommaPauses = 5;  // five pause symbols of about 182 ms: a dialling pause of about 0.9 s
}  // namespace

std::vector<int> DialQueueEntries(std::string_view dialText) {
  std::vector<int> entries;
  entries.reserve(dialText.size());
  for (const char raw : dialText) {
    const char c = raw >= 'a' && raw <= 'z' ? static_cast<char>(raw - 'a' + 'A') : raw;
    if ((c >= '0' && c <= '9') || c == '*' || c == '#' || c == '.') {
      entries.push_back(c);
    } else if (c == ',') {
      entries.insert(entries.end(), kCommaPauses, '.');
    } else if (c >= 'A' && c <= 'Z') {
      entries.push_back(kKeypadDigits[c - 'A']);
    }
  }
  return entries;
}

}  // namespace velmora
