/*
 * Writes the version line, then reports the manual path and the exchange library path, or "not
 * found" for either. A library that is found is also loaded, so that a load failure shows with its
 * error text. The exit status is 0 in every case.
 */
#include "cli/version.h"

#include <string>

#include "exchange/exchange_library.h"
#include "platform/install_layout.h"

namespace velmora::cli {

int PrintVersion(std::FILE* out) {
  std::fputs("velmora-cli " VELMORA_VERSION "\n", out);
  const std::string manual = FindManual();
  std::fprintf(out, "manual: %s\n", manual.empty() ? "not found" : manual.c_str());
  const std::string library = FindLibrary(kExchangeLibraryName);
  std::string error;
  ExchangeLibrary loaded;  // loaded and its entry points resolved, but no channel opened
  if (library.empty()) {
    std::fputs("exchange library: not found\n", out);
  } else if (!loaded.Load(library, error)) {
    std::fprintf(out, "exchange library: %s cannot be loaded: %s\n", library.c_str(), error.c_str());
  } else {
    std::fprintf(out, "exchange library: %s\n", library.c_str());
  }
  return 0;
}

}  // namespace velmora::cli
