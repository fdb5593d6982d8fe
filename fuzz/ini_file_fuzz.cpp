// Fuzz target for the settings-file reader and writer: any byte string is parsed as VELMORA.INI and loaded
// into the settings structs, which are then written back into the same profile and loaded again. It must
// never crash or hang, parsing what it wrote must change nothing, and the second load must give exactly the
// values of the first (so writing loses nothing it read and disturbs no other key).
#include <cstdint>
#include <string>
#include <string_view>

#include "core/ini_file.h"
#include "core/settings_file.h"

namespace {

struct Loaded {
  velmora::Settings settings;
  velmora::Appearance appearance;
  velmora::MacroStore macros;
  bool operator==(const Loaded&) const = default;
};

Loaded Load(const velmora::IniFile& file) {
  Loaded loaded;
  velmora::LoadSettings(file, loaded.settings, loaded.appearance, loaded.macros);
  (void)velmora::ReadExchangePorts(file);
  return loaded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velmora::IniFile file(std::string_view(reinterpret_cast<const char*>(data), size));
  const Loaded first = Load(file);
  const std::string parsed = file.Bytes();
  if (velmora::IniFile(parsed).Bytes() != parsed) __builtin_trap();

  // A value holding a NUL byte cannot be written; the save stops there, which is the expected outcome.
  if (!velmora::WriteSettings(file, first.settings, first.appearance, first.macros)) return 0;
  const std::string written = file.Bytes();
  const velmora::IniFile reread(written);
  if (reread.Bytes() != written) __builtin_trap();
  if (!(Load(reread) == first)) __builtin_trap();
  return 0;
}
