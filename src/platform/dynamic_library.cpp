/*
 * Loads a shared library with dlopen, trying a shipped copy found through FindLibrary before the
 * plain name, collects the dlerror text of each failed attempt, and resolves symbols with dlsym.
 * ProgramDirectory reads the running executable's path from /proc/self/exe.
 */
#include "platform/dynamic_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <array>

#include "platform/install_layout.h"

namespace velmora {

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = other.handle_;
    other.handle_ = nullptr;
  }
  return *this;
}

bool DynamicLibrary::Open(const std::string& nameOrPath, std::string& error) {
  Close();
  std::string tried;
  auto attempt = [&](const std::string& path) {
    handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
      const char* why = ::dlerror();
      // Each failure adds its dlerror text after a "; ", so a plain name that fails both beside
      // the program and by name reports both reasons.
      tried += (tried.empty() ? "" : "; ") + std::string(why ? why : path);
    }
    return handle_ != nullptr;
  };
  if (nameOrPath.find('/') != std::string::npos) {
    attempt(nameOrPath);
  } else {
    const std::string shipped = FindLibrary(nameOrPath);  // beside the program or where it was installed
    if (shipped.empty() || !attempt(shipped)) attempt(nameOrPath);
  }
  if (handle_) {
    error.clear();
  } else {
    error = tried;
  }
  return handle_ != nullptr;
}

void DynamicLibrary::Close() {
  if (handle_) {
    ::dlclose(handle_);
    handle_ = nullptr;
  }
}

void* DynamicLibrary::Symbol(const char* name) const {
  return handle_ ? ::dlsym(handle_, name) : nullptr;
}

std::string ProgramDirectory() {
  std::array<char, 4096> path{};
  // readlink does not terminate the string, so its returned length n (at most one below the buffer
  // size) marks the path's end.
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (n <= 0) return {};
  std::string exe(path.data(), static_cast<size_t>(n));
  const auto slash = exe.rfind('/');
  return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

}  // namespace velmora
