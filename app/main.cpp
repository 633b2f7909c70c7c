#include <csignal>
#include <iostream>
#include <string_view>
#include <vector>

#include "cli/cli.h"
#include "io/file.h"

#ifdef COMBICALC_WITH_GUI
#include "ui/calcapp.h"
#include "ui/histogramwindow.h"
#endif

int main(int argc, char** argv) {
  // Past a file size limit (ulimit -f) a write then fails with EFBIG and the
  // save reports it, instead of the process ending with the lists unsaved.
  std::signal(SIGXFSZ, SIG_IGN);
  // An interrupted save leaves no temporary file behind.
  combicalc::InstallTemporaryFileCleanup();
  std::vector<std::string_view> args(argv + 1, argv + argc);
#ifdef COMBICALC_WITH_GUI
  combicalc::SetPlotRenderer(&combicalc::RenderHistogramFile);
  if (combicalc::IsDesktopInvocation(args)) return combicalc::RunDesktop(argc, argv);
#endif
  return combicalc::RunCli(args, std::cout, std::cerr);
}
