#include "platform/install_layout.h"

#include <sys/stat.h>

#include <filesystem>

#include "platform/dynamic_library.h"

// The build passes the installed folders relative to the installed program's folder, and the install prefix
// it was configured with; a build without them (another build system) looks beside the program only.
#ifndef VELMORA_LIB_FROM_BIN
#define VELMORA_LIB_FROM_BIN ""
#endif
#ifndef VELMORA_MANUAL_FROM_BIN
#define VELMORA_MANUAL_FROM_BIN ""
#endif
#ifndef VELMORA_INSTALL_LIB_DIR
#define VELMORA_INSTALL_LIB_DIR ""
#endif
#ifndef VELMORA_INSTALL_MANUAL_DIR
#define VELMORA_INSTALL_MANUAL_DIR ""
#endif

namespace velmora {

namespace {

bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string FirstRegularFile(const std::vector<std::string>& candidates) {
  for (const std::string& path : candidates)
    if (IsRegularFile(path)) return path;
  return {};
}

// `folder`/`name` for each folder that is known, in order, without "bin/.." steps (the program's folder comes
// from /proc/self/exe, with every link resolved, so going up from it lexically is exact).
std::vector<std::string> InFolders(std::initializer_list<std::string> folders, const std::string& name) {
  std::vector<std::string> paths;
  for (const std::string& folder : folders)
    if (!folder.empty()) paths.push_back((std::filesystem::path(folder) / name).lexically_normal().string());
  return paths;
}

std::string Below(const std::string& programDir, const char* relative) {
  return programDir.empty() || relative[0] == '\0' ? std::string() : programDir + "/" + relative;
}

}  // namespace

std::vector<std::string> ManualCandidates(const std::string& programDir) {
  const std::string beside = programDir.empty() ? std::string() : programDir + "/" + kManualFolderName;
  return InFolders({beside, Below(programDir, VELMORA_MANUAL_FROM_BIN), VELMORA_INSTALL_MANUAL_DIR},
                   kManualIndexName);
}

std::vector<std::string> LibraryCandidates(const std::string& programDir, const std::string& fileName) {
  return InFolders({programDir, Below(programDir, VELMORA_LIB_FROM_BIN), VELMORA_INSTALL_LIB_DIR}, fileName);
}

std::string FindManual(const std::string& programDir) {
  return FirstRegularFile(ManualCandidates(programDir));
}

std::string FindLibrary(const std::string& programDir, const std::string& fileName) {
  return FirstRegularFile(LibraryCandidates(programDir, fileName));
}

std::string FindManual() {
  return FindManual(ProgramDirectory());
}

std::string FindLibrary(const std::string& fileName) {
  return FindLibrary(ProgramDirectory(), fileName);
}

}  // namespace velmora
