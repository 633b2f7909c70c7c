// Random command lines over every command, from a fixed seed: options of all
// the commands mixed, values good and bad, small list and peak files of every
// kind, outputs of every format. Whatever the arguments, the tool must end
// with status 0, 1 or 2; say why on standard error when it fails; give a usage
// error as two lines (the message and where help is) and nothing else; keep
// standard error free of control bytes; and leave the folder as it was, but for
// the complete output of a command that succeeded. Under the sanitizers (the
// sanitizer build runs this test) anything they see ends the test.
//
// COMBICALC_RANDOM_ARGS_SEED and COMBICALC_RANDOM_ARGS_CASES choose another
// seed and number of command lines; a failure names the seed, the case and the
// arguments.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "io/gbk.h"

namespace combicalc {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

uint64_t EnvNumber(const char* name, uint64_t fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::strtoull(value, nullptr, 10) : fallback;
}

// The folder's regular files and their bytes (folders by name only).
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(entry.path(), dir).string();
    files[name] = entry.is_regular_file() ? ReadAll(entry.path()) : std::string("<folder>");
  }
  return files;
}

// A control byte a terminal would act on (line ends aside).
bool HasControlBytes(std::string_view text) {
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c < 0x20 && c != '\n') || c == 0x7F) return true;
  }
  return false;
}

size_t Lines(std::string_view text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

class RandomArgs : public ::testing::Test {
 public:
  std::string P(const char* name) const { return (dir / name).string(); }

 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("combicalc-randomargs-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "folder");
    const std::pair<const char*, std::string> files[] = {
        {"t.txt", "C2H4O2\r\nC7H6O2\r\n"},
        {"hcl.txt", "HCl\n"},
        {"b1.txt", "Gly\nAla\nPhe\n"},
        {"c.txt", "C\nNaCl\n"},
        {"b2.txt", "NH3\nCH5N\n"},
        {"bad.txt", "Xx\n"},
        {"brackets.txt", "((CH3)\n"},
        {"empty.txt", ""},
        {"binary.txt", std::string("\xFF\xFE\x00\xD8H\x00", 6)},
        {"utf16.txt", std::string("\xFF\xFE"
                                  "C\0H\0"
                                  "4\0\n\0",
                                  10)},
        {"utf8.txt",
         "\xEF\xBB\xBF"
         "C6H12O6\n\x1A"
         "junk"},
        {"ctrl.txt", "H2O\x1B[2J\n"},
        {"numbered.txt", "1\n2\n"},
        {"peaks.txt", "190.5 100\n133.0608;100\n"},
        {"comma.txt", "195.0877,\n"},
        {"table.txt", "m/z\tintensity\trt\n133.06\t5\t1.5\n"},
        {"mgf.txt", "BEGIN IONS\nPEPMASS=133.0608 10\nRTINSECONDS=90\nEND IONS\n"},
        {"nopeaks.txt", "# nothing\n"},
        // Outputs that already exist: replaced only when a command succeeds.
        {"old.txt", "before\n"},
        {"old.csv", "before\n"},
    };
    for (const auto& [name, bytes] : files) std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  void TearDown() override { fs::remove_all(dir); }

  fs::path dir;
};

// The values an option may be given, good and bad.
std::vector<std::string> OptionValues(const RandomArgs& t) {
  return {t.P("t.txt"),
          t.P("hcl.txt"),
          t.P("b1.txt"),
          t.P("c.txt"),
          t.P("b2.txt"),
          t.P("bad.txt"),
          t.P("brackets.txt"),
          t.P("empty.txt"),
          t.P("binary.txt"),
          t.P("utf16.txt"),
          t.P("utf8.txt"),
          t.P("ctrl.txt"),
          t.P("numbered.txt"),
          t.P("peaks.txt"),
          t.P("comma.txt"),
          t.P("table.txt"),
          t.P("mgf.txt"),
          t.P("nopeaks.txt"),
          t.P("folder"),
          t.P("missing.txt"),
          "",
          "5",
          "0",
          "-1",
          "nan",
          "1e300",
          "0.01",
          "9",
          "10",
          "[M+H]+",
          "M+Na",
          "[M-H]-",
          "[M+Li]+",
          "T+B1+B2",
          "B1+T",
          "T+B1",
          "increase",
          "decrease",
          "unchanged",
          "A1",
          "x\x1b[2J",
          "\xE4\xB8\xAD",
          "9999999",
          "classic",
          "current",
          "5-6",
          "6-5",
          "1",
          "CuSO4.5H2O",
          "H2O",
          "((",
          "--",
          "-",
          "deletions",
          "Boc",
          "-H2O",
          "Ac=C2H2O",
          "1x=Q"};
}

const std::vector<std::string> kOptions = {"--template",
                                           "--block1",
                                           "--block2",
                                           "--order",
                                           "--start-template",
                                           "--start-block1",
                                           "--start-block2",
                                           "--direction-template",
                                           "--direction-block1",
                                           "--direction-block2",
                                           "--symbols",
                                           "--mass",
                                           "--decimals",
                                           "--table",
                                           "--output",
                                           "--plot",
                                           "--peaks",
                                           "--ion",
                                           "--ppm",
                                           "--da",
                                           "--missing",
                                           "--side",
                                           "--shift",
                                           "--decimal-comma",
                                           "--rt",
                                           "--scan",
                                           "--tsv",
                                           "--help",
                                           "--version",
                                           "--bogus",
                                           "-h"};

const std::vector<std::string> kOutputs = {
    "out.txt", "out.html", "out.HTM",          "out.csv", "out.tsv", "out.xlsx", "old.txt",
    "old.csv", "folder",   "nofolder/out.txt", "out.png", "out.svg", "t.txt",    "nofolder/\x1b[2J.txt"};

// The commands with the engine behind them come up most.
const std::vector<std::string> kVerbs = {"weigh",   "weigh",  "run",       "run",         "run",
                                         "match",   "match",  "match",     "isobars",     "isobars",
                                         "isobars", "--help", "--version", "walk\x1b[2J", ""};

// Options with values a command takes: most lines are made of these, so that
// the commands get past their options to the run and the files.
std::vector<std::vector<std::string>> GoodOptions(const RandomArgs& t, std::string_view verb) {
  std::vector<std::vector<std::string>> options;
  if (verb == "weigh") {
    return {{"--mass"}, {"--tsv"}, {"--table", "current"}, {"--table", "classic"}, {"CuSO4.5H2O"}, {"Gly"},
            {"Xx"},     {"(("},    {"--", "--mass"},       {"C999999999999"}};
  }
  options = {{"--order", "T+B1"},
             {"--order", "B1+T+B2"},
             {"--start-template", "1"},
             {"--start-block1", "A1"},
             {"--start-block2", "a"},
             {"--direction-template", "increase"},
             {"--direction-block1", "decrease"},
             {"--symbols"},
             {"--mass"},
             {"--decimals", "2"},
             {"--block2", t.P("b2.txt")},
             {"--block2", t.P("numbered.txt")}};
  for (const char* output : {"nofolder/\x1b[2J.txt", "out.txt", "out.html", "out.HTM", "out.csv", "out.tsv", "out.xlsx",
                             "old.txt", "old.csv"}) {
    options.push_back({"--output", t.P(output)});
  }
  if (verb == "run") {
    options.push_back({"--table", "current"});
    options.push_back({"--table", "\x1b[2J"});
  }
  if (verb == "match" || verb == "isobars") {
    for (const char* ion : {"[M+H]+", "M+Na", "[M-H]-", "[M+2H]2+"}) options.push_back({"--ion", ion});
    options.push_back({"--ppm", "20"});
    options.push_back({"--da", "0.5"});
    options.push_back({"--ppm", "\x1b[2J"});
    options.push_back({"--ion", "\x1b[2J"});
  }
  if (verb == "match") {
    for (const char* peaks : {"peaks.txt", "table.txt", "mgf.txt", "comma.txt", "no\x1b[2J.txt"}) {
      options.push_back({"--peaks", t.P(peaks)});
    }
    options.push_back({"--missing"});
    options.push_back({"--decimal-comma"});
    options.push_back({"--rt", "1-2"});
    options.push_back({"--rt", "1-\x1b[2J"});
    options.push_back({"--scan", "\x1b[2J"});
    options.push_back({"--side", "deletions"});
    options.push_back({"--side", "\x1b[2J"});
    for (const char* shift : {"Boc", "-H2O", "Ac=C2H2O", "Ox", "\x1b[2J=C", "Ac=\x1b[2J"}) {
      options.push_back({"--shift", shift});
    }
  }
  return options;
}

TEST_F(RandomArgs, EveryCommandLineEndsCleanly) {
  const uint64_t seed = EnvNumber("COMBICALC_RANDOM_ARGS_SEED", 20261218);
  const uint64_t cases = EnvNumber("COMBICALC_RANDOM_ARGS_CASES", 1500);
  std::mt19937_64 random(seed);
  auto pick = [&random](const auto& choices) -> const auto& {
    return choices[std::uniform_int_distribution<size_t>(0, choices.size() - 1)(random)];
  };
  auto chance = [&random](double p) { return std::bernoulli_distribution(p)(random); };
  const std::vector<std::string> values = OptionValues(*this);
  const std::map<std::string, std::string> before = Snapshot(dir);

  for (uint64_t n = 0; n < cases; ++n) {
    std::vector<std::string> args{pick(kVerbs)};
    // Most lines start from lists that run, so that the commands get past
    // their options; the rest is random.
    if (args[0] != "weigh" && chance(0.7)) {
      const bool impossible = chance(0.2);
      for (const std::string& a : {std::string("--template"), P(impossible ? "hcl.txt" : "t.txt"),
                                   std::string("--block1"), P(impossible ? "c.txt" : "b1.txt")}) {
        args.push_back(a);
      }
      if (chance(0.4)) args.insert(args.end(), {"--block2", P("b2.txt")});
      if (args[0] == "match" && chance(0.8)) args.insert(args.end(), {"--peaks", P("peaks.txt")});
    }
    const std::vector<std::vector<std::string>> good = GoodOptions(*this, args[0]);
    const int extra = std::uniform_int_distribution<int>(0, 5)(random);
    for (int k = 0; k < extra; ++k) {
      if (chance(0.75)) {
        for (const std::string& a : pick(good)) args.push_back(a);
        continue;
      }
      if (chance(0.15)) {
        args.push_back(pick(values));
        continue;
      }
      const std::string& option = pick(kOptions);
      args.push_back(option);
      if (option == "--output" || option == "--plot") {
        args.push_back((dir / pick(kOutputs)).string());
      } else if (chance(0.9)) {
        args.push_back(pick(values));
      }
    }
    if (args[0].empty()) args.erase(args.begin());

    std::string shown = "seed " + std::to_string(seed) + ", case " + std::to_string(n) + ":";
    for (const std::string& a : args) shown += " '" + a + "'";
    SCOPED_TRACE(shown);

    std::vector<std::string_view> views(args.begin(), args.end());
    std::ostringstream out, err;
    const int status = RunCli(views, out, err);
    const std::string o = out.str(), e = err.str();

    ASSERT_TRUE(status == kExitOk || status == kExitUsage || status == kExitFailed) << status;
    // weigh tells of an expression it could not weigh on that expression's
    // line of standard output; every other failure is told on standard error.
    if (status != kExitOk && !(args[0] == "weigh" && status == kExitFailed)) {
      ASSERT_FALSE(e.empty());
      ASSERT_TRUE(e.ends_with('\n')) << e;
    }
    if (status == kExitFailed && args[0] == "weigh") {
      ASSERT_FALSE(o.empty());
    }
    EXPECT_FALSE(HasControlBytes(e)) << e;
    // A usage error: the message and where help is, nothing on standard output.
    if (e.find("\nTry 'combicalc") != std::string::npos) {
      ASSERT_EQ(status, kExitUsage) << e;
      ASSERT_EQ(Lines(e), 2u) << e;
      ASSERT_TRUE(e.starts_with("combicalc")) << e;
      ASSERT_EQ(o, "") << e;
    }
    // A file that cannot be read or written: the last line says so, naming the program.
    if (status == kExitUsage && e.find("\nTry 'combicalc") == std::string::npos) {
      const size_t last = e.rfind('\n', e.size() - 2);
      ASSERT_TRUE(e.compare(last == std::string::npos ? 0 : last + 1, 9, "combicalc") == 0) << e;
    }

    // The folder: the inputs as they were, no temporary file left behind, and
    // an output only from a command that succeeded, written to its end.
    const std::map<std::string, std::string> after = Snapshot(dir);
    for (const auto& [name, bytes] : after) {
      const auto old = before.find(name);
      if (old != before.end() && old->second == bytes) continue;
      SCOPED_TRACE(name);
      ASSERT_EQ(status, kExitOk) << "a failed command changed " << name << "\n" << e;
      bool output = false, plot = false;
      for (size_t k = 0; k + 1 < args.size(); ++k) {
        output = output || (args[k] == "--output" && fs::path(args[k + 1]) == dir / name);
        plot = plot || (args[k] == "--plot" && fs::path(args[k + 1]) == dir / name);
      }
      ASSERT_TRUE(output || plot) << name << " was not named as an output";
      const std::string tail = bytes.substr(bytes.size() > 80 ? bytes.size() - 80 : 0);
      if (plot && !output) {
        // A whole picture: PNG's closing chunk, or SVG's closing tag.
        ASSERT_TRUE(name.ends_with(".png")
                        ? bytes.ends_with("IEND\xAE\x42\x60\x82")
                        : bytes.find("</svg>", bytes.size() > 16 ? bytes.size() - 16 : 0) != std::string::npos)
            << name;
      } else if (name.ends_with(".xlsx")) {
        // A whole ZIP: its central directory ends it.
        ASSERT_TRUE(bytes.starts_with("PK\x03\x04")) << name;
        ASSERT_NE(bytes.rfind("PK\x05\x06"), std::string::npos) << name;
      } else if (name.ends_with(".html") || name.ends_with(".HTM")) {
        // The report's table, or the whole page of a match or isobars table.
        ASSERT_TRUE(args[0] == "run" ? bytes.ends_with("</table>") : bytes.ends_with("</html>\n")) << tail;
      } else {
        ASSERT_TRUE(bytes.ends_with('\n')) << tail;
      }
    }
    // The next command line starts from the same folder.
    for (const auto& [name, bytes] : after) {
      const auto old = before.find(name);
      if (old == before.end()) {
        fs::remove_all(dir / name);
      } else if (old->second != bytes) {
        std::ofstream(dir / name, std::ios::binary | std::ios::trunc) << old->second;
      }
    }
  }
}

}  // namespace
}  // namespace combicalc
