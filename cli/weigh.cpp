/*
 * Implements the weigh command: it sorts the arguments into options and expressions, weighs the
 * expressions in the order given and writes one line for each. An expression arrives as UTF-8, is
 * converted to GBK for the chemistry engine, trimmed and handed to PrepareEntry, whose outcome
 * picks what is printed; the engine's texts go back to UTF-8 on the way out. Two escaping helpers
 * keep the output to one line per expression, one for the table form and one for the readable
 * form. A failed expression does not stop the others, but it does decide the exit status.
 */
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>

#include "chem/chem.h"
#include "cli.h"
#include "io/gbk.h"
#include "ms/exactmass.h"
#include "run/texts.h"

namespace combicalc {
namespace {

// A TSV field: backslash, TAB, LF and CR written as \\, \t, \n and \r, so that
// every line is one row of the table.
std::string TsvField(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      // Escaping the escape character itself keeps the field reversible: a typed backslash
      // followed by t comes out with two backslashes, while a real TAB comes out with one.
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// A readable line shows control bytes as \xNN, so that none moves the cursor
// or hides what follows it.
std::string Readable(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Where plain char is signed, a byte of 0x80 or more would compare below 0x20 and give a
    // negative index into kHex. As unsigned, the bytes of UTF-8 characters pass through unchanged,
    // and 0x1B becomes \x1B (high half 1, low half 11, which is B).
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 0x0F];
    } else {
      out += c;
    }
  }
  return out;
}

// The format must take exactly one double. Output longer than 63 characters is cut by snprintf,
// never written past the buffer.
std::string Format(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

}  // namespace

// The view refers to a string literal, so it stays valid for the whole program. The text is
// streamed, not used as a format, so its percent signs need no doubling.
std::string_view WeighHelp() {
  return "Usage: combicalc weigh [--mass] [--tsv] [--table TABLE] EXPRESSION...\n"
         "\n"
         "Weighs each molecular expression as the combination run weighs a list entry:\n"
         "blanks and control characters at either end are dropped, and text that the\n"
         "reading cannot take whole is an error that names it as typed, as is a count\n"
         "of 0 (C0 for CO). Brackets (), [] and {} nest, each closed by its own kind:\n"
         "K4[Fe(CN)6]. Hydrate dots . * \u00B7 \u2022 \uFF0E start a part with its own\n"
         "multiplier: CuSO4\u00B75H2O. A count at the start multiplies everything up to\n"
         "the first dot: 2H2O, 3(NH4)2SO4. D and T are deuterium and tritium, [13C] or\n"
         "[15N] an isotope label; each weighs its exact mass in both tables and stays\n"
         "apart from its element, and only H and O make the water that a bond takes\n"
         "off. Amino-acid and group symbols (Gly, Ala, ..., Me, Et, Ac, Pr, Bu, Ph) are\n"
         "expanded with one water off per peptide bond, and the counts are weighed in\n"
         "single precision.\n"
         "\n"
         "Options:\n"
         "  --mass    monoisotopic mass instead of the average molecular weight. The\n"
         "            classic table's mass column holds the mass of the most abundant\n"
         "            isotope for H, B, C, N, O, F, Na, Si, P, S, Cl, K, V, Br, Y, I and W\n"
         "            (older values: S 31.97376, now 31.97207) and the atomic weight\n"
         "            itself for every other element (Fe 55.847); --table current\n"
         "            gives the exact isotope masses of all\n"
         "  --tsv     one tab-separated line per expression:\n"
         "              EXPRESSION, SYMBOL-FORM, ELEMENT-FORMULA, CANONICAL-FORMULA, VALUE (%.17g)\n"
         "            or EXPRESSION, error, brackets | symbol SYMBOL | size | encoding;\n"
         "            a backslash, TAB, LF or CR in a field is written \\\\, \\t, \\n or \\r\n"
         "  --table TABLE\n"
         "            classic (default): the program's own element table, single\n"
         "            precision; current: standard atomic weights and most abundant\n"
         "            isotopes of the Blue Obelisk Data Repository, double precision\n"
         "  --help    show this help\n"
         "\n"
         "Exit status: 0 when every expression was weighed, 2 when any failed,\n"
         "1 on a usage error.\n";
}

// All arguments are parsed before anything is weighed, so a usage error leaves no result lines
// behind. Options and expressions may be mixed: "--mass H2O -- --x" sets mass and yields the
// expressions H2O and --x.
int RunWeigh(const std::vector<std::string_view>& args, std::ostream& out, std::ostream& err) {
  bool mass = false;
  bool tsv = false;
  bool optionsDone = false;
  std::vector<std::string_view> expressions;
  MassTable table = MassTable::Classic;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    if (!optionsDone && a.starts_with("--")) {
      if (a == "--table") {
        // The index moves on only when a value follows, so a missing value and an unknown table
        // name both end as an empty optional and share one message.
        const std::optional<MassTable> chosen = i + 1 < args.size() ? ParseMassTable(args[++i]) : std::nullopt;
        if (!chosen) {
          err << "combicalc weigh: --table: classic or current\nTry 'combicalc weigh --help'.\n";
          return kExitUsage;
        }
        table = *chosen;
      } else if (a == "--") {
        optionsDone = true;
      } else if (a == "--mass") {
        mass = true;
      } else if (a == "--tsv") {
        tsv = true;
      } else if (a == "--help") {
        out << WeighHelp();
        return kExitOk;
      } else {
        err << "combicalc weigh: unknown option " << Readable(a) << "\nTry 'combicalc weigh --help'.\n";
        return kExitUsage;
      }
    } else {
      expressions.push_back(a);
    }
  }
  if (expressions.empty()) {
    err << "combicalc weigh: no expression given\nTry 'combicalc weigh --help'.\n";
    return kExitUsage;
  }

  const ResultQuantity quantity = mass ? ResultQuantity::Mass : ResultQuantity::Weight;
  // Only ever changed to failed, so a later success cannot hide an earlier failure.
  int status = kExitOk;
  for (const std::string_view expression : expressions) {
    // Each argument is trimmed as a list entry is; the line shows it as given.
    const std::optional<std::string> gbk = Utf8ToGbk(expression);
    if (!gbk) {
      status = kExitFailed;
      if (tsv) {
        out << TsvField(expression) << "\terror\tencoding\n";
      } else {
        out << Readable(expression) << "  not text that GBK can hold\n";
      }
      continue;
    }
    // The copy is needed as a std::string because both PrepareEntry and the messages below take
    // the trimmed text, not the argument as typed.
    const std::string entry(TrimEntry(*gbk));
    PreparedReading r = PrepareEntry(entry, quantity);
    // The classic reading has already decided whether the entry is acceptable; the current table
    // only replaces the value, working from the canonical formula.
    if (table == MassTable::Current && r.Weighed()) {
      // The canonical formula always reads back; were it not to, no value is shown.
      if (const std::optional<double> exact = WeighFormulaExact(r.formula, quantity)) {
        r.value = *exact;
      } else {
        // Recasting the outcome here, before the status test and the printing, lets both treat
        // this like any other refused symbol.
        r.outcome = EntryOutcome::BadSymbol;
        r.symbol = r.formula;
      }
    }
    if (!r.Weighed()) status = kExitFailed;
    if (tsv) {
      out << TsvField(expression) << '\t';
      switch (r.outcome) {
        case EntryOutcome::Weighed:
          // Conversion must come before escaping: the second byte of a GBK character can equal the
          // backslash byte, and escaping the GBK text would split such a character. Seventeen
          // significant digits let a reader recover the exact double.
          out << TsvField(GbkToUtf8(r.symbolForm)) << '\t' << TsvField(GbkToUtf8(r.elementFormula)) << '\t'
              << TsvField(GbkToUtf8(r.formula)) << '\t' << Format("%.17g", r.value);
          break;
        case EntryOutcome::Brackets:
          out << "error\tbrackets";
          break;
        case EntryOutcome::BadSymbol:
        case EntryOutcome::Unread:
          out << "error\tsymbol\t" << TsvField(GbkToUtf8(r.symbol));
          break;
        case EntryOutcome::TooLarge:
        // Impossible arises for products whose water cannot come off, not for single entries; it
        // is listed so that the switch covers each outcome.
        case EntryOutcome::Impossible:
          out << "error\tsize";
          break;
      }
      out << '\n';
      continue;
    }
    std::string line(expression);
    switch (r.outcome) {
      case EntryOutcome::Weighed:
        line += "  symbols " + GbkToUtf8(r.symbolForm) + "  formula " + GbkToUtf8(r.formula) +
                (mass ? "  mass " : "  weight ") + Format("%.4f", r.value);
        break;
      case EntryOutcome::Brackets:
        line += "  " + GbkToUtf8(runtext::BracketMessage(entry));
        break;
      case EntryOutcome::BadSymbol:
      case EntryOutcome::Unread:
        line += "  " + GbkToUtf8(runtext::BadSymbolMessage(entry, r.symbol));
        break;
      case EntryOutcome::TooLarge:
      case EntryOutcome::Impossible:
        line += "  " + GbkToUtf8(runtext::TooLargeMessage(entry));
        break;
    }
    // Escaping the finished line covers the expression and also whatever the messages quote from
    // it.
    out << Readable(line) << '\n';
  }
  return status;
}

}  // namespace combicalc
