#include "cli.h"

#include <new>
#include <ostream>

namespace combicalc {

std::string_view MainHelp() {
  return "Usage: combicalc\n"
         "  or:  combicalc weigh [OPTION]... EXPRESSION...\n"
         "  or:  combicalc run --template FILE --block1 FILE [--block2 FILE] [OPTION]...\n"
         "  or:  combicalc match --peaks FILE [OPTION]... RUN-OPTIONS...\n"
         "  or:  combicalc isobars [OPTION]... RUN-OPTIONS...\n"
         "  or:  combicalc --help | --version\n"
         "Calculates combinatorial chemistry libraries: combines every template molecule\n"
         "with every entry of building block one (and two), takes one water off per bond,\n"
         "numbers each product from its parts and reports its molecular weight or\n"
         "monoisotopic mass.\n"
         "\n"
         "Without arguments the desktop program opens: three lists (templates, building\n"
         "block one, building block two) with their numbering, the combination order and\n"
         "the result options; \"确定\" computes the library and shows the report, which\n"
         "can be copied or saved as text or HTML.\n"
         "\n"
         "Commands:\n"
         "  weigh        weigh molecular expressions (combicalc weigh --help)\n"
         "  run          compute a whole library from list files (combicalc run --help)\n"
         "  match        find a library's products in a mass spectrum's peak list\n"
         "               (combicalc match --help)\n"
         "  isobars      products that a mass spectrum cannot tell apart\n"
         "               (combicalc isobars --help)\n"
         "\n"
         "Options:\n"
         "  --help       show this help\n"
         "  --version    show the version\n";
}

bool IsCliInvocation(const std::vector<std::string_view>& args) { return !args.empty(); }

namespace {

int Dispatch(const std::vector<std::string_view>& args, std::ostream& out, std::ostream& err, const CliHooks& hooks) {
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
  if (args[0] == "run") return RunRun(rest, out, err, hooks);
  if (args[0] == "match") return RunMatch(rest, out, err);
  if (args[0] == "isobars") return RunIsobars(rest, out, err);
  // Control bytes as \xNN: an escape sequence in the argument must not reach the terminal.
  err << "combicalc: unknown command ";
  for (const char ch : args[0]) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c != 0x7F) {
      err << ch;
    } else {
      constexpr char kHex[] = "0123456789abcdef";
      err << "\\x" << kHex[c >> 4] << kHex[c & 15];
    }
  }
  err << "\nTry 'combicalc --help'.\n";
  return kExitUsage;
}

}  // namespace

int RunCli(const std::vector<std::string_view>& args, std::ostream& out, std::ostream& err, const CliHooks& hooks) {
  int status = kExitOk;
  try {
    status = Dispatch(args, out, err, hooks);
  } catch (const std::bad_alloc&) {
    // Whatever was being built is freed on the way here, and an unfinished
    // output file is removed with its writer: a message, never an abort.
    err << "combicalc: out of memory\n";
    return kExitUsage;
  }
  // Standard output on a full disk fails only when its buffer is written, often
  // at the final flush: what did not reach the reader is a failed write, never
  // a success.
  out.flush();
  if (!out) {
    err << "combicalc: cannot write to standard output\n";
    return kExitUsage;
  }
  return status;
}

}  // namespace combicalc
