#pragma once
// The desktop program lives in a module of its own, which the program loads
// only when a window is to open (the desktop, or a picture drawn for
// "run --plot"): the command-line tool starts without Qt. This is the
// module's interface, looked up by name after loading it.

#include <string>

namespace combicalc {

struct CHistogram;

inline constexpr int kDesktopModuleVersion = 1;
using DesktopModuleVersionFunction = int (*)();
// Opens the desktop program; returns the process exit status.
using DesktopModuleMainFunction = int (*)(int argc, char** argv);
// Draws a histogram's picture into a PNG or SVG file (see RenderHistogramFile).
using DesktopModuleRenderFunction = bool (*)(const CHistogram& histogram, const std::string& path, std::string& reason);

inline constexpr const char* kDesktopModuleVersionSymbol = "combicalc_desktop_module_version";
inline constexpr const char* kDesktopModuleMainSymbol = "combicalc_desktop_main";
inline constexpr const char* kDesktopModuleRenderSymbol = "combicalc_desktop_render_histogram";

}  // namespace combicalc
