#pragma once
// The command-line tool: "combicalc weigh" and "combicalc run", on the same
// engine as the desktop program. Arguments are UTF-8; output to a terminal is
// UTF-8; files are GBK.

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace combicalc {

struct CHistogram;

// Exit statuses of the command-line tool.
inline constexpr int kExitOk = 0;
inline constexpr int kExitUsage = 1;   // usage error, or a file that cannot be read or written
inline constexpr int kExitFailed = 2;  // an expression or a run failed

// Whether the arguments (without the program name) ask for the command-line
// tool rather than the desktop program.
bool IsCliInvocation(const std::vector<std::string_view>& args);

// Draws the picture of a run's histogram into a PNG or SVG file, chosen by the
// name's ending; returns false with the reason in words.
using PlotRenderer = bool (*)(const CHistogram& histogram, const std::string& path, std::string& reason);

// What the tool can do only with help from the program that runs it. The tool
// has no drawing of its own: without a renderer "run --plot" is refused.
struct CliHooks {
  PlotRenderer plot = nullptr;
};

// Runs the command-line tool; returns the exit status. When out cannot be
// written (a full disk), or memory runs out, the status is kExitUsage and err
// says so.
int RunCli(const std::vector<std::string_view>& args, std::ostream& out, std::ostream& err, const CliHooks& hooks = {});

int RunWeigh(const std::vector<std::string_view>& args, std::ostream& out, std::ostream& err);
int RunRun(const std::vector<std::string_view>& args, std::ostream& out, std::ostream& err, const CliHooks& hooks = {});
int RunMatch(const std::vector<std::string_view>& args, std::ostream& out, std::ostream& err);
int RunIsobars(const std::vector<std::string_view>& args, std::ostream& out, std::ostream& err);

// The help texts (also the source of the man page).
std::string_view MainHelp();
std::string_view WeighHelp();
std::string_view RunHelp();
std::string_view MatchHelp();
std::string_view IsobarsHelp();

}  // namespace combicalc
