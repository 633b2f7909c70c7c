#pragma once
// The options of "combicalc run" and the run they describe, shared by the
// commands that work on a run's products (run, match, isobars).

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/calcmodel.h"
#include "ms/exactmass.h"
#include "run/combination.h"

namespace combicalc {

struct RunOptions {
  std::string files[3];
  std::string order;
  std::string starts[3];
  NumberingDirection directions[3] = {NumberingDirection::Unchanged, NumberingDirection::Unchanged,
                                      NumberingDirection::Unchanged};
  bool symbols = false;
  bool mass = false;
  int decimals = 4;
  MassTable table = MassTable::Classic;
  std::string output;
  std::string plot;
  bool help = false;
};

// A command's own options beside the run's: looks at args[i]; returns nothing
// when it is not one of them, an empty text when it was taken (i moved past a
// value it took), or the error text.
using ExtraOptionParser =
    std::function<std::optional<std::string>(const std::vector<std::string_view>& args, size_t& i)>;

// A file name or an argument as a message quotes it: control bytes as \xNN, so
// that none reaches the terminal.
std::string Quoted(std::string_view text);

// Parses the run's options (and extra's); returns an error text, empty on success.
std::string ParseRunOptions(const std::vector<std::string_view>& args, RunOptions& o,
                            const ExtraOptionParser& extra = {});

// Reads the list files and runs the combination; notes and the stop message go
// to err. Returns nothing with status kExitUsage (a file that cannot be read,
// or an output or picture that is one of the lists or otherInputs by any
// path, told on err with command before anything is read) or kExitFailed (the
// run stopped).
std::optional<CCombinationResult> ComputeRun(const RunOptions& o, std::string_view command, std::ostream& err,
                                             int& status, const std::vector<std::string>& otherInputs = {});

}  // namespace combicalc
