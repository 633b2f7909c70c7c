/*
 * Picks the path of a shared object from where the running program lies, loads it, and accepts it
 * only when its version function answers the expected number.
 */
#include "io/module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

namespace combicalc {

std::string ModulePath(const CModuleLocation& where, std::string_view program) {
  if (program.empty()) return std::string(where.installed);
  // The size test keeps the index in range, and the '/' test stops /src/build from matching
  // /src/build2/app.
  if (!where.buildTree.empty() && program.size() > where.buildTree.size() && program.starts_with(where.buildTree) &&
      program[where.buildTree.size()] == '/')
    return std::string(where.built);
  // Without a '/', npos + 1 wraps to 0 and the folder is empty.
  const std::string_view folder = program.substr(0, program.rfind('/') + 1);
  return std::string(folder) + std::string(where.installed);
}

std::string ModulePath(const CModuleLocation& where) {
  char self[PATH_MAX];
  // readlink writes no terminating null, so n bounds the view; a failure gives an empty program.
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self);
  return ModulePath(where, n > 0 ? std::string_view(self, static_cast<size_t>(n)) : std::string_view());
}

void* OpenModule(const std::string& path, const char* versionSymbol, int version, std::string_view what,
                 std::string& error) {
  // RTLD_NOW makes an unresolved function fail here, not at its first call.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = ::dlerror();
    error = why ? why : path;
    return nullptr;
  }
  using VersionFunction = int (*)();
  auto answer = reinterpret_cast<VersionFunction>(::dlsym(handle, versionSymbol));
  if (!answer || answer() != version) {
    error = path + ": not the " + std::string(what) + " of this program's version";
    return nullptr;
  }
  return handle;
}

void* ModuleSymbol(void* module, const char* name) { return ::dlsym(module, name); }

}  // namespace combicalc
