#include "texts.h"

#include "matchtable.h"

namespace combicalc::mstext {

std::string PeakErrorText(std::string_view source, const CPeakError& error) {
  std::string out(source);
  if (error.line > 0) out += ", line " + std::to_string(error.line);
  out += ": ";
  const std::string quoted = "\"" + error.text + "\"";
  switch (error.problem) {
    case PeakProblem::None:
      out += "no problem";
      break;
    case PeakProblem::CannotRead:
      out += "cannot read: " + error.fault.Reason();
      break;
    case PeakProblem::NoPeaks:
      out += "no peaks (one m/z per line)";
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
  }
  return out;
}

std::string IsobarSummaryLine(const CIsobars& isobars, int32_t leftOut, const CIon& ion, const CTolerance& tolerance) {
  const CIsobarSummary& s = isobars.summary;
  std::string line = std::to_string(s.products) + " products, " + std::to_string(s.distinctFormulas) +
                     " distinct formulas, " + std::to_string(s.sharingFormula) + " products share their formula; " +
                     std::to_string(s.groups) + " groups of " + std::to_string(s.inGroups) + " products within " +
                     FormatShortest(tolerance.value) + (tolerance.ppm ? " ppm" : " u") + " as " + std::string(ion.name);
  if (!isobars.groups.starts.empty() && isobars.groups.Count() > 0) {
    line += ", the largest of " + std::to_string(isobars.groups.starts[1]);
  }
  if (leftOut > 0) line += "; " + std::to_string(leftOut) + " products cannot be made and are left out";
  return line;
}

}  // namespace combicalc::mstext
