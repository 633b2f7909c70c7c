#include "ions.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <deque>
#include <mutex>

#include "chem/expression.h"
#include "exactmass.h"

namespace combicalc {
namespace {

// Positions in the element table.
constexpr int kH = 0, kC = 5, kN = 6, kO = 7, kNa = 10, kCl = 16, kK = 18;

double Mono(int position) { return CurrentElementValue(position, ResultQuantity::Mass); }

std::array<CIon, 11> MakeIons() {
  const double h = Mono(kH);
  const double o = Mono(kO);
  return {{
      {"[M]+•", 0.0, 1, 1, "[M]+"},
      {"[M+H]+", h, 1, 1, "[M+H]+"},
      {"[M+Na]+", Mono(kNa), 1, 1, "[M+Na]+"},
      {"[M+K]+", Mono(kK), 1, 1, "[M+K]+"},
      {"[M+NH4]+", Mono(kN) + 4 * h, 1, 1, "[M+NH4]+"},
      {"[M+2H]2+", 2 * h, 2, 1, "[M+2H]2+"},
      {"[M+3H]3+", 3 * h, 3, 1, "[M+3H]3+"},
      {"[M−H]−", -h, -1, 1, "[M-H]-"},
      {"[M+Cl]−", Mono(kCl), -1, 1, "[M+Cl]-"},
      {"[M+HCOO]−", Mono(kC) + h + 2 * o, -1, 1, "[M+HCOO]-"},
      {"[M−H2O+H]+", h - (2 * h + o), 1, 1, "[M-H2O+H]+"},
  }};
}

const std::array<CIon, 11>& Ions() {
  static const std::array<CIon, 11> ions = MakeIons();
  return ions;
}

constexpr CIonAbbreviation kAbbreviations[] = {
    {"ACN", "C2H3N", "acetonitrile"},
    {"FA", "CH2O2", "formic acid"},
    {"MeOH", "CH4O", "methanol"},
    {"HCOO", "CHO2", "formate"},
    {"TFA", "C2HF3O2", "trifluoroacetic acid"},
    {"DMSO", "C2H6OS", "dimethyl sulfoxide"},
};

// Parts that carry a charge when the notation has no brackets to say it.
constexpr std::string_view kCations[] = {"H", "Li", "Na", "K", "Rb", "Cs", "Ag", "NH4"};
constexpr std::string_view kAnions[] = {"F", "Cl", "Br", "I", "HCOO", "CH3COO"};

int PartCharge(std::string_view part) {
  if (std::find(std::begin(kCations), std::end(kCations), part) != std::end(kCations)) return 1;
  if (std::find(std::begin(kAnions), std::end(kAnions), part) != std::end(kAnions)) return -1;
  return 0;
}

// The text with '−' (U+2212) written as '-', the radical dot (U+2022) as '.'
// and ASCII blanks left out.
std::string Plain(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    if (text.substr(i, 3) == "\xE2\x88\x92") {
      out += '-';
      i += 3;
    } else if (text.substr(i, 3) == "\xE2\x80\xA2") {
      out += '.';
      i += 3;
    } else if (text[i] == ' ' || text[i] == '\t') {
      ++i;
    } else {
      out += text[i++];
    }
  }
  return out;
}

// Leading digits of text from i as a number in [1, limit]; 1 when there are
// none. Returns false for 0, a number beyond limit or too many digits.
bool ReadCount(std::string_view text, size_t& i, int limit, int& count) {
  const size_t start = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  count = 1;
  if (i == start) return true;
  const auto r = std::from_chars(text.data() + start, text.data() + i, count);
  return r.ec == std::errc() && count >= 1 && count <= limit;
}

// The monoisotopic mass of one part: an abbreviation or an element formula.
std::optional<double> PartMass(std::string_view part) {
  for (const CIonAbbreviation& a : kAbbreviations) {
    if (part == a.abbreviation) return WeighFormulaExact(a.formula, ResultQuantity::Mass);
  }
  std::string text(part);
  if (NormalizeExpression(text) != kStatusAllRight) return std::nullopt;
  ElementCounts counts;
  if (!ReadElementFormula(text, counts) || counts.empty()) return std::nullopt;
  return WeighCountsExact(counts, ResultQuantity::Mass);
}

std::optional<CIon> Fail(CIonError* error, IonProblem problem, std::string_view part = {}) {
  if (error) *error = CIonError{problem, std::string(part)};
  return std::nullopt;
}

const CIon* NamedIon(std::string_view ascii) {
  for (const CIon& ion : Ions()) {
    if (ion.ascii == ascii) return &ion;
  }
  return nullptr;
}

// The named ion written as its name, its ASCII name or the part inside the brackets.
const CIon* NamedIonByName(std::string_view text) {
  std::string asked = Plain(text);
  if (asked.ends_with(".")) asked.pop_back();
  for (const CIon& ion : Ions()) {
    const std::string_view inner = std::string_view(ion.ascii).substr(1, ion.ascii.find(']') - 1);
    if (text == ion.name || asked == ion.ascii || asked == inner) return &ion;
  }
  return nullptr;
}

}  // namespace

double CIon::Mz(double neutralMass) const {
  return (molecules * neutralMass + (adduct - charge * kElectronMass)) / std::abs(charge);
}

double CIon::NeutralMass(double mz) const {
  return (mz * std::abs(charge) - adduct + charge * kElectronMass) / molecules;
}

std::span<const CIon> AllIons() { return Ions(); }

std::vector<const CIon*> IonsOfPolarity(bool positive) {
  std::vector<const CIon*> out;
  for (const CIon& ion : Ions()) {
    if ((ion.charge > 0) == positive) out.push_back(&ion);
  }
  return out;
}

std::span<const CIonAbbreviation> IonAbbreviations() { return kAbbreviations; }

std::optional<CIon> ReadIon(std::string_view text, CIonError* error) {
  if (text.size() > kMaxIonText) return Fail(error, IonProblem::TooLong);
  const std::string plain = Plain(text);
  if (plain.empty()) return Fail(error, IonProblem::Empty);

  std::string_view inner = plain;
  int charge = 0;
  const bool bracketed = plain.front() == '[';
  if (bracketed) {
    const size_t close = plain.rfind(']');
    if (close == std::string::npos || close == 0) return Fail(error, IonProblem::BadCharge);
    inner = std::string_view(plain).substr(1, close - 1);
    std::string_view suffix = std::string_view(plain).substr(close + 1);
    if (suffix.ends_with('.')) suffix.remove_suffix(1);
    size_t i = 0;
    int size = 1;
    if (!ReadCount(suffix, i, kMaxIonCharge, size)) return Fail(error, IonProblem::BadCount, suffix);
    if (i + 1 != suffix.size() || (suffix[i] != '+' && suffix[i] != '-')) return Fail(error, IonProblem::BadCharge);
    charge = suffix[i] == '+' ? size : -size;
  }

  size_t i = 0;
  int molecules = 1;
  if (!ReadCount(inner, i, kMaxIonMolecules, molecules)) return Fail(error, IonProblem::BadCount, inner.substr(0, i));
  if (i >= inner.size() || inner[i] != 'M') return Fail(error, IonProblem::NoM);
  ++i;
  if (i < inner.size() && inner[i] != '+' && inner[i] != '-') return Fail(error, IonProblem::NoM);

  std::string name = "[" + (molecules > 1 ? std::to_string(molecules) : std::string()) + "M";
  double adduct = 0;
  int partCharges = 0;
  while (i < inner.size()) {
    const int sign = inner[i] == '+' ? 1 : -1;
    const size_t start = i++;
    int count = 1;
    if (!ReadCount(inner, i, kMaxIonPartCount, count))
      return Fail(error, IonProblem::BadCount, inner.substr(start + 1, i - start - 1));
    const size_t end = std::min(inner.find_first_of("+-", i), inner.size());
    const std::string_view part = inner.substr(i, end - i);
    if (part.empty()) return Fail(error, IonProblem::EmptyPart, inner.substr(start, end - start));
    const std::optional<double> mass = PartMass(part);
    if (!mass) return Fail(error, IonProblem::UnknownPart, part);
    adduct += sign * count * *mass;
    partCharges += sign * count * PartCharge(part);
    name += inner.substr(start, end - start);
    i = end;
  }
  if (!bracketed) {
    // "M" alone is the radical cation; otherwise the charged parts tell the charge.
    charge = name == "[M" ? 1 : partCharges;
    if (charge == 0) return Fail(error, IonProblem::NoCharge);
    if (std::abs(charge) > kMaxIonCharge) return Fail(error, IonProblem::BadCount, inner);
  }
  name += "]";
  if (std::abs(charge) > 1) name += std::to_string(std::abs(charge));
  name += charge > 0 ? '+' : '-';

  if (const CIon* named = NamedIon(name)) return *named;
  return CIon{name, adduct, charge, molecules, name};
}

const CIon* FindIon(std::string_view text) {
  if (const CIon* named = NamedIonByName(text)) return named;
  const std::optional<CIon> ion = ReadIon(text);
  if (!ion) return nullptr;
  if (const CIon* named = NamedIon(ion->ascii)) return named;
  // Ions typed by users, kept for the life of the program (a handful at most).
  static std::mutex mutex;
  static std::deque<CIon> typed;
  const std::lock_guard lock(mutex);
  for (const CIon& known : typed) {
    if (known.ascii == ion->ascii) return &known;
  }
  return &typed.emplace_back(*ion);
}

std::vector<const CIon*> DefaultIons() { return {&Ions()[1], &Ions()[2]}; }

std::optional<std::pair<const CIon*, const CIon*>> MixedPolarity(std::span<const CIon* const> ions) {
  if (ions.empty()) return std::nullopt;
  for (const CIon* ion : ions) {
    if ((ion->charge > 0) != (ions.front()->charge > 0)) return std::make_pair(ions.front(), ion);
  }
  return std::nullopt;
}

}  // namespace combicalc
