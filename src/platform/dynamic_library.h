// A shared library loaded at run time (dlopen), for the exchange library. Looked for next to the program
// first (the folder of /proc/self/exe), then where it is installed relative to the program
// (platform/install_layout.h), then by plain name so that LD_LIBRARY_PATH and the system's paths apply.
// Move-only; unloads in its destructor. Main thread.
#pragma once

#include <string>

namespace velmora {

class DynamicLibrary {
 public:
  DynamicLibrary() = default;
  ~DynamicLibrary() { Close(); }
  DynamicLibrary(const DynamicLibrary&) = delete;  // one handle, one dlclose
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;
  DynamicLibrary(DynamicLibrary&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;

  // A name with a "/" is opened as that path only; a plain name beside the program or in the installed
  // library folder first, then by name.
  // Returns false and fills `error` (dlerror's text) when it cannot be loaded.
  bool Open(const std::string& nameOrPath, std::string& error);
  void Close();
  bool IsOpen() const { return handle_ != nullptr; }
  // The address of an exported symbol, or nullptr.
  void* Symbol(const char* name) const;

 private:
  void* handle_ = nullptr;
};

// The folder the running program lives in (no trailing slash), or empty when it cannot be told.
std::string ProgramDirectory();

}  // namespace velmora
