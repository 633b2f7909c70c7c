/*
 * Prints the isotope pattern of the ions of molecular expressions as tab-separated lines. The
 * arguments are read in full before any output, so a usage error leaves no half table. Expressions
 * are then converted to GBK, parsed to element counts and passed with the chosen ions to one
 * shared calculator. An expression that cannot be read is named on the error stream, and the
 * others are still printed.
 */
#include <ostream>
#include <string>

#include "chem/chem.h"
#include "cli.h"
#include "io/gbk.h"
#include "ms/isotopepattern.h"
#include "ms/matchtable.h"

namespace combicalc {

std::string_view PatternHelp() {
  return "Usage: combicalc pattern [--ion ION]... [--min PERCENT] EXPRESSION...\n"
         "\n"
         "Prints the isotope pattern of each molecular expression's ion: one line per\n"
         "nominal mass shift (M, M+1, M+2, ...; M-1, M-2 for elements whose most\n"
         "abundant isotope is not their lightest, such as B or Fe) whose intensity is\n"
         "at least PERCENT of the largest peak's, with the intensity-weighted mean m/z of\n"
         "the isotopologues of that shift and the intensity relative to the\n"
         "monoisotopic peak M (made of the most abundant isotope of every element, the\n"
         "mass that combicalc match uses). Isotope masses and natural abundances come\n"
         "from the Blue Obelisk Data Repository; D, T and labels such as [13C] count as\n"
         "their one isotope. Expressions are read as combicalc weigh reads them.\n"
         "\n"
         "Options:\n"
         "  --ion ION      the ion (default [M+H]+), repeatable; the ions of combicalc\n"
         "                 match (combicalc match --help)\n"
         "  --min PERCENT  the smallest peak shown, in percent of the largest\n"
         "                 (default 0.01)\n"
         "  --help         show this help\n"
         "\n"
         "Output: tab-separated UTF-8 with a header line; columns expression, formula\n"
         "(Hill order), ion, peak (M, M+1, ...), mz (6 decimals), relative_percent\n"
         "(2 decimals, 100.00 for M).\n"
         "Exit status: 0 when every expression was read, 2 when any was not (it is\n"
         "named on standard error), 1 on a usage error.\n";
}

int RunPattern(const std::vector<std::string_view>& args, std::ostream& out, std::ostream& err) {
  std::vector<const CIon*> ions;
  std::vector<std::string_view> expressions;
  // Held as a fraction of the largest peak, while --min is given in percent: 1e-4 is the 0.01
  // percent named in the help.
  double minimum = 1e-4;
  bool optionsDone = false;
  // Returns the exit status as well as writing the message, so that a caller can report and leave
  // in one statement.
  const auto usage = [&err](const std::string& message) {
    err << "combicalc pattern: " << message << "\nTry 'combicalc pattern --help'.\n";
    return kExitUsage;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    // After a lone -- the remaining arguments are expressions, even those that begin with two
    // dashes. An argument with a single dash counts as an expression anywhere.
    if (optionsDone || !a.starts_with("--")) {
      expressions.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsDone = true;
    } else if (a == "--help") {
      out << PatternHelp();
      return kExitOk;
    } else if (a == "--ion" || a == "--min") {
      if (i + 1 >= args.size()) return usage("option " + std::string(a) + " needs a value");
      const std::string_view value = args[++i];
      if (a == "--ion") {
        const CIon* ion = FindIon(value);
        if (!ion) return usage("--ion: not an ion: " + std::string(value) + " (combicalc match --help lists them)");
        // Repeated ions are kept, so an ion given twice is printed twice.
        ions.push_back(ion);
      } else {
        double percent = 0;
        if (!ReadPeakValue(value, percent) || percent < 0 || percent > 100)
          return usage("--min: a percentage from 0 to 100, not " + std::string(value));
        // --min 1 becomes 0.01.
        minimum = percent / 100;
      }
    } else {
      return usage("unknown option " + std::string(a));
    }
  }
  if (expressions.empty()) return usage("no expression given");
  if (ions.empty()) ions.push_back(DefaultIons()[0]);

  CIsotopeCalculator calculator;
  int status = kExitOk;
  out << "expression\tformula\tion\tpeak\tmz\trelative_percent\n";
  for (const std::string_view expression : expressions) {
    const std::optional<std::string> gbk = Utf8ToGbk(expression);
    ElementCounts counts;
    bool read = false;
    // Text that GBK cannot hold leaves read false and so ends in the same message as an expression
    // that fails to parse.
    if (gbk) {
      const PreparedReading r = PrepareEntry(TrimEntry(*gbk), ResultQuantity::Mass);
      // The formula is looked at when the reading could be weighed; otherwise counts is left
      // unused.
      read = r.Weighed() && ReadElementFormula(r.formula, counts);
    }
    if (!read) {
      err << "combicalc pattern: cannot read the expression " << expression << " (combicalc weigh tells why)\n";
      // The failure is remembered and the loop goes on, so one bad expression among several gives
      // status 2 along with the lines of the good ones.
      status = kExitFailed;
      continue;
    }
    std::string line;
    for (const CIon* ion : ions) {
      for (const CIsotopePeak& peak : calculator.Pattern(counts, *ion, minimum)) {
        line.clear();
        AppendField(line, expression, MatchTableFormat::Tsv, true);
        line += '\t' + HillFormula(counts) + '\t' + std::string(ion->name) + "\tM";
        // The minus sign comes from to_string, so just the plus has to be added: shift 2 gives
        // M+2, -1 gives M-1, and 0 stays M.
        if (peak.shift != 0) line += (peak.shift > 0 ? "+" : "") + std::to_string(peak.shift);
        // The intensity is a fraction of M's: 0.0108 is printed as 1.08.
        line += '\t' + FormatFixed(peak.mz, 6) + '\t' + FormatFixed(peak.relative * 100, 2) + '\n';
        out << line;
      }
    }
  }
  return status;
}

}  // namespace combicalc
