/*
 * Turns the arguments of a library run into options, computes the library and writes its report,
 * table or picture. ParseRunOptions and ComputeRun also serve other commands, which add options
 * through an ExtraOptionParser. ComputeRun loads the lists into a CCalcModel and runs the
 * combination with CConsoleServices, which passes messages to the error stream; it returns the
 * result or sets the exit status. RunRun then gives its notes, swaps in the current table's values
 * if asked, and writes the picture before the report. Run text is GBK inside and is converted to
 * UTF-8 on its way to the terminal.
 */
#include <ostream>
#include <string>

#include "cli.h"
#include "io/file.h"
#include "io/gbk.h"
#include "model/calcmodel.h"
#include "model/headlessservices.h"
#include "model/listfile.h"
#include "model/texts.h"
#include "ms/librarymasses.h"
#include "run/closedshell.h"
#include "run/combination.h"
#include "run/histogram.h"
#include "run/report.h"
#include "run/tablewriter.h"
#include "runoptions.h"

namespace combicalc {
namespace {

// A message as the terminal shows it, in UTF-8. A message quotes the entry at
// fault as the list file holds it: its control bytes are written as \xNN, so
// that a CR or an escape sequence from the file cannot move the cursor over the
// message, and the middle of a very long message (an entry of megabytes) is
// left out.
void AppendShowingControls(std::string& out, std::string_view s) {
  for (const char ch : s) {
    // Read as unsigned, because with a signed char the bytes of UTF-8 characters would be negative
    // and would be escaped too. They pass as they are. The byte 0x1B becomes \x1b: 0x1B >> 4 is 1,
    // and 0x1B & 15 is 11, the digit b.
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
}

// The text is converted first and escaped last. The sizes below count UTF-8 bytes before escaping,
// so a message full of control bytes comes out longer than they suggest.
std::string ConsoleText(std::string_view gbk) {
  constexpr size_t kHead = 240;
  constexpr size_t kTail = 120;
  const std::string utf8 = GbkToUtf8(gbk);
  std::string out;
  auto append = [&out](std::string_view s) { AppendShowingControls(out, s); };
  // The 64 spare bytes avoid a cut that would save little more than the note about it takes. Up to
  // 424 bytes pass whole; at 425 a cut leaves out at least 65.
  if (utf8.size() <= kHead + kTail + 64) {
    append(utf8);
    return out;
  }
  // Cut between characters: never before a UTF-8 continuation byte.
  size_t head = kHead;
  while (head > 0 && (static_cast<unsigned char>(utf8[head]) & 0xC0) == 0x80) --head;
  // The head moves back and the tail moves forward to a character's first byte, so the part left
  // out can grow by a few bytes but no character is split. The tail starts at 305 or later, so the
  // two cannot cross.
  size_t tail = utf8.size() - kTail;
  while (tail < utf8.size() && (static_cast<unsigned char>(utf8[tail]) & 0xC0) == 0x80) ++tail;
  // For 1000 bytes of plain ASCII head is 240 and tail is 880, and the note tells of 640 bytes
  // left out.
  append(std::string_view(utf8).substr(0, head));
  out += " [... " + std::to_string(tail - head) + " bytes left out ...] ";
  append(std::string_view(utf8).substr(tail));
  return out;
}

// Messages of the run go to the error stream.
class CConsoleServices : public CHeadlessServices {
 public:
  explicit CConsoleServices(std::ostream& err) : m_err(err) {}

  // The icon is dropped, as plain text has no place for it. A message takes one line, because line
  // breaks within it come out escaped.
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

// The position is the index into files, starts and directions of RunOptions. ComputeRun reads the
// same arrays by Index(kind), so this order has to agree with that of ListKind.
const char* const kKindOption[3] = {"template", "block1", "block2"};

// ComputeRun uses the value without testing it. That holds because ParseRunOptions lets no other
// name through and the two default orders are among these five.
std::optional<std::string_view> OrderText(std::string_view name) {
  if (name == "T+B1+B2") return modeltext::kOrderTB1B2;
  if (name == "B1+T+B2") return modeltext::kOrderB1TB2;
  if (name == "B1+B2+T") return modeltext::kOrderB1B2T;
  if (name == "T+B1") return modeltext::kOrderTB1;
  if (name == "B1+T") return modeltext::kOrderB1T;
  return std::nullopt;
}

// The options of the run that take a value.
bool TakesValue(std::string_view option) {
  // Three options belong to each list, such as --block1, --start-block1 and --direction-block1. An
  // option with a value that is added to ParseRunOptions has to be named in this function too, or
  // it is refused as unknown before its branch is reached.
  for (const char* const kind : kKindOption) {
    const std::string name = kind;
    if (option == "--" + name || option == "--start-" + name || option == "--direction-" + name) return true;
  }
  for (const std::string_view each : {"--order", "--decimals", "--table", "--output", "--plot"}) {
    if (option == each) return true;
  }
  return false;
}

// An option none of the run's: named, with the commands that take it when
// another command does.
std::string UnknownOption(std::string_view option) {
  // A name arrives here after the command's extra parser, if there is one, has declined it. So
  // --missing is taken by match, but given to run or isobars it ends here with the hint.
  static constexpr std::pair<std::string_view, std::string_view> kElsewhere[] = {
      {"--peaks", "combicalc match"},
      {"--missing", "combicalc match"},
      {"--ion", "combicalc match and combicalc isobars"},
      {"--ppm", "combicalc match and combicalc isobars"},
      {"--da", "combicalc match and combicalc isobars"},
      {"--tsv", "combicalc weigh"},
  };
  std::string message = "unknown option " + Quoted(option);
  for (const auto& [name, commands] : kElsewhere) {
    if (option == name) message += " (an option of " + std::string(commands) + ")";
  }
  return message;
}

}  // namespace

// Unlike ConsoleText it expects UTF-8 and shortens nothing. It adds no quotation marks; it makes
// control bytes in arguments and file names visible.
std::string Quoted(std::string_view text) {
  std::string out;
  AppendShowingControls(out, text);
  return out;
}

// Returns the first usage error, or an empty string. A repeated option overwrites its earlier
// value. On --help the remaining arguments are not looked at and the lists are not demanded, so
// callers have to test o.help before they use the files.
std::string ParseRunOptions(const std::vector<std::string_view>& args, RunOptions& o, const ExtraOptionParser& extra) {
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
    // Asked after --help, --symbols and --mass but before the run's other options, so that a
    // command can refuse one of those: match and isobars turn away --table and --plot here. The
    // parser may move i on to a value of its own.
    if (extra) {
      if (std::optional<std::string> taken = extra(args, i)) {
        if (!taken->empty()) return *taken;
        continue;
      }
    }
    if (!a.starts_with("--")) return "unexpected argument " + Quoted(a);
    // Tested before the missing value, so that an unknown option at the end of the line is called
    // unknown and not short of a value.
    if (!TakesValue(a)) return UnknownOption(a);
    if (i + 1 >= args.size()) return "option " + Quoted(a) + " needs a value";
    // The next argument is the value whatever it looks like: --output --help names a file and does
    // not ask for help.
    const std::string_view value = args[++i];
    // An empty name would be taken as no file at all: say so rather than
    // silently leave the option out.
    if (value.empty() && (a == "--output" || a == "--template" || a == "--block1" || a == "--block2")) {
      return std::string(a) + ": the file name is empty";
    }
    bool known = false;
    for (int k = 0; k < 3; ++k) {
      const std::string name = kKindOption[k];
      if (a == "--" + name) {
        o.files[k] = value;
        known = true;
      } else if (a == "--start-" + name) {
        // The limit counts bytes after the conversion, not characters: four Chinese characters
        // make 8 bytes.
        auto gbk = Utf8ToGbk(value);
        if (!gbk) return "--start-" + name + ": not text that GBK can hold";
        if (gbk->size() > static_cast<size_t>(kStartNumberMaxChars)) {
          return "--start-" + name + ": at most " + std::to_string(kStartNumberMaxChars) +
                 " bytes in GBK; a Chinese character takes 2";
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
          return "--direction-" + name + ": increase, unchanged or decrease, not " + Quoted(value);
        }
        known = true;
      }
    }
    // TakesValue let the option through, so one that names no list is among the five below, and
    // the chain needs no final else.
    if (known) continue;
    if (a == "--order") {
      // Checked for its spelling alone, as the lists have not been read yet.
      if (!OrderText(value)) return "--order: one of T+B1+B2, B1+T+B2, B1+B2+T, T+B1, B1+T, not " + Quoted(value);
      o.order = value;
    } else if (a == "--decimals") {
      // Exactly one digit is taken: 7 gives '7' - '0' = 7, while 10 and +3 fail on their length.
      if (value.size() != 1 || value[0] < '0' || value[0] > '9') return "--decimals: a number from 0 to 9";
      o.decimals = value[0] - '0';
    } else if (a == "--table") {
      const std::optional<MassTable> table = ParseMassTable(value);
      if (!table) return "--table: classic or current, not " + Quoted(value);
      o.table = *table;
    } else if (a == "--output") {
      o.output = value;
    } else if (a == "--plot") {
      if (!FileNameEndsWith(value, ".png") && !FileNameEndsWith(value, ".svg")) {
        return "--plot: a file name ending in .png or .svg, not " + Quoted(value);
      }
      o.plot = value;
    }
  }
  // Empty names were refused above, so empty here means that the option was not given. Block2 has
  // no such test because it is optional.
  if (o.files[0].empty()) return "--template FILE is required";
  if (o.files[1].empty()) return "--block1 FILE is required";
  return {};
}

// Limits and defaults are written out in the text, so a change of kStartNumberMaxChars or of a
// default in RunOptions has to be made here too.
std::string_view RunHelp() {
  return "Usage: combicalc run --template FILE --block1 FILE [--block2 FILE] [OPTION]...\n"
         "\n"
         "Computes a whole library from list files, with the same checks, notes,\n"
         "numbering and rows as the desktop program's \"确定\".\n"
         "\n"
         "List files hold one molecular expression per line: GBK text, or UTF-8 or\n"
         "UTF-16 with a byte-order mark, or UTF-8 without one; LF, CR LF or CR line\n"
         "ends; a byte 0x1A ends the file. Blanks and control characters around an\n"
         "entry are dropped and empty lines skipped. A file may be a pipe (/dev/stdin).\n"
         "\n"
         "Options:\n"
         "  --template FILE, --block1 FILE, --block2 FILE\n"
         "                         the three lists (building block two may be left out)\n"
         "  --order ORDER          T+B1+B2, B1+T+B2 or B1+B2+T with building block two,\n"
         "                         T+B1 or B1+T without it (default: T+B1+B2 when building\n"
         "                         block two has entries, otherwise T+B1)\n"
         "  --start-template S, --start-block1 S, --start-block2 S\n"
         "                         start numbers (at most 7 bytes in GBK; a Chinese\n"
         "                         character takes 2): an integer counts,\n"
         "                         a code such as A1 or Ab steps; empty: no numbers\n"
         "  --direction-template D, --direction-block1 D, --direction-block2 D\n"
         "                         increase, unchanged (default) or decrease\n"
         "  --symbols              show amino-acid and group symbols in the report\n"
         "  --mass                 monoisotopic mass instead of molecular weight; with\n"
         "                         the classic table the most abundant isotope's mass\n"
         "                         for H, B, C, N, O, F, Na, Si, P, S, Cl, K, V, Br, Y, I\n"
         "                         and W, the atomic weight itself for the others (Fe\n"
         "                         55.847): --table current for exact masses\n"
         "  --decimals N           decimals of the values, 0 to 9 (default 4)\n"
         "  --table TABLE          classic (default): the program's own element table,\n"
         "                         weighed in single precision; current: standard atomic\n"
         "                         weights and most abundant isotopes of the Blue Obelisk\n"
         "                         Data Repository, in double precision\n"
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

// Without a result status holds the exit status; on success it is left as it was, so callers start
// it at kExitOk. The choice in o.table is not applied here: RunRun does that on the finished
// result.
std::optional<CCombinationResult> ComputeRun(const RunOptions& o, std::string_view command, std::ostream& err,
                                             int& status, const std::vector<std::string>& otherInputs) {
  // Writing would replace the input: refused before anything is written.
  std::vector<std::string> inputs(std::begin(o.files), std::end(o.files));
  // otherInputs are files that the command reads by itself, such as the peak list of match. They
  // get the same protection as the three lists, against both the report and the picture.
  inputs.insert(inputs.end(), otherInputs.begin(), otherInputs.end());
  for (const std::string* output : {&o.output, &o.plot}) {
    for (const std::string& input : inputs) {
      if (output->empty() || input.empty() || !IsSameRegularFile(*output, input)) continue;
      err << "combicalc " << command << ": the output would replace the input list " << Quoted(input) << '\n';
      status = kExitUsage;
      return std::nullopt;
    }
  }
  CCalcModel model;
  for (ListKind kind : kAllKinds) {
    CEntryList& list = model.List(kind);
    // Numbering applies to a list without a file too, as in the dialog: its
    // checks then stop the run.
    list.startNumber = o.starts[Index(kind)];
    list.direction = o.directions[Index(kind)];
    const std::string& path = o.files[Index(kind)];
    if (path.empty()) continue;
    // Pipes and /dev/stdin are read as well: <(...) in the shell is a real use.
    // The run's first check refuses a list of more than kMaxEntriesPerList
    // entries, whatever their number and text: one more is kept to be refused,
    // so that a file of millions of lines costs no memory per line.
    std::vector<std::string> entries;
    CFileFault fault;
    if (!ReadListFile(path, entries, fault, ReadSource::Any, kMaxEntriesPerList + 1)) {
      err << "combicalc " << command << ": cannot read " << Quoted(path) << ": " << fault.Reason() << '\n';
      status = kExitUsage;
      return std::nullopt;
    }
    for (std::string& entry : entries) list.Append(std::move(entry));
  }
  // The default goes by the entries read and not by whether --block2 was given: a file without
  // entries counts as no block two and gives T+B1.
  const std::string orderName =
      !o.order.empty() ? o.order : (model.List(ListKind::Block2).Count() > 0 ? "T+B1+B2" : "T+B1");
  model.combinationOrder = TextGbk(*OrderText(orderName));
  model.symbolDisplay = o.symbols ? SymbolDisplay::Symbol : SymbolDisplay::NonSymbol;
  model.resultQuantity = o.mass ? ResultQuantity::Mass : ResultQuantity::Weight;
  model.decimalPlaces = o.decimals;

  CConsoleServices services(err);
  std::optional<CCombinationResult> result = RunCombination(model, services);
  // A run that stops gives status 2, which keeps it apart from the status 1 of an unreadable list
  // above.
  if (!result) status = kExitFailed;
  return result;
}

int RunRun(const std::vector<std::string_view>& args, std::ostream& out, std::ostream& err, const CliHooks& hooks) {
  RunOptions o;
  std::string error = ParseRunOptions(args, o);
  // Asked before the run, so that the refusal does not come after a long computation. The call of
  // hooks.plot further down relies on this test for a renderer that is not null.
  if (error.empty() && !o.plot.empty() && hooks.plot == nullptr) {
    error = "--plot needs the desktop build of combicalc; this one was built without it";
  }
  // Help comes before the error on purpose of order: with --plot x.png --help and no renderer the
  // line above has set an error, yet the help is printed with status 0.
  if (o.help) {
    out << RunHelp();
    return kExitOk;
  }
  if (!error.empty()) {
    err << "combicalc run: " << error << "\nTry 'combicalc run --help'.\n";
    return kExitUsage;
  }

  int status = kExitOk;
  std::optional<CCombinationResult> result = ComputeRun(o, "run", err, status);
  if (!result) return status;
  {
    // These notes belong to this command. They stand outside ComputeRun, so match and isobars,
    // which call it directly, do not print them. The services object inside ComputeRun is gone by
    // now, so a new one is made.
    CConsoleServices services(err);
    TellRepeatedNumbers(*result, services);
    TellUnsoundProducts(*result, services);
  }
  // Declared outside the if because the row function set below refers to the object inside it, and
  // the picture, the table and the report come later. With the classic table it stays empty and
  // the result keeps its own values.
  std::optional<CLibraryMasses> current;
  if (o.table == MassTable::Current) {
    const ResultQuantity quantity = result->Quantity();
    const CLibraryMasses& masses = current.emplace(*result);
    result->SetRowValues([&masses, quantity](int32_t row) { return masses.ReportValue(row, quantity); });
  }

  // Drawn after the row values were replaced, so the histogram shows the same values as the
  // report. If the picture fails, the function returns and no report is written.
  if (!o.plot.empty()) {
    std::string reason;
    if (!hooks.plot(MakeHistogram(*result), o.plot, reason)) {
      err << "combicalc run: cannot write " << Quoted(o.plot) << ": " << reason << '\n';
      return kExitUsage;
    }
  }
  // A spreadsheet name is finished within this block, so the code below deals with a plain or HTML
  // report or with standard output.
  if (const std::optional<TableFormat> table = TableFormatOfName(o.output)) {
    CFileFault fault;
    if (!WriteTableFile(*result, *table, o.output, fault)) {
      err << "combicalc run: cannot write " << Quoted(o.output) << ": " << fault.Reason() << '\n';
      return kExitUsage;
    }
    return kExitOk;
  }
  if (o.output.empty()) {
    CUtf8StreamSink sink(out);
    // The first sink receives the plain report and the second the HTML report; the one not wanted
    // is null.
    WriteReport(*result, &sink, nullptr);
    // The flush has to come before the stream is tested, or an error on the last buffered bytes
    // would be missed.
    out.flush();
    return out ? kExitOk : kExitUsage;
  }
  CSafeFileWriter writer;
  if (!writer.Open(o.output)) {
    err << "combicalc run: cannot write " << Quoted(o.output) << ": " << writer.Reason() << '\n';
    return kExitUsage;
  }
  // The file gets the bytes as WriteReport makes them, in GBK, without the conversion that
  // standard output needs.
  CFileReportSink sink(writer);
  if (IsHtmlReportName(o.output)) {
    WriteReport(*result, nullptr, &sink);
  } else {
    WriteReport(*result, &sink, nullptr);
  }
  // The commit is reached when the sink had no failed write, so an incomplete report is not
  // committed over an older file.
  if (!sink.Ok() || !writer.Commit()) {
    err << "combicalc run: cannot write " << Quoted(o.output) << ": " << writer.Reason() << '\n';
    return kExitUsage;
  }
  return kExitOk;
}

}  // namespace combicalc
