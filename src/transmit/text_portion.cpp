#include "transmit/text_portion.h"

namespace velmora {

size_t PortionLength(std::string_view text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text.size();
  if (maxBytes == 0) return 0;
  const std::string_view window = text.substr(0, maxBytes);
  const size_t lineEnd = window.rfind("\r\n");
  if (lineEnd != std::string_view::npos && lineEnd > 0) return lineEnd + 2;
  for (size_t i = window.size(); i > 0; --i) {
    if (static_cast<unsigned char>(window[i - 1]) <= ' ' && window[i - 1] != '\r') return i;
  }
  // One unbroken run: a token starter with no "]" behind it would be cut in two. A token longer than the
  // whole window cannot be kept together and is cut as it is.
  for (size_t i = window.size(); i > 1; --i) {
    const char c = window[i - 1];
    if (c == ']') break;
    if ((c == '`' || c == '~') && text[i] == '[') return i - 1;
  }
  if (text[maxBytes - 1] == '\r' && text[maxBytes] == '\n') return maxBytes > 1 ? maxBytes - 1 : maxBytes + 1;
  return maxBytes;
}

}  // namespace velmora
