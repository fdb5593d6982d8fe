// CheckWorkingDirectory: started without a settings file, the program moves to DefaultDir and says so in the
// receive pane; otherwise it stays where it was, silently.
#include "app/working_directory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "core/scratch_folder.h"

namespace velmora {
namespace {

// Each test starts inside the scratch folder's "start" subfolder, next to an existing "default"
// subfolder, and the working directory from before is restored afterwards.
class WorkingDirectory : public ::testing::Test {
 protected:
  // start_ is declared first, so it exists before before_ records the current directory, which
  // happens before the move into "start".
  WorkingDirectory() : before_(std::filesystem::current_path()) {
    std::filesystem::create_directory(start_.Path() / "start");
    std::filesystem::create_directory(start_.Path() / "default");
    std::filesystem::current_path(start_.Path() / "start");
  }
  // The destructor body runs before start_ is destroyed, so the process has left the scratch
  // folder by then.
  ~WorkingDirectory() override { std::filesystem::current_path(before_); }
  std::string Folder(const char* name) const { return (start_.Path() / name).string(); }

 private:
  ScratchFolder start_;
  std::filesystem::path before_;
};

TEST_F(WorkingDirectory, StaysWhereItIsWithASettingsFileOrWithoutAUsableDefaultDir) {
  // No value, an empty string and a folder that does not exist each leave the directory unchanged.
  const std::vector<std::optional<std::string>> defaults = {std::nullopt, std::string(), Folder("missing")};
  for (const auto& defaultDir : defaults) {
    EXPECT_EQ(CheckWorkingDirectory(defaultDir), "");
    EXPECT_EQ(std::filesystem::current_path(), Folder("start"));
  }
  // With a settings file in the starting folder, even an existing DefaultDir is ignored.
  WriteBytes(Folder("start") + "/VELMORA.INI", "[RTTY]\n");
  EXPECT_EQ(CheckWorkingDirectory(Folder("default")), "");
  EXPECT_EQ(std::filesystem::current_path(), Folder("start"));
}

TEST_F(WorkingDirectory, MovesToDefaultDirAndNamesBothFolders) {
  const std::string text = CheckWorkingDirectory(Folder("default"));
  EXPECT_EQ(std::filesystem::current_path(), Folder("default"));
  EXPECT_EQ(text, "ATTENTION!\r\nVELMORA.INI file was not found in a working directory\r\n" +
                      Folder("start") + "\r\nWorking directory was changed to default directory\r\n" +
                      Folder("default") + "\r\n");
}

}  // namespace
}  // namespace velmora
