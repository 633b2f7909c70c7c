#include <iostream>
#include <string_view>
#include <vector>

#include "cli/cli.h"

#ifdef COMBICALC_WITH_GUI
#include "ui/calcapp.h"
#include "ui/histogramwindow.h"
#endif

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
#ifdef COMBICALC_WITH_GUI
  combicalc::SetPlotRenderer(&combicalc::RenderHistogramFile);
  if (!combicalc::IsCliInvocation(args)) return combicalc::RunDesktop(argc, argv);
#endif
  return combicalc::RunCli(args, std::cout, std::cerr);
}
