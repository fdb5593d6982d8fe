/*
 * Changes to DefaultDir when no settings file is here, and returns the notice naming the old and
 * new directories; an empty result means nothing changed.
 */
#include "app/working_directory.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "core/settings_file.h"

namespace velmora {

std::string CheckWorkingDirectory(const std::optional<std::string>& defaultDir) {
  std::error_code error;
  if (std::filesystem::exists(kSettingsFileName, error) || !defaultDir || defaultDir->empty()) return {};
  const std::filesystem::path before = std::filesystem::current_path(error);
  if (error || ::chdir(defaultDir->c_str()) != 0) return {};
  const std::filesystem::path after = std::filesystem::current_path(error);
  // When the new directory cannot be read back after the change, the notice names DefaultDir as
  // given.
  return "ATTENTION!\r\n"
         "VELMORA.INI file was not found in a working directory\r\n" +
         before.string() + "\r\nWorking directory was changed to default directory\r\n" +
         (error ? *defaultDir : after.string()) + "\r\n";
}

}  // namespace velmora
