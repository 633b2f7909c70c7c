#pragma once
// Loads the desktop module (see desktopmodule.h) when it is first needed.

#include <string>
#include <string_view>
#include <vector>

namespace combicalc {

struct CHistogram;

// The arguments that open the desktop program: none, or "--fresh".
bool IsDesktopInvocation(const std::vector<std::string_view>& args);

// Opens the desktop program from the module; returns the process exit status
// (1, with the loader's words on standard error, when the module cannot be
// loaded).
int RunDesktopModule(int argc, char** argv);

// The renderer of "run --plot": draws through the module; false with the
// reason when the module cannot be loaded or the picture not be written.
bool RenderHistogramThroughModule(const CHistogram& histogram, const std::string& path, std::string& reason);

}  // namespace combicalc
