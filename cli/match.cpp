/*
 * Finds the products of a computed library that fit the peaks of a mass spectrum, or the products
 * that one ion at a given tolerance cannot tell apart. Both commands hand ParseRunOptions a parser
 * for their extra options, check the table's name, compute the library with ComputeRun and build a
 * mass index over the result. The index feeds the matching or the isobar search, and WriteTable
 * sends the outcome to standard output or to a file. Errors and summaries go to the error stream,
 * so that they do not mix with a table on standard output.
 */
#include <algorithm>
#include <charconv>
#include <memory>
#include <ostream>
#include <string>

#include "cli.h"
#include "io/file.h"
#include "ms/massindex.h"
#include "ms/matchtable.h"
#include "ms/texts.h"
#include "runoptions.h"

namespace combicalc {
namespace {

// What the extra options gathered, with the defaults that hold when an option is absent.
// MsOptionParser fills it while ParseRunOptions walks the arguments; for isobars the fields of the
// match-only options keep their defaults.
struct MsOptions {
  std::string peaks;
  // The selection and the decimal mark come from the options. The merge tolerance is copied in by
  // RunMatch once parsing is over, because --ppm or --da may stand anywhere among the arguments.
  CPeakOptions peakOptions;
  // Empty means that no --ion was given; the commands then take DefaultIons. The pointers come
  // from FindIon and are not deleted here.
  std::vector<const CIon*> ions;
  CTolerance tolerance;
  // Set by the first --ppm or --da so that a second one is refused. The tolerance itself could not
  // tell a given value from an equal default.
  bool toleranceGiven = false;
  bool missing = false;
  bool byProduct = false;
  // Unset means no filter. That differs from a given 0, since RunMatch refuses any given limit
  // when no peak has an intensity.
  std::optional<double> minIntensity;
  bool deletions = false;
  // No two entries share both name and sign; the --shift branch of the parser keeps it so.
  std::vector<CShift> shifts;
};

// The options match and isobars add to the run's. isobars takes one ion and
// no peaks.
ExtraOptionParser MsOptionParser(MsOptions& m, bool forMatch) {
  // The result has three meanings for ParseRunOptions: nullopt leaves the argument to the run's
  // own options, an empty string says it was taken, and other text is the usage error. An option
  // with a value moves i on to that value, and the caller's loop then steps past it. The lambda
  // holds m by reference, so m must live as long as the parser.
  return [&m, forMatch](const std::vector<std::string_view>& args, size_t& i) -> std::optional<std::string> {
    const std::string_view a = args[i];
    // For isobars the match-only branches are passed over and the nullopt further down lets
    // ParseRunOptions refuse the option: --missing then ends as an unknown option with a hint at
    // combicalc match.
    if (forMatch && a == "--missing") {
      m.missing = true;
      return std::string();
    }
    if (forMatch && a == "--by-product") {
      m.byProduct = true;
      return std::string();
    }
    if (forMatch && a == "--min-intensity") {
      if (i + 1 >= args.size()) return "option " + std::string(a) + " needs a value";
      const std::string_view value = args[++i];
      double x = 0;
      // Zero is accepted as a limit here, unlike for --ppm and --da below, where a tolerance of
      // zero is refused.
      if (!ReadPeakValue(value, x) || x < 0)
        return "--min-intensity: a number, zero or above, not " + std::string(value);
      m.minIntensity = x;
      return std::string();
    }
    if (forMatch && (a == "--side" || a == "--shift")) {
      if (i + 1 >= args.size()) return "option " + std::string(a) + " needs a value";
      const std::string_view value = args[++i];
      if (a == "--side") {
        if (value != "deletions") return "--side: deletions is the only kind of side product, not " + Quoted(value);
        m.deletions = true;
        return std::string();
      }
      CShiftError why;
      std::optional<CShift> shift = ReadShift(value, &why);
      if (!shift) return "--shift: " + Quoted(mstext::ShiftErrorText(value, why));
      // Name and sign together identify a shift, because the table shows it as +NAME or -NAME.
      // X=CH2 given twice is kept once, X=CH2 and X=-CH2 are two shifts, and X=CH2 followed by
      // X=C2H4 is an error, as both would read +X.
      const auto same = std::find_if(m.shifts.begin(), m.shifts.end(),
                                     [&](const CShift& s) { return s.name == shift->name && s.sign == shift->sign; });
      if (same == m.shifts.end()) {
        m.shifts.push_back(std::move(*shift));
      } else if (same->counts != shift->counts) {
        return "--shift: " + Quoted(std::string(shift->sign < 0 ? "-" : "+") + shift->name) +
               " given twice with different formulas";
      }
      return std::string();
    }
    if (forMatch && a == "--decimal-comma") {
      m.peakOptions.decimalComma = true;
      return std::string();
    }
    if (forMatch && (a == "--scan" || a == "--rt")) {
      if (i + 1 >= args.size()) return "option " + std::string(a) + " needs a value";
      const std::string_view value = args[++i];
      if (a == "--rt") {
        // A repeated --rt replaces the window, while repeated --scan values add up in the list.
        CRtWindow window;
        if (!ReadRtWindow(value, window)) return "--rt: FROM-TO in minutes (5-6.5), not " + Quoted(value);
        m.peakOptions.rt = window;
      } else {
        int64_t scan = 0;
        // The whole value has to be digits: for 12a the conversion succeeds but stops before the
        // a, which the test of r.ptr catches. A number too large for int64_t sets r.ec, and -1 is
        // read but fails the test for negatives.
        const auto r = std::from_chars(value.data(), value.data() + value.size(), scan);
        if (r.ec != std::errc() || r.ptr != value.data() + value.size() || scan < 0)
          return "--scan: a scan number, not " + Quoted(value);
        m.peakOptions.scans.push_back(scan);
      }
      // Tested after either option, so their order does not matter: --scan 3 --rt 5-6 fails at
      // --rt, and the reverse fails at --scan.
      if (m.peakOptions.rt && !m.peakOptions.scans.empty()) return std::string("--scan and --rt: one selection only");
      return std::string();
    }
    // The picture of a run is the histogram of its values, which says nothing of a spectrum.
    if (a == "--plot") {
      return "--plot: combicalc " + std::string(forMatch ? "match" : "isobars") +
             " draws no picture; its table goes to --output (the library's histogram: combicalc run --plot)";
    }
    // Matching weighs with the current table's isotope masses, whatever a run report would use.
    if (a == "--table") return std::string("--table: the products are always weighed with the current table here");
    // An argument that is not among these goes back before i is moved, so that ParseRunOptions
    // still finds it in place.
    const bool takesValue = a == "--ion" || a == "--ppm" || a == "--da" || (forMatch && a == "--peaks");
    if (!takesValue) return std::nullopt;
    if (i + 1 >= args.size()) return "option " + std::string(a) + " needs a value";
    const std::string_view value = args[++i];
    if (a == "--peaks") {
      m.peaks = value;
    } else if (a == "--ion") {
      const CIon* ion = FindIon(value);
      if (!ion) {
        // FindIon gives no reason for a failure, so the text is read a second time just for the
        // explanation, and the outcome of ReadIon is dropped.
        CIonError why;
        (void)ReadIon(value, &why);
        return "--ion: " + Quoted(mstext::IonErrorText(value, why));
      }
      // This stands before the search for duplicates, so isobars refuses even the same ion given
      // twice. RunIsobars looks at the first entry alone.
      if (!forMatch && !m.ions.empty()) return "--ion: one ion only";
      // An ion whose pointer is already in the list is not added again, so that it is not looked
      // for twice.
      if (std::find(m.ions.begin(), m.ions.end(), ion) == m.ions.end()) m.ions.push_back(ion);
      // Checked after each ion, so the message comes at the first one that breaks the single
      // polarity: [M+H]+ followed by [M-H]- stops at the second.
      if (const auto mixed = MixedPolarity(m.ions)) {
        return "--ion: " + mstext::MixedPolarityText(*mixed->first, *mixed->second);
      }
    } else {
      // What is left here is --ppm or --da. A second tolerance is refused even when it repeats the
      // first.
      if (m.toleranceGiven) return "--ppm and --da: one tolerance only";
      double x = 0;
      if (!ReadPeakValue(value, x) || x <= 0) return std::string(a) + ": a number above zero, not " + Quoted(value);
      // The flag carries the unit: --ppm 5 gives {5, true} and --da 0.01 gives {0.01, false}.
      m.tolerance = CTolerance{x, a == "--ppm"};
      m.toleranceGiven = true;
    }
    return std::string();
  };
}

// Text to standard output as it is (UTF-8).
class CStreamSink : public IReportSink {
 public:
  explicit CStreamSink(std::ostream& out) : m_out(out) {}
  // A failed write is not reported here; it stays in the stream's own state, which WriteTable
  // reads after flushing.
  void Write(std::string_view bytes) override { m_out << bytes; }

 private:
  std::ostream& m_out;
};

// A table file's name: one of the endings MatchTableFormatOfName takes, or
// nothing (standard output). Returns the usage error, empty when none.
std::string CheckTableName(const std::string& path) {
  // Both commands call this before computing, so a wrong ending is refused without the cost of a
  // run.
  if (path.empty() || MatchTableFormatOfName(path)) return {};
  return "--output: a table file ending in " + std::string(MatchTableEndings()) + ", not " + path;
}

// Writes a table to standard output (tab-separated) or to the file in the
// format its name asks for; returns the exit status.
int WriteTable(const std::string& path, std::string_view command, std::ostream& out, std::ostream& err,
               const std::function<bool(MatchTableFormat, IReportSink&)>& write) {
  // The callback receives the format and the sink and does the writing, so one function serves the
  // match, coverage and isobar tables. The file name alone decides between the two ways out.
  if (path.empty()) {
    CStreamSink sink(out);
    write(MatchTableFormat::Tsv, sink);
    // Flushing first brings out a write error that the buffer could still hide, such as a full
    // disk. The stream's state then decides the status.
    out.flush();
    return out ? kExitOk : kExitUsage;
  }
  // Opened before the table is made, so that a path that cannot be written is reported first. The
  // new content takes effect with Commit at the end.
  CSafeFileWriter writer;
  if (!writer.Open(path)) {
    err << "combicalc " << command << ": cannot write " << Quoted(path) << ": " << writer.Reason() << '\n';
    return kExitUsage;
  }
  CFileReportSink sink(writer);
  const bool made = write(TableFormatFor(path), sink);
  if (!made) {
    // The workbook could not be made: the writer, not committed, leaves the old file whole.
    err << "combicalc " << command << ": cannot write " << path
        << ": the workbook could not be made (out of memory, or 4 GiB or more)\n";
    return kExitUsage;
  }
  // The sink is asked first, so a table with a failed write is not committed. The reason comes
  // from the writer in both cases, because the sink writes through it.
  if (!sink.Ok() || !writer.Commit()) {
    err << "combicalc " << command << ": cannot write " << Quoted(path) << ": " << writer.Reason() << '\n';
    return kExitUsage;
  }
  return kExitOk;
}

}  // namespace

// The text repeats defaults that the code holds elsewhere, such as the tolerance in CTolerance and
// the ions in DefaultIons. A change there, or of an option in MsOptionParser, has to be made here
// as well.
std::string_view MatchHelp() {
  return "Usage: combicalc match --peaks FILE [--decimal-comma] [--scan N]... [--rt FROM-TO]\n"
         "                      [--ion ION]... [--ppm X | --da X] [--missing] [--by-product]\n"
         "                      [--min-intensity X] [--side deletions] [--shift SHIFT]...\n"
         "                      --template FILE --block1 FILE [--block2 FILE] [RUN-OPTION]...\n"
         "\n"
         "Computes the library as \"combicalc run\" does and finds the products of every\n"
         "peak of a mass spectrum: each product whose ion lies within the tolerance of\n"
         "the peak's m/z, by the monoisotopic masses of the current element table.\n"
         "\n"
         "Options:\n"
         "  --peaks FILE   the peaks, told apart by the file's content:\n"
         "                 a list: one m/z per line, optionally followed by an\n"
         "                 intensity (blank, tab, comma or semicolon between); lines\n"
         "                 starting with # and one header line are skipped;\n"
         "                 a table whose header names its columns: m/z, mz or row m/z;\n"
         "                 intensity or area; rt, retention time or row retention time\n"
         "                 (minutes, or seconds with the unit (s)), in any case;\n"
         "                 MGF: the precursor (PEPMASS) of each BEGIN IONS block;\n"
         "                 mzML or mzXML: the centroids of the MS1 scans, merged within\n"
         "                 the tolerance (profile spectra must be centroided first).\n"
         "                 Text may be GBK, UTF-8 or UTF-16 as the list files\n"
         "  --decimal-comma  the list writes a comma as the decimal mark (160,10834);\n"
         "                 m/z and intensity are then separated by a blank, tab or\n"
         "                 semicolon. Without it, a list whose m/z are all whole\n"
         "                 numbers followed by a comma is refused\n"
         "  --scan N       mzML, mzXML: only MS1 scan N (repeatable)\n"
         "  --rt FROM-TO   only the scans, rows or MGF blocks whose retention time lies\n"
         "                 from FROM to TO minutes\n"
         "  --ion ION      an ion to look for, repeatable, all of one polarity\n"
         "                 (default: [M+H]+ and [M+Na]+), written [kM+X-Y]z+ or\n"
         "                 [kM+X-Y]z-: k molecules M (1 when left out), parts added (+)\n"
         "                 or taken off (-), each an optional count and an element\n"
         "                 formula or an abbreviation, then the charge: [2M+H]+,\n"
         "                 [M+H+Na]2+, [M+2Na-H]+, [M+ACN+H]+, [M-2H]2-, [M+CH3COO]-.\n"
         "                 Abbreviations: ACN (C2H3N), FA (CH2O2), MeOH (CH4O),\n"
         "                 HCOO (CHO2), TFA (C2HF3O2), DMSO (C2H6OS).\n"
         "                 Without the brackets (M+H, 2M+Na, M+FA-H) the charge is\n"
         "                 what H, Li, Na, K, Rb, Cs, Ag, NH4 (+1 each) and F, Cl, Br,\n"
         "                 I, HCOO, CH3COO (-1 each) add up to; M alone is [M]+.\n"
         "                 m/z = (k*M + X - Y - z*e)/|z| with the current table's\n"
         "                 monoisotopic masses (e the electron's mass). Named ions:\n"
         "                 [M]+, [M+H]+, [M+Na]+, [M+K]+, [M+NH4]+, [M+2H]2+, [M+3H]3+,\n"
         "                 [M-H]-, [M+Cl]-, [M+HCOO]-, [M-H2O+H]+\n"
         "  --ppm X        tolerance in parts per million of the ion's m/z (default 5)\n"
         "  --da X         tolerance in u instead\n"
         "  --missing      list the products that no peak matched as well, and those the\n"
         "                 run cannot make (status cannot-make)\n"
         "  --min-intensity X  leave out the peaks weaker than X (peaks without an\n"
         "                 intensity stay)\n"
         "  --by-product   one row per product instead (coverage): status seen-unique\n"
         "                 (a peak matched it and no other formula), seen-shared (other\n"
         "                 formulas fit its peaks too), not-seen or cannot-make; the ions\n"
         "                 seen, the best |error| in ppm, the summed intensity of its\n"
         "                 peaks, the other products of its formula and the other\n"
         "                 formulas within the tolerance as the first ion\n"
         "  --side deletions  look for each product with one part missing as well:\n"
         "                 the other parts joined (one water fewer), numbered from\n"
         "                 their numbers as the run numbers products; every product\n"
         "                 holding those parts is its parent\n"
         "  --shift SHIFT  look for each product plus or minus a formula as well\n"
         "                 (repeatable): NAME=FORMULA adds it, NAME=-FORMULA or\n"
         "                 -FORMULA takes it off; by name alone: Boc (C5H8O2), Fmoc\n"
         "                 (C15H10O2), tBu (C4H8), Trt (C19H14), Ox (O), and -H2O\n"
         "  --output FILE  write the table to FILE in the format its name asks for:\n"
         "                 .csv comma-separated, .tsv or .txt tab-separated, .xlsx a\n"
         "                 workbook, .html or .htm a web page; without it the table\n"
         "                 goes to standard output, tab-separated. (match and isobars\n"
         "                 draw no picture: --plot is refused)\n"
         "  RUN-OPTIONS    the lists, numbering, order and --symbols of combicalc run\n"
         "                 (combicalc run --help)\n"
         "\n"
         "Peaks are taken by falling intensity (by m/z when the list has none). A peak\n"
         "at the M+1, M+2 or M+3 of a product already matched (the isotope pattern of\n"
         "combicalc pattern, within the tolerance) is labelled isotope with that\n"
         "product and is not matched to others, unless it is more than twice as\n"
         "intense as the pattern says.\n"
         "\n"
         "The table is UTF-8 with a header line; its columns: status (match, isotope,\n"
         "unmatched, missing, cannot-make), peak_mz, intensity, ion, ion_mz (of M+k for\n"
         "an isotope), error_ppm, error_mda, candidates (of the peak), rank (by |error|,\n"
         "then isotope score), isotope (M, or M+k), isotope_score, charge (read from the\n"
         "spacing of the peaks above), row, product, formula (Hill order),\n"
         "monoisotopic_mass, and the parts' texts. The isotope score is\n"
         "1 - sum|o-p| / sum max(o,p) over M+1 and M+2, o and p the observed and the\n"
         "pattern's intensities relative to M: 1 when they agree, 0 when no isotope\n"
         "peak is seen; empty without intensities.\n"
         "With --side or --shift, a side product within the tolerance has status side\n"
         "and ranks after the run's own products at its peak; two columns follow the\n"
         "parts: change (-PART for a missing part, +NAME or -NAME for a shift) and\n"
         "parent_row (the row of the product it was meant to be; its row column is\n"
         "empty). Side products count as no product seen in --missing and\n"
         "--by-product; a side product of another formula at a peak makes the peak's\n"
         "products seen-shared.\n"
         "With --by-product standard error gets the summary: N of M products seen\n"
         "(K unambiguously); F formulas, of which G can be told apart at the tolerance.\n"
         "Exit status: 0 on success, 2 when the run stops, 1 on a usage error or a file\n"
         "that cannot be read or written (a faulty peak list names its line).\n";
}

// An example of neighbours that are not chained: at 5 ppm, with formula A in the middle and B and
// C 4 ppm below and above it, A has both as neighbours, yet B and C lie 8 ppm apart and are not
// neighbours of each other.
std::string_view IsobarsHelp() {
  return "Usage: combicalc isobars [--ion ION] [--ppm X | --da X]\n"
         "                        --template FILE --block1 FILE [--block2 FILE] [RUN-OPTION]...\n"
         "\n"
         "Computes the library as \"combicalc run\" does and tells which products a mass\n"
         "spectrum cannot tell apart, as one ion (default [M+H]+) at a tolerance\n"
         "(default 5 ppm): products of the same formula (isomers), and for each formula\n"
         "its neighbours, the other formulas whose ions lie within the tolerance of its\n"
         "own. Neighbours are never chained: a formula and its neighbours span at most\n"
         "twice the tolerance. The summary goes to standard error.\n"
         "\n"
         "Options: --ion, --ppm, --da and --output as for combicalc match, and the\n"
         "options of combicalc run.\n"
         "The table has one row per product whose formula another product has too or\n"
         "whose ion another formula's lies near, by m/z; its columns: formula (Hill\n"
         "order), ion, ion_mz, products (of the formula), neighbours, nearest_formula,\n"
         "nearest_delta_ppm, span_ppm (of the formula and its neighbours), row, product,\n"
         "monoisotopic_mass.\n"
         "Exit status: 0 on success, 2 when the run stops, 1 on a usage error or a file\n"
         "that cannot be written.\n";
}

// The steps stop in this order: usage errors, a faulty peak list, a failed run, and a limit on
// peaks that have no intensities. Matching starts when all of these have passed.
int RunMatch(const std::vector<std::string_view>& args, std::ostream& out, std::ostream& err) {
  RunOptions o;
  MsOptions m;
  std::string error = ParseRunOptions(args, o, MsOptionParser(m, true));
  // On --help the parser returns early with no error and without demanding the list files, so help
  // has to be dealt with before --peaks is required.
  if (o.help) {
    out << MatchHelp();
    return kExitOk;
  }
  // A later check runs when the earlier ones found nothing, so the message names the first error.
  if (error.empty() && m.peaks.empty()) error = "--peaks FILE is required";
  if (error.empty()) error = CheckTableName(o.output);
  if (!error.empty()) {
    err << "combicalc match: " << error << "\nTry 'combicalc match --help'.\n";
    return kExitUsage;
  }
  // The peak list is read first: a faulty one stops before the run's notes.
  m.peakOptions.mergeTolerance = m.tolerance.value;
  // Scans are merged with the same value and unit that the matching uses later. Both have to be
  // set after parsing and before ReadPeakSource reads them.
  m.peakOptions.mergePpm = m.tolerance.ppm;
  CPeakSource source;
  CPeakError peakError;
  if (!ReadPeakSource(m.peaks, m.peakOptions, source, peakError)) {
    err << "combicalc match: " << mstext::PeakErrorText(Quoted(m.peaks), peakError) << '\n';
    return kExitUsage;
  }
  // Peaks from these two formats come from several scans merged into one list, so the user is told
  // about the merging on the error stream.
  if (source.format == PeakFormat::MzML || source.format == PeakFormat::MzXML) {
    err << mstext::MergedScansLine(Quoted(m.peaks), source) << '\n';
  }
  // The peaks are moved out; source.peaks is not to be read after this.
  std::vector<CPeak> peaks = std::move(source.peaks);
  int status = kExitOk;
  // The peak file is passed as a further input, so that ComputeRun refuses an --output that would
  // replace it, as it does for the list files. When there is no result, status already holds the
  // exit status.
  const std::optional<CCombinationResult> result = ComputeRun(o, "match", err, status, {m.peaks});
  if (!result) return status;

  if (m.minIntensity) {
    // Peaks without an intensity pass the filter, so on a list that has none the limit would do
    // nothing. It is refused rather than quietly ignored.
    if (std::none_of(peaks.begin(), peaks.end(), [](const CPeak& p) { return p.hasIntensity; })) {
      err << "combicalc match: --min-intensity: " << m.peaks << " has no intensities\n";
      return kExitUsage;
    }
    // The limit itself stays in: with --min-intensity 100 a peak of 100 is kept, one of 99.9 goes,
    // and one without an intensity is kept.
    std::erase_if(peaks, [&](const CPeak& p) { return p.hasIntensity && p.intensity < *m.minIntensity; });
  }

  // The result, the masses and the index are built one from the other and stay alive to the end of
  // the function, as the table writers below still read the index.
  const CLibraryMasses library(*result);
  const CMassIndex index(library);
  const std::vector<const CIon*> ions = m.ions.empty() ? DefaultIons() : m.ions;
  // Stays null without --side and --shift, so a plain match does not pay for building side
  // products.
  std::shared_ptr<const CSideProducts> sides;
  if (m.deletions || !m.shifts.empty()) sides = std::make_shared<CSideProducts>(index, m.deletions, m.shifts);
  // Coverage has to know the products that no peak matched, so --by-product asks for them even
  // without --missing. The peaks and the side products are moved into the call and are not to be
  // used after it.
  const CMatchReport report =
      MatchPeakList(index, std::move(peaks), ions, m.tolerance, m.missing || m.byProduct, std::move(sides));
  if (!m.byProduct) {
    // The lambda may hold the locals by reference because WriteTable calls it before returning and
    // does not keep it.
    return WriteTable(o.output, "match", out, err, [&](MatchTableFormat format, IReportSink& sink) {
      return WriteMatchTable(index, report, format, sink);
    });
  }
  // The isobars are sought for the first ion alone, while the report covers the whole list. With
  // --ion [M+Na]+ --ion [M+H]+ the neighbouring formulas are those of [M+Na]+, so the order of the
  // ions matters here.
  const CCoverage coverage = MakeCoverage(index, report, FindIsobars(index, *ions[0], m.tolerance));
  // Written before the table, so the summary is there even when the table file cannot be written.
  err << mstext::CoverageSummaryLine(coverage, m.tolerance) << '\n';
  return WriteTable(o.output, "match", out, err, [&](MatchTableFormat format, IReportSink& sink) {
    return WriteCoverageTable(index, report, coverage, format, sink);
  });
}

// Goes the way of RunMatch without the peaks: there is no list to read, no side products and one
// ion. With no further input to pass on, ComputeRun checks the output against the run's own lists.
int RunIsobars(const std::vector<std::string_view>& args, std::ostream& out, std::ostream& err) {
  RunOptions o;
  MsOptions m;
  std::string error = ParseRunOptions(args, o, MsOptionParser(m, false));
  if (o.help) {
    out << IsobarsHelp();
    return kExitOk;
  }
  if (error.empty()) error = CheckTableName(o.output);
  if (!error.empty()) {
    err << "combicalc isobars: " << error << "\nTry 'combicalc isobars --help'.\n";
    return kExitUsage;
  }
  int status = kExitOk;
  const std::optional<CCombinationResult> result = ComputeRun(o, "isobars", err, status);
  if (!result) return status;

  const CLibraryMasses library(*result);
  const CMassIndex index(library);
  // The reference is to the ion that the first pointer names, not to an element of the vector
  // DefaultIons returns.
  const CIon& ion = m.ions.empty() ? *DefaultIons()[0] : *m.ions[0];
  const CIsobars isobars = FindIsobars(index, ion, m.tolerance);
  err << mstext::IsobarSummaryLine(isobars, index.LeftOut(), ion, m.tolerance) << '\n';
  return WriteTable(o.output, "isobars", out, err, [&](MatchTableFormat format, IReportSink& sink) {
    return WriteIsobarTable(index, isobars, ion, format, sink);
  });
}

}  // namespace combicalc
