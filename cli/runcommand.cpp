#include <ostream>
#include <string>

#include "io/gbk.h"
#include "cli.h"
#include "model/calcmodel.h"
#include "model/headlessservices.h"
#include "io/file.h"
#include "model/listfile.h"
#include "model/texts.h"
#include "run/combination.h"
#include "run/histogram.h"
#include "run/report.h"
#include "run/tablewriter.h"

namespace combicalc {
namespace {

// A message as the terminal shows it, in UTF-8. A message quotes the entry at
// fault as the list file holds it: its control bytes are written as \xNN, so
// that a CR or an escape sequence from the file cannot move the cursor over the
// message, and the middle of a very long message (an entry of megabytes) is
// left out.
std::string ConsoleText(std::string_view gbk) {
  constexpr size_t kHead = 240;
  constexpr size_t kTail = 120;
  const std::string utf8 = GbkToUtf8(gbk);
  std::string out;
  auto append = [&out](std::string_view s) {
    for (const char ch : s) {
      const auto c = static_cast<unsigned char>(ch);
      if (c >= 0x20 && c != 0x7F) {
        out += ch;
        continue;
      }
      constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  };
  if (utf8.size() <= kHead + kTail + 64) {
    append(utf8);
    return out;
  }
  // Cut between characters: never before a UTF-8 continuation byte.
  size_t head = kHead;
  while (head > 0 && (static_cast<unsigned char>(utf8[head]) & 0xC0) == 0x80) --head;
  size_t tail = utf8.size() - kTail;
  while (tail < utf8.size() && (static_cast<unsigned char>(utf8[tail]) & 0xC0) == 0x80) ++tail;
  append(std::string_view(utf8).substr(0, head));
  out += " [... " + std::to_string(tail - head) + " bytes left out ...] ";
  append(std::string_view(utf8).substr(tail));
  return out;
}

// Messages of the run go to the error stream.
class CConsoleServices : public CHeadlessServices {
 public:
  explicit CConsoleServices(std::ostream& err) : m_err(err) {}

  void Message(std::string_view text, std::string_view caption, MessageIcon) override {
    m_err << ConsoleText(caption) << ": " << ConsoleText(text) << '\n';
  }

 private:
  std::ostream& m_err;
};

// The plain report on a terminal, converted to UTF-8 piece by piece (each piece
// ends at a line, so no character is cut).
class CUtf8StreamSink : public IReportSink {
 public:
  explicit CUtf8StreamSink(std::ostream& out) : m_out(out) {}
  void Write(std::string_view bytes) override { m_out << GbkToUtf8(bytes); }

 private:
  std::ostream& m_out;
};


struct Options {
  std::string files[3];
  std::string order;
  std::string starts[3];
  NumberingDirection directions[3] = {NumberingDirection::Unchanged, NumberingDirection::Unchanged,
                                      NumberingDirection::Unchanged};
  bool symbols = false;
  bool mass = false;
  int decimals = 4;
  std::string output;
  std::string plot;
  bool help = false;
};

PlotRenderer g_plotRenderer = nullptr;

const char* const kKindOption[3] = {"template", "block1", "block2"};

std::optional<std::string_view> OrderText(std::string_view name) {
  if (name == "T+B1+B2") return modeltext::kOrderTB1B2;
  if (name == "B1+T+B2") return modeltext::kOrderB1TB2;
  if (name == "B1+B2+T") return modeltext::kOrderB1B2T;
  if (name == "T+B1") return modeltext::kOrderTB1;
  if (name == "B1+T") return modeltext::kOrderB1T;
  return std::nullopt;
}

// Parses the options; returns an error text, empty on success.
std::string Parse(const std::vector<std::string_view>& args, Options& o) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    if (a == "--help") {
      o.help = true;
      return {};
    }
    if (a == "--symbols") {
      o.symbols = true;
      continue;
    }
    if (a == "--mass") {
      o.mass = true;
      continue;
    }
    if (!a.starts_with("--")) return "unexpected argument " + std::string(a);
    if (i + 1 >= args.size()) return "option " + std::string(a) + " needs a value";
    const std::string_view value = args[++i];
    bool known = false;
    for (int k = 0; k < 3; ++k) {
      const std::string name = kKindOption[k];
      if (a == "--" + name) {
        o.files[k] = value;
        known = true;
      } else if (a == "--start-" + name) {
        auto gbk = Utf8ToGbk(value);
        if (!gbk) return "--start-" + name + ": not text that GBK can hold";
        if (gbk->size() > static_cast<size_t>(kStartNumberMaxChars)) {
          return "--start-" + name + ": at most " + std::to_string(kStartNumberMaxChars) + " characters";
        }
        o.starts[k] = *gbk;
        known = true;
      } else if (a == "--direction-" + name) {
        if (value == "increase") {
          o.directions[k] = NumberingDirection::Increase;
        } else if (value == "unchanged") {
          o.directions[k] = NumberingDirection::Unchanged;
        } else if (value == "decrease") {
          o.directions[k] = NumberingDirection::Decrease;
        } else {
          return "--direction-" + name + ": increase, unchanged or decrease, not " + std::string(value);
        }
        known = true;
      }
    }
    if (known) continue;
    if (a == "--order") {
      if (!OrderText(value)) return "--order: one of T+B1+B2, B1+T+B2, B1+B2+T, T+B1, B1+T, not " + std::string(value);
      o.order = value;
    } else if (a == "--decimals") {
      if (value.size() != 1 || value[0] < '0' || value[0] > '9') return "--decimals: a number from 0 to 9";
      o.decimals = value[0] - '0';
    } else if (a == "--output") {
      o.output = value;
    } else if (a == "--plot") {
      if (!value.ends_with(".png") && !value.ends_with(".svg") && !value.ends_with(".PNG") &&
          !value.ends_with(".SVG")) {
        return "--plot: a file name ending in .png or .svg, not " + std::string(value);
      }
      if (g_plotRenderer == nullptr) {
        return "--plot needs the desktop build of combicalc; this one was built without it";
      }
      o.plot = value;
    } else {
      return "unknown option " + std::string(a);
    }
  }
  if (o.files[0].empty()) return "--template FILE is required";
  if (o.files[1].empty()) return "--block1 FILE is required";
  return {};
}

}  // namespace

void SetPlotRenderer(PlotRenderer renderer) { g_plotRenderer = renderer; }

std::string_view RunHelp() {
  return "Usage: combicalc run --template FILE --block1 FILE [--block2 FILE] [OPTION]...\n"
         "\n"
         "Computes a whole library from list files, with the same checks, notes,\n"
         "numbering and rows as the desktop program's \"确定\".\n"
         "\n"
         "List files hold one molecular expression per line (GBK text, LF or CR LF line\n"
         "ends, a byte 0x1A ends the file); empty lines are skipped.\n"
         "\n"
         "Options:\n"
         "  --template FILE, --block1 FILE, --block2 FILE\n"
         "                         the three lists (building block two may be left out)\n"
         "  --order ORDER          T+B1+B2, B1+T+B2 or B1+B2+T with building block two,\n"
         "                         T+B1 or B1+T without it (default: T+B1+B2 when building\n"
         "                         block two has entries, otherwise T+B1)\n"
         "  --start-template S, --start-block1 S, --start-block2 S\n"
         "                         start numbers (at most 7 characters): an integer counts,\n"
         "                         a code such as A1 or Ab steps; empty: no numbers\n"
         "  --direction-template D, --direction-block1 D, --direction-block2 D\n"
         "                         increase, unchanged (default) or decrease\n"
         "  --symbols              show amino-acid and group symbols in the report\n"
         "  --mass                 monoisotopic mass instead of molecular weight\n"
         "  --decimals N           decimals of the values, 0 to 9 (default 4)\n"
         "  --output FILE          write the report to FILE in GBK: the HTML report when\n"
         "                         the name ends in html or htm (any case), otherwise the\n"
         "                         plain report; without it the plain report goes to\n"
         "                         standard output in UTF-8\n"
         "  --output FILE.csv, FILE.tsv, FILE.xlsx\n"
         "                         write the products as a table for spreadsheets instead\n"
         "                         (UTF-8): row, numbers, parts, formula, the value in\n"
         "                         full and rounded, and a remark for a product that\n"
         "                         cannot be weighed\n"
         "  --plot FILE.png, FILE.svg\n"
         "                         also draw the histogram of the values into FILE (needs\n"
         "                         the desktop build)\n"
         "  --help                 show this help\n"
         "\n"
         "Notes are written to standard error and the run goes on.\n"
         "Exit status: 0 on success, 2 when the run stops (its message goes to standard\n"
         "error), 1 on a usage error or a file that cannot be read or written.\n";
}

int RunRun(const std::vector<std::string_view>& args, std::ostream& out, std::ostream& err) {
  Options o;
  const std::string error = Parse(args, o);
  if (o.help) {
    out << RunHelp();
    return kExitOk;
  }
  if (!error.empty()) {
    err << "combicalc run: " << error << "\n\n" << RunHelp();
    return kExitUsage;
  }

  CCalcModel model;
  for (ListKind kind : kAllKinds) {
    const std::string& path = o.files[Index(kind)];
    if (path.empty()) continue;
    std::string bytes, reason;
    if (!ReadFileBytes(path, bytes, reason)) {
      err << "combicalc run: cannot read " << path << ": " << reason << '\n';
      return kExitUsage;
    }
    CEntryList& list = model.List(kind);
    for (std::string& line : SplitListLines(bytes)) {
      if (!line.empty()) list.Append(std::move(line));
    }
    list.startNumber = o.starts[Index(kind)];
    list.direction = o.directions[Index(kind)];
  }
  const std::string orderName =
      !o.order.empty() ? o.order : (model.List(ListKind::Block2).Count() > 0 ? "T+B1+B2" : "T+B1");
  model.combinationOrder = TextGbk(*OrderText(orderName));
  model.symbolDisplay = o.symbols ? SymbolDisplay::Symbol : SymbolDisplay::NonSymbol;
  model.resultQuantity = o.mass ? ResultQuantity::Mass : ResultQuantity::Weight;
  model.decimalPlaces = o.decimals;

  CConsoleServices services(err);
  const std::optional<CCombinationResult> result = RunCombination(model, services);
  if (!result) return kExitFailed;

  if (!o.plot.empty()) {
    std::string reason;
    if (!g_plotRenderer(MakeHistogram(*result), o.plot, reason)) {
      err << "combicalc run: cannot write " << o.plot << ": " << reason << '\n';
      return kExitUsage;
    }
  }
  if (const std::optional<TableFormat> table = TableFormatOfName(o.output)) {
    std::string reason;
    if (!WriteTableFile(*result, *table, o.output, reason)) {
      err << "combicalc run: cannot write " << o.output << ": " << reason << '\n';
      return kExitUsage;
    }
    return kExitOk;
  }
  if (o.output.empty()) {
    CUtf8StreamSink sink(out);
    WriteReport(*result, &sink, nullptr);
    out.flush();
    return out ? kExitOk : kExitUsage;
  }
  CSafeFileWriter writer;
  if (!writer.Open(o.output)) {
    err << "combicalc run: cannot write " << o.output << ": " << writer.Reason() << '\n';
    return kExitUsage;
  }
  CFileReportSink sink(writer);
  if (IsHtmlReportName(o.output)) {
    WriteReport(*result, nullptr, &sink);
  } else {
    WriteReport(*result, &sink, nullptr);
  }
  if (!sink.Ok() || !writer.Commit()) {
    err << "combicalc run: cannot write " << o.output << ": " << writer.Reason() << '\n';
    return kExitUsage;
  }
  return kExitOk;
}

}  // namespace combicalc
