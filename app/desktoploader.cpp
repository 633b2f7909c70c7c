/*
 * Loads the desktop module on demand and forwards two calls into it: starting the desktop program
 * and drawing a histogram. Both share one cached load result, so a failed load is not retried and
 * later calls report the same error. The argument check touches no module, so a caller can decide
 * first whether to load it.
 */
#include "app/desktoploader.h"

#include <cstdio>

#include "app/desktopmodule.h"
#include "io/file.h"
#include "io/module.h"

namespace combicalc {
namespace {

// Both pointers are set or both are null, so callers test just the one they need.
struct CModule {
  DesktopModuleMainFunction main = nullptr;
  DesktopModuleRenderFunction render = nullptr;
  std::string error;
};

// Loaded at the first use and kept for the life of the process.
const CModule& Module() {
  static const CModule module = [] {
    CModule m;
    const CModuleLocation where{COMBICALC_BUILD_TREE, COMBICALC_DESKTOP_MODULE_BUILT,
                                COMBICALC_DESKTOP_MODULE_INSTALLED};
    void* handle =
        OpenModule(ModulePath(where), kDesktopModuleVersionSymbol, kDesktopModuleVersion, "desktop module", m.error);
    if (!handle) return m;
    auto run = reinterpret_cast<DesktopModuleMainFunction>(ModuleSymbol(handle, kDesktopModuleMainSymbol));
    auto render = reinterpret_cast<DesktopModuleRenderFunction>(ModuleSymbol(handle, kDesktopModuleRenderSymbol));
    // One missing symbol rejects the whole module, even if the other was found.
    if (!run || !render) {
      m.error = "the desktop module has no entry point";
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
  // "--fresh" followed by a second argument gives false.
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
  // Kept in a variable because the handler must be installed again before returning, even when
  // drawing fails.
  const bool drawn = module.render(histogram, path, reason);
  // The module took the signals for its own temporary files; the program's
  // own writers come next.
  InstallTemporaryFileCleanup();
  return drawn;
}

}  // namespace combicalc
