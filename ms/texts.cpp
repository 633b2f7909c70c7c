#include "texts.h"

namespace combicalc::mstext {

std::string PeakErrorText(std::string_view source, const CPeakError& error) {
  std::string out(source);
  if (error.line > 0) out += ", line " + std::to_string(error.line);
  out += ": ";
  const std::string quoted = "\"" + error.text + "\"";
  switch (error.problem) {
    case PeakProblem::None: out += "no problem"; break;
    case PeakProblem::CannotRead: out += "cannot read: " + error.reason; break;
    case PeakProblem::NoPeaks: out += "no peaks (one m/z per line)"; break;
    case PeakProblem::LineTooLong:
      out += "line longer than " + std::to_string(kMaxPeakLineBytes) + " bytes";
      break;
    case PeakProblem::NotNumber: out += quoted + " is not a number"; break;
    case PeakProblem::NotFinite: out += quoted + " is not a finite number"; break;
    case PeakProblem::NotPositive: out += "m/z " + quoted + " is not above zero"; break;
    case PeakProblem::TooManyValues: out += "a third value " + quoted + " (one m/z and one intensity per line)"; break;
  }
  return out;
}

}  // namespace combicalc::mstext
