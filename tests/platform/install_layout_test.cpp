// Where the program looks for its manual and the exchange library: beside itself first, then in the installed
// tree relative to its folder; files only (a folder of the same name does not count).
#include "platform/install_layout.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/scratch_folder.h"
#include "platform/dynamic_library.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

void Touch(const fs::path& file) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "x";
}

bool Same(const std::string& found, const fs::path& expected) {
  return !found.empty() && fs::equivalent(found, expected);
}

// An installed tree: prefix/bin holds the program.
struct Tree {
  ScratchFolder scratch;
  fs::path prefix = scratch.Path() / "prefix";
  std::string bin = (prefix / "bin").string();
  fs::path installedManual = prefix / "share/doc/velmora/manual/index.html";
  fs::path installedLibrary = prefix / "lib/libquenbyex.so";
  Tree() { fs::create_directories(bin); }
};

TEST(InstallLayout, FindsTheInstalledFilesRelativeToTheProgram) {
  Tree tree;
  // Nothing in the tree yet (a system-wide installation may still be found, outside it).
  EXPECT_EQ(FindManual(tree.bin).rfind(tree.prefix.string(), 0), std::string::npos);
  EXPECT_EQ(FindLibrary(tree.bin, "libquenbyex.so").rfind(tree.prefix.string(), 0), std::string::npos);
  Touch(tree.installedManual);
  Touch(tree.installedLibrary);
  EXPECT_TRUE(Same(FindManual(tree.bin), tree.installedManual));
  EXPECT_TRUE(Same(FindLibrary(tree.bin, "libquenbyex.so"), tree.installedLibrary));

  // Moved elsewhere, the tree still finds its own files.
  const fs::path moved = tree.scratch.Path() / "moved";
  fs::rename(tree.prefix, moved);
  EXPECT_TRUE(Same(FindManual((moved / "bin").string()), moved / "share/doc/velmora/manual/index.html"));
  EXPECT_TRUE(Same(FindLibrary((moved / "bin").string(), "libquenbyex.so"), moved / "lib/libquenbyex.so"));
}

TEST(InstallLayout, BesideTheProgramComesFirst) {
  Tree tree;
  Touch(tree.installedManual);
  Touch(tree.installedLibrary);
  const fs::path besideManual = fs::path(tree.bin) / "manual/index.html";
  const fs::path besideLibrary = fs::path(tree.bin) / "libquenbyex.so";
  Touch(besideManual);
  Touch(besideLibrary);
  EXPECT_TRUE(Same(FindManual(tree.bin), besideManual));
  EXPECT_TRUE(Same(FindLibrary(tree.bin, "libquenbyex.so"), besideLibrary));
  EXPECT_EQ(ManualCandidates(tree.bin).front(), besideManual.string());
  EXPECT_EQ(LibraryCandidates(tree.bin, "libquenbyex.so").front(), besideLibrary.string());
}

TEST(InstallLayout, FoldersWithTheFilesNamesDoNotCount) {
  Tree tree;
  fs::create_directories(fs::path(tree.bin) / "manual/index.html");
  fs::create_directories(fs::path(tree.bin) / "libquenbyex.so");
  Touch(tree.installedManual);
  EXPECT_TRUE(Same(FindManual(tree.bin), tree.installedManual));
  EXPECT_EQ(FindLibrary(tree.bin, "libquenbyex.so").find(tree.bin + "/libquenbyex.so"), std::string::npos);
}

// The test program runs from the build folder, where the library and the manual are beside it.
TEST(InstallLayout, TheBuildFolderHasThemBesideThePrograms) {
  const std::string dir = ProgramDirectory();
  ASSERT_FALSE(dir.empty());
  EXPECT_TRUE(Same(FindLibrary("libquenbyex.so"), fs::path(VELMORA_QUENBYEX_PATH)));
  EXPECT_TRUE(Same(FindManual(), fs::path(dir) / "manual/index.html"));
  DynamicLibrary library;
  std::string error;
  EXPECT_TRUE(library.Open("libquenbyex.so", error)) << error;
}

}  // namespace
}  // namespace velmora
