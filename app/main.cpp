#include <csignal>
#include <iostream>
#include <string_view>
#include <vector>

#include "cli/cli.h"
#include "io/file.h"

#ifdef COMBICALC_WITH_GUI
#include "app/desktoploader.h"
#endif

int main(int argc, char** argv) {
  // Past a file size limit (ulimit -f) a write then fails with EFBIG and the
  // save reports it, instead of the process ending with the lists unsaved.
  std::signal(SIGXFSZ, SIG_IGN);
  // An interrupted save leaves no temporary file behind.
  combicalc::InstallTemporaryFileCleanup();
  std::vector<std::string_view> args(argv + 1, argv + argc);
  combicalc::CliHooks hooks;
#ifdef COMBICALC_WITH_GUI
  if (combicalc::IsDesktopInvocation(args)) return combicalc::RunDesktopModule(argc, argv);
  hooks.plot = &combicalc::RenderHistogramThroughModule;
#endif
  return combicalc::RunCli(args, std::cout, std::cerr, hooks);
}
