#include "app/desktoploader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string_view>

#include "app/desktopmodule.h"
#include "io/file.h"

namespace combicalc {
namespace {

// Where the module is: in the build tree for a program that runs from there
// (the tests, the benchmarks), otherwise where it is installed beside the
// program. A program outside the build tree never loads a module from it.
std::string ModulePath() {
  char self[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self);
  if (n <= 0) return COMBICALC_DESKTOP_MODULE_INSTALLED;
  const std::string_view program(self, static_cast<size_t>(n));
  const std::string_view buildTree = COMBICALC_BUILD_TREE "/";
  if (program.starts_with(buildTree)) return COMBICALC_DESKTOP_MODULE_BUILT;
  const std::string_view folder = program.substr(0, program.rfind('/') + 1);
  return std::string(folder) + COMBICALC_DESKTOP_MODULE_INSTALLED;
}

struct CModule {
  DesktopModuleMainFunction main = nullptr;
  DesktopModuleRenderFunction render = nullptr;
  std::string error;
};

// Loaded at the first use and kept for the life of the process.
const CModule& Module() {
  static const CModule module = [] {
    CModule m;
    const std::string path = ModulePath();
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = ::dlerror();
      m.error = why ? why : path;
      return m;
    }
    auto version = reinterpret_cast<DesktopModuleVersionFunction>(::dlsym(handle, kDesktopModuleVersionSymbol));
    auto run = reinterpret_cast<DesktopModuleMainFunction>(::dlsym(handle, kDesktopModuleMainSymbol));
    auto render = reinterpret_cast<DesktopModuleRenderFunction>(::dlsym(handle, kDesktopModuleRenderSymbol));
    if (!version || !run || !render || version() != kDesktopModuleVersion) {
      m.error = path + ": not the desktop module of this program's version";
      return m;
    }
    m.main = run;
    m.render = render;
    return m;
  }();
  return module;
}

}  // namespace

bool IsDesktopInvocation(const std::vector<std::string_view>& args) {
  return args.empty() || (args.size() == 1 && args[0] == "--fresh");
}

int RunDesktopModule(int argc, char** argv) {
  const CModule& module = Module();
  if (!module.main) {
    std::fprintf(stderr, "combicalc: cannot load the desktop program: %s\n", module.error.c_str());
    return 1;
  }
  return module.main(argc, argv);
}

bool RenderHistogramThroughModule(const CHistogram& histogram, const std::string& path, std::string& reason) {
  const CModule& module = Module();
  if (!module.render) {
    reason = "cannot load the desktop program: " + module.error;
    return false;
  }
  const bool drawn = module.render(histogram, path, reason);
  // The module took the signals for its own temporary files; the program's
  // own writers come next.
  InstallTemporaryFileCleanup();
  return drawn;
}

}  // namespace combicalc
