// The desktop module's entry points. The module holds its own copy of the
// layers below the desktop, so it sets up what the process needs for them
// itself.

#include "app/desktopmodule.h"
#include "io/file.h"
#include "ui/calcapp.h"
#include "ui/histogramwindow.h"

namespace {

using namespace combicalc;

static_assert(std::is_same_v<decltype(&RenderHistogramFile), DesktopModuleRenderFunction>);

}  // namespace

extern "C" __attribute__((visibility("default"))) int combicalc_desktop_module_version() {
  return kDesktopModuleVersion;
}

extern "C" __attribute__((visibility("default"))) int combicalc_desktop_main(int argc, char** argv) {
  // The module's writers keep their temporary files in the module's own list:
  // its handler is the one that removes them when a signal ends the program.
  InstallTemporaryFileCleanup();
  return RunDesktop(argc, argv);
}

extern "C" __attribute__((visibility("default"))) bool combicalc_desktop_render_histogram(const CHistogram& histogram,
                                                                                          const std::string& path,
                                                                                          std::string& reason) {
  InstallTemporaryFileCleanup();
  return RenderHistogramFile(histogram, path, reason);
}
