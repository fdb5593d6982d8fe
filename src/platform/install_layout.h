// Where the program finds the files that ship with it: the HTML manual and the exchange library. Looked for
// beside the program first (the build folder, or a folder the files were unpacked into together), then where
// `cmake --install` puts them relative to the program (bin/ -> lib/, share/doc/velmora/manual/), then at the
// install prefix the build was configured with. The program's own folder comes from /proc/self/exe, so an
// installed tree works wherever it was moved to. Any thread; no state.
#pragma once

#include <string>
#include <vector>

namespace velmora {

inline constexpr char kManualFolderName[] = "manual";  // beside the program
inline constexpr char kManualIndexName[] = "index.html";

// The places looked at, best first, for a program living in `programDir` (no trailing slash).
std::vector<std::string> ManualCandidates(const std::string& programDir);
std::vector<std::string> LibraryCandidates(const std::string& programDir, const std::string& fileName);

// The first candidate that is a regular file, or empty.
std::string FindManual(const std::string& programDir);
std::string FindLibrary(const std::string& programDir, const std::string& fileName);

// The same for the running program (ProgramDirectory()).
std::string FindManual();
std::string FindLibrary(const std::string& fileName);

}  // namespace velmora
