#include "cli.h"

#include <ostream>

namespace combicalc {

std::string_view MainHelp() {
  return "Usage: combicalc                 open the desktop program\n"
         "       combicalc weigh [OPTION]... EXPRESSION...\n"
         "       combicalc run --template FILE --block1 FILE [--block2 FILE] [OPTION]...\n"
         "       combicalc --help | --version\n"
         "\n"
         "combicalc calculates combinatorial chemistry libraries: it combines every\n"
         "template molecule with every entry of building block one (and two), takes one\n"
         "water off per bond, numbers each product from its parts and reports its\n"
         "molecular weight or monoisotopic mass.\n"
         "\n"
         "Commands:\n"
         "  weigh    weigh molecular expressions (combicalc weigh --help)\n"
         "  run      compute a whole library from list files (combicalc run --help)\n"
         "\n"
         "Without a command the desktop program opens: three lists (templates, building\n"
         "block one, building block two) with their numbering, the combination order and\n"
         "the result options; \"确定\" computes the library and shows the report.\n"
         "\n"
         "Options:\n"
         "  --help       show this help\n"
         "  --version    show the version\n";
}

bool IsCliInvocation(const std::vector<std::string_view>& args) {
  return !args.empty();
}

int RunCli(const std::vector<std::string_view>& args, std::ostream& out, std::ostream& err) {
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    out << MainHelp();
    return kExitOk;
  }
  if (args[0] == "--version") {
    out << "combicalc " COMBICALC_VERSION "\n";
    return kExitOk;
  }
  const std::vector<std::string_view> rest(args.begin() + 1, args.end());
  if (args[0] == "weigh") return RunWeigh(rest, out, err);
  if (args[0] == "run") return RunRun(rest, out, err);
  err << "combicalc: unknown command " << args[0] << "\n\n" << MainHelp();
  return kExitUsage;
}

}  // namespace combicalc
