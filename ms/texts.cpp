/*
 * Turns errors and summaries of the mass-spectrum layer into single lines of English. The
 * functions keep no state and write nothing out; they build a string from their arguments and from
 * the tables of ion abbreviations and common shifts. The error texts switch on the problem and put
 * the offending piece of input into the sentence, while the summary lines join counts with the
 * tolerance in its own unit, ppm or u.
 */
#include "texts.h"

#include "matchtable.h"

namespace combicalc::mstext {

namespace {

// Whatever is not MzXML comes out as "mzML", so this fits just the two spectrum formats; a table
// or an MGF file would be misnamed.
std::string_view FormatName(PeakFormat format) { return format == PeakFormat::MzXML ? "mzXML" : "mzML"; }

}  // namespace

std::string PeakErrorText(std::string_view source, const CPeakError& error) {
  std::string out(source);
  if (error.line > 0) out += ", line " + std::to_string(error.line);
  out += ": ";
  // What error.text holds depends on the problem: a word of the input, a column name, a time
  // window, a scan number or the reader's message. Cases that need it without quotation marks use
  // error.text itself.
  const std::string quoted = "\"" + error.text + "\"";
  // There is no default, so a new PeakProblem needs a case here, or its message would end after
  // the colon.
  switch (error.problem) {
    case PeakProblem::None:
      out += "no problem";
      break;
    case PeakProblem::CannotRead:
      out += "cannot read: " + error.fault.Reason();
      break;
    case PeakProblem::NoPeaks:
      // The wording follows the format, because an empty result means something else in each: a
      // header without rows, a file without blocks, scans without centroids or a list without
      // numbers.
      switch (error.format) {
        case PeakFormat::Table:
          out += "no rows under the header";
          break;
        case PeakFormat::Mgf:
          out += "no BEGIN IONS ... END IONS block";
          break;
        case PeakFormat::MzML:
        case PeakFormat::MzXML:
          out += "no centroids in the chosen MS1 scans";
          break;
        case PeakFormat::List:
          out += "no peaks (one m/z per line)";
          break;
      }
      break;
    case PeakProblem::LineTooLong:
      out += "line longer than " + std::to_string(kMaxPeakLineBytes) + " bytes";
      break;
    case PeakProblem::NotNumber:
      out += quoted + " is not a number";
      break;
    case PeakProblem::NotFinite:
      out += quoted + " is not a finite number";
      break;
    case PeakProblem::NotPositive:
      out += "m/z " + quoted + " is not above zero";
      break;
    case PeakProblem::TooManyValues:
      out += "a third value " + quoted + " (one m/z and one intensity per line)";
      break;
    case PeakProblem::DecimalComma:
      out += quoted +
             " looks like a decimal comma (every m/z is a whole number): read commas as decimal marks with"
             " --decimal-comma, or separate m/z and intensity by a blank or a tab";
      break;
    case PeakProblem::NoMzColumn:
      out += "the header " + quoted + " names no m/z column (m/z, mz or row m/z)";
      break;
    case PeakProblem::MissingValue:
      out += "no value in the column " + quoted;
      break;
    case PeakProblem::ExtraValue:
      out += quoted + " is beyond the columns of the header";
      break;
    case PeakProblem::NoPrecursor:
      out += "the block has no PEPMASS (the precursor's m/z)";
      break;
    case PeakProblem::Unclosed:
      out += "BEGIN IONS without END IONS (is the file cut short?)";
      break;
    case PeakProblem::OutsideBlock:
      out += quoted + " is outside a BEGIN IONS ... END IONS block";
      break;
    case PeakProblem::NoRetentionTime:
      // In an MGF file the message speaks of a block that lacks its time; for other formats it
      // speaks of the whole source and lists the inputs that can carry times.
      out += error.format == PeakFormat::Mgf
                 ? "the block has no RTINSECONDS for --rt"
                 : "no retention times for --rt (a table with an rt column, MGF with RTINSECONDS, mzML or mzXML)";
      break;
    case PeakProblem::NothingInWindow:
      out += "nothing with a retention time within " + error.text + " min";
      break;
    case PeakProblem::NoScan:
      // An empty text stands for a choice without scan numbers, so the message then names none.
      out += error.text.empty() ? "no MS1 scan" : "no MS1 scan numbered " + error.text;
      break;
    case PeakProblem::NotForFormat:
      out += "--scan is for mzML and mzXML files";
      break;
    case PeakProblem::SpectrumDamaged:
      // The name is made a std::string first, because + does not join a string literal to a
      // string_view.
      out += "not a readable " + std::string(FormatName(error.format)) + " file (" + error.text + ")";
      break;
    case PeakProblem::ProfileSpectrum:
      out += "scan " + error.text +
             " is a profile spectrum: centroid it first (peak picking, in the instrument's software or a converter)";
      break;
    case PeakProblem::BadCentroid:
      out += "scan " + error.text + " holds an m/z or intensity that is not a finite number, or an m/z not above zero";
      break;
    case PeakProblem::NoSpectrumReader:
      out += "cannot read " + std::string(FormatName(error.format)) + ": the reader module is missing (" + error.text +
             ")";
      break;
  }
  return out;
}

// text is the whole ion as written, and error.part is the piece at fault, used by the cases that
// can point to one. The return after the switch is reached just for a value outside the cases and
// gives the quoted ion alone.
std::string IonErrorText(std::string_view text, const CIonError& error) {
  const std::string ion = "\"" + std::string(text) + "\"";
  const std::string part = "\"" + error.part + "\"";
  std::string abbreviations;
  // The list comes from the table of abbreviations, so the message for an unknown part follows
  // that table when it changes. The separator goes before each entry but the first, which leaves
  // no comma at the end.
  for (const CIonAbbreviation& a : IonAbbreviations()) {
    abbreviations += (abbreviations.empty() ? "" : ", ") + std::string(a.abbreviation);
  }
  switch (error.problem) {
    case IonProblem::None:
      return ion + " is an ion";
    case IonProblem::Empty:
      return "no ion written (for example [M+H]+)";
    case IonProblem::TooLong:
      return "an ion of more than " + std::to_string(kMaxIonText) + " characters";
    case IonProblem::NoM:
      return ion + " does not start with M or a count of M (2M); write ions as [kM+X-Y]z+, for example [2M+Na]+";
    case IonProblem::BadCount:
      return "a count in " + ion + " is 0 or too large (molecules and charge up to " +
             std::to_string(kMaxIonMolecules) + ", a part up to " + std::to_string(kMaxIonPartCount) + " times)";
    case IonProblem::BadCharge:
      return ion + " has no charge after its closing bracket (]+, ]2+, ]-, ]2-)";
    case IonProblem::NoCharge:
      return ion + " carries no charge by its parts: write it in brackets with its charge, for example [M+ACN]+";
    case IonProblem::EmptyPart:
      return part + " in " + ion + " names nothing after its sign";
    case IonProblem::UnknownPart:
      return part + " in " + ion + " is neither an element formula nor one of " + abbreviations;
  }
  return ion;
}

std::string ShiftErrorText(std::string_view text, const CShiftError& error) {
  const std::string shift = "\"" + std::string(text) + "\"";
  const std::string part = "\"" + error.part + "\"";
  std::string common;
  // Joined in the same way as the abbreviations, here from the table of common shifts, for the
  // message about an unknown name.
  for (const CCommonShift& c : CommonShifts()) common += (common.empty() ? "" : ", ") + std::string(c.spec);
  switch (error.problem) {
    case ShiftProblem::None:
      return shift + " is a shift";
    case ShiftProblem::Empty:
      return "no shift written (for example Boc, -H2O or Ac=C2H2O)";
    case ShiftProblem::UnknownName:
      // The list of known names is followed by the three ways to write a shift that is not among
      // them.
      return shift + " is none of " + common + "; write others as NAME=FORMULA, NAME=-FORMULA or -FORMULA";
    case ShiftProblem::BadName:
      return part + " in " + shift + " is no name: a letter, then letters, digits or _ (at most 32)";
    case ShiftProblem::BadFormula:
      return part + " in " + shift + " is not an element formula";
    case ShiftProblem::NoFormula:
      return part + " in " + shift + " holds no element";
  }
  return shift;
}

// Does not compare the polarities itself: the caller must already have found that the two ions
// differ, as the text states it as a fact.
std::string MixedPolarityText(const CIon& first, const CIon& other) {
  return first.ascii + " and " + other.ascii +
         " are of opposite polarity: a spectrum has one polarity (match each polarity's peaks on their own)";
}

std::string MergedScansLine(std::string_view source, const CPeakSource& read) {
  // The centroid count is from before the merging and the peak count from after it. The word scan
  // alone has a singular form, so one scan reads "1 MS1 scan, 5000 centroids merged into 4000
  // peaks".
  return std::string(source) + ": " + std::to_string(read.scans) + (read.scans == 1 ? " MS1 scan, " : " MS1 scans, ") +
         std::to_string(read.centroids) + " centroids merged into " + std::to_string(read.peaks.size()) + " peaks";
}

std::string IsobarSummaryLine(const CIsobars& isobars, int32_t leftOut, const CIon& ion, const CTolerance& tolerance) {
  const CIsobarSummary& s = isobars.summary;
  std::string line = std::to_string(s.products) + " products, " + std::to_string(s.distinctFormulas) +
                     " formulas, of which " + std::to_string(s.apart) + " can be told apart at " +
                     FormatShortest(tolerance.value) + (tolerance.ppm ? " ppm" : " u") + " as " + ion.ascii + "; " +
                     std::to_string(s.sharingFormula) + " products share " + std::to_string(s.isomerGroups) +
                     " formulas";
  // The span is of interest just when some formulas cannot be told apart; with 8 formulas, all 8
  // apart, the clause is left out.
  if (s.apart < s.distinctFormulas) {
    line += "; a formula and its neighbours span at most " +
            (tolerance.ppm ? FormatFixed(s.largestSpan, 2) + " ppm" : FormatFixed(s.largestSpan, 6) + " u");
  }
  // Products left out are named just when there are some, so a complete library gets a line
  // without this clause.
  if (leftOut > 0) line += "; " + std::to_string(leftOut) + " products cannot be made and are left out";
  return line;
}

// The words stand in the status column of the coverage table. "cannot-make" is spelled like
// kCannotMake of the match table, so a change to one calls for a change to the other.
std::string_view CoverageStatusText(CoverageStatus status) {
  switch (status) {
    case CoverageStatus::SeenUnique:
      return "seen-unique";
    case CoverageStatus::SeenShared:
      return "seen-shared";
    case CoverageStatus::NotSeen:
      return "not-seen";
    case CoverageStatus::CannotMake:
      return "cannot-make";
  }
  // Reached just by a value outside the enumeration, for which the text is empty.
  return {};
}

// The unambiguous products are among those seen: "40 of 50 products seen (30 unambiguously)"
// leaves 10 that were seen at ambiguous peaks alone. The formula counts come from the isobars and
// do not depend on what was matched.
std::string CoverageSummaryLine(const CCoverage& coverage, const CTolerance& tolerance) {
  return std::to_string(coverage.seen) + " of " + std::to_string(coverage.products) + " products seen (" +
         std::to_string(coverage.unique) + " unambiguously); " + std::to_string(coverage.formulas) +
         " formulas, of which " + std::to_string(coverage.apart) + " can be told apart at " +
         FormatShortest(tolerance.value) + (tolerance.ppm ? " ppm" : " u");
}

}  // namespace combicalc::mstext
