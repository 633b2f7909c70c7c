#include <cstdio>
#include <ostream>
#include <string>

#include "chem/chem.h"
#include "io/gbk.h"
#include "cli.h"
#include "ms/exactmass.h"
#include "run/texts.h"

namespace combicalc {
namespace {

struct Weighing {
  enum class Outcome { Weighed, Brackets, Symbol, TooLarge } outcome = Outcome::Weighed;
  std::string symbolForm;
  std::string elementFormula;
  std::string canonical;
  std::string badSymbol;
  double value = 0;
};

// The preparation of one list entry, as the run does it.
Weighing Weigh(const std::string& expression, ResultQuantity quantity) {
  Weighing w;
  std::string text = expression;
  const std::string_view status = NormalizeExpression(text);
  if (status == kStatusBrackets) {
    w.outcome = Weighing::Outcome::Brackets;
    return w;
  }
  if (status == kStatusTooLarge) {
    w.outcome = Weighing::Outcome::TooLarge;
    return w;
  }
  auto symbolForm = ExpandSymbols(text);
  if (!symbolForm) {
    w.outcome = Weighing::Outcome::TooLarge;
    return w;
  }
  w.symbolForm = std::move(*symbolForm);
  w.elementFormula = text;
  w.value = WeighFormula(text, quantity, w.badSymbol);
  if (w.value == kBadSymbolValue) {
    w.outcome = Weighing::Outcome::Symbol;
  } else if (w.value == kTooLargeValue) {
    w.outcome = Weighing::Outcome::TooLarge;
  }
  w.canonical = text;
  return w;
}

std::string Format(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

}  // namespace

std::string_view WeighHelp() {
  return "Usage: combicalc weigh [--mass] [--tsv] [--table TABLE] EXPRESSION...\n"
         "\n"
         "Weighs each molecular expression as the combination run weighs a list entry:\n"
         "brackets and hydrate dots are multiplied out, amino-acid and group symbols\n"
         "(Gly, Ala, ..., Me, Et, Ac, Pr, Bu, Ph) are expanded with one water off per\n"
         "peptide bond, and the counts are weighed in single precision.\n"
         "\n"
         "Options:\n"
         "  --mass    monoisotopic mass instead of the average molecular weight\n"
         "  --tsv     one tab-separated line per expression:\n"
         "              EXPRESSION, SYMBOL-FORM, ELEMENT-FORMULA, CANONICAL-FORMULA, VALUE (%.17g)\n"
         "            or EXPRESSION, error, brackets | symbol SYMBOL | size\n"
         "  --table TABLE\n"
         "            classic (default): the program's own element table, single\n"
         "            precision; current: standard atomic weights and most abundant\n"
         "            isotopes of the Blue Obelisk Data Repository, double precision\n"
         "  --help    show this help\n"
         "\n"
         "Exit status: 0 when every expression was weighed, 2 when any failed,\n"
         "1 on a usage error.\n";
}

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
        const std::optional<MassTable> chosen = i + 1 < args.size() ? ParseMassTable(args[++i]) : std::nullopt;
        if (!chosen) {
          err << "combicalc weigh: --table: classic or current\n\n" << WeighHelp();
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
        err << "combicalc weigh: unknown option " << a << "\n\n" << WeighHelp();
        return kExitUsage;
      }
    } else {
      expressions.push_back(a);
    }
  }
  if (expressions.empty()) {
    err << "combicalc weigh: no expression given\n\n" << WeighHelp();
    return kExitUsage;
  }

  std::vector<std::string> gbk;
  for (std::string_view e : expressions) {
    auto converted = Utf8ToGbk(e);
    if (!converted) {
      err << "combicalc weigh: \"" << e << "\" is not text that GBK can hold\n";
      return kExitUsage;
    }
    gbk.push_back(std::move(*converted));
  }

  const ResultQuantity quantity = mass ? ResultQuantity::Mass : ResultQuantity::Weight;
  int status = kExitOk;
  for (size_t i = 0; i < gbk.size(); ++i) {
    Weighing w = Weigh(gbk[i], quantity);
    if (table == MassTable::Current && w.outcome == Weighing::Outcome::Weighed) {
      // The canonical formula always reads back; were it not to, no value is shown.
      if (const std::optional<double> exact = WeighFormulaExact(w.canonical, quantity)) {
        w.value = *exact;
      } else {
        w.outcome = Weighing::Outcome::Symbol;
        w.badSymbol = w.canonical;
      }
    }
    const std::string_view expression = expressions[i];
    if (w.outcome != Weighing::Outcome::Weighed) status = kExitFailed;
    if (tsv) {
      out << expression << '\t';
      switch (w.outcome) {
        case Weighing::Outcome::Weighed:
          out << GbkToUtf8(w.symbolForm) << '\t' << GbkToUtf8(w.elementFormula) << '\t' << GbkToUtf8(w.canonical)
              << '\t' << Format("%.17g", w.value);
          break;
        case Weighing::Outcome::Brackets: out << "error\tbrackets"; break;
        case Weighing::Outcome::Symbol: out << "error\tsymbol\t" << GbkToUtf8(w.badSymbol); break;
        case Weighing::Outcome::TooLarge: out << "error\tsize"; break;
      }
      out << '\n';
      continue;
    }
    switch (w.outcome) {
      case Weighing::Outcome::Weighed:
        out << expression << "  symbols " << GbkToUtf8(w.symbolForm) << "  formula " << GbkToUtf8(w.canonical)
            << (mass ? "  mass " : "  weight ") << Format("%.4f", w.value) << '\n';
        break;
      case Weighing::Outcome::Brackets:
        out << expression << "  " << GbkToUtf8(runtext::BracketMessage(gbk[i])) << '\n';
        break;
      case Weighing::Outcome::Symbol:
        out << expression << "  " << GbkToUtf8(runtext::BadSymbolMessage(gbk[i], w.badSymbol)) << '\n';
        break;
      case Weighing::Outcome::TooLarge:
        out << expression << "  " << GbkToUtf8(runtext::TooLargeMessage(gbk[i])) << '\n';
        break;
    }
  }
  return status;
}

}  // namespace combicalc
