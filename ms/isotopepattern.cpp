#include "isotopepattern.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "chem/isotopes.h"

namespace combicalc {
namespace {

// Above this count of one element a pattern is only its monoisotopic peak:
// the distribution would take too long to spread.
constexpr int64_t kLargestCount = 1000000;
// Shifts whose probability falls below this fraction of the largest are
// dropped from the ends of a distribution as it is built.
constexpr double kNegligible = 1e-30;
constexpr int kHydrogen = 0;

using Distribution = CIsotopeCalculator::Distribution;

Distribution Single() { return Distribution{0, {1.0}, {0.0}}; }

// The shifts of one atom: its isotopes found in nature against the most
// abundant one, which the current table's mass is.
Distribution AtomDistribution(int atom) {
  if (atom >= kDeuteriumAtom) return Single();
  const std::span<const Isotope> isotopes = IsotopesOf(atom);
  const Isotope* reference = nullptr;
  double total = 0;
  for (const Isotope& i : isotopes) {
    total += i.abundance;
    if (i.abundance > 0 && (!reference || i.abundance > reference->abundance)) reference = &i;
  }
  if (!reference) return Single();
  int low = 0, high = 0;
  for (const Isotope& i : isotopes) {
    if (i.abundance <= 0) continue;
    low = std::min(low, i.massNumber - reference->massNumber);
    high = std::max(high, i.massNumber - reference->massNumber);
  }
  Distribution d{low, std::vector<double>(static_cast<size_t>(high - low + 1)),
                 std::vector<double>(static_cast<size_t>(high - low + 1))};
  for (const Isotope& i : isotopes) {
    if (i.abundance <= 0) continue;
    const auto at = static_cast<size_t>(i.massNumber - reference->massNumber - low);
    d.p[at] += i.abundance / total;
    d.massSum[at] += i.abundance / total * (i.mass - reference->mass);
  }
  return d;
}

// The distribution of the sum of two independent shifts, without the shifts
// above cut, and without negligible ends (the shift 0 always kept).
Distribution Combine(const Distribution& a, const Distribution& b, int64_t cut) {
  Distribution out;
  out.low = a.low + b.low;
  int64_t size = static_cast<int64_t>(a.p.size() + b.p.size()) - 1;
  size = std::min<int64_t>(size, cut - out.low + 1);
  if (size <= 0) return Distribution{out.low, {0.0}, {0.0}};
  out.p.assign(static_cast<size_t>(size), 0.0);
  out.massSum.assign(static_cast<size_t>(size), 0.0);
  for (size_t i = 0; i < a.p.size(); ++i) {
    if (a.p[i] == 0) continue;
    for (size_t j = 0; j < b.p.size() && i + j < out.p.size(); ++j) {
      out.p[i + j] += a.p[i] * b.p[j];
      out.massSum[i + j] += a.massSum[i] * b.p[j] + a.p[i] * b.massSum[j];
    }
  }
  const double largest = *std::max_element(out.p.begin(), out.p.end());
  const double floor = largest * kNegligible;
  size_t first = 0, last = out.p.size();
  while (last - first > 1 && out.p[last - 1] < floor && out.low + static_cast<int64_t>(last - 1) > 0) --last;
  while (last - first > 1 && out.p[first] < floor && out.low + static_cast<int64_t>(first) < 0) ++first;
  out.p.assign(out.p.begin() + static_cast<std::ptrdiff_t>(first), out.p.begin() + static_cast<std::ptrdiff_t>(last));
  out.massSum.assign(out.massSum.begin() + static_cast<std::ptrdiff_t>(first),
                     out.massSum.begin() + static_cast<std::ptrdiff_t>(last));
  out.low += static_cast<int>(first);
  return out;
}

// The name in ASCII: U+2212 as '-', the radical dot left out.
std::string AsciiName(std::string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size();) {
    if (name.substr(i, 3) == "\xE2\x88\x92") {
      out += '-';
      i += 3;
    } else if (name.substr(i, 3) == "\xE2\x80\xA2") {
      i += 3;
    } else {
      out += name[i++];
    }
  }
  return out;
}

void Add(ElementCounts& counts, uint16_t atom, int64_t n) {
  for (auto& [a, total] : counts) {
    if (a == atom) {
      total += n;
      return;
    }
  }
  counts.emplace_back(atom, n);
}

}  // namespace

std::optional<CIonComposition> IonComposition(const CIon& ion) {
  std::string name = AsciiName(ion.name);
  if (const size_t open = name.find('['); open != std::string::npos) {
    const size_t close = name.find(']', open);
    if (close == std::string::npos) return std::nullopt;
    name = name.substr(open + 1, close - open - 1);
  }
  CIonComposition out;
  size_t i = 0;
  int multiples = 0;
  while (i < name.size() && name[i] >= '0' && name[i] <= '9') multiples = multiples * 10 + (name[i++] - '0');
  if (i >= name.size() || name[i] != 'M') return std::nullopt;
  out.multiples = multiples == 0 ? 1 : multiples;
  ++i;
  while (i < name.size()) {
    const int sign = name[i] == '+' ? 1 : name[i] == '-' ? -1 : 0;
    if (sign == 0) return std::nullopt;
    ++i;
    int64_t times = 0;
    while (i < name.size() && name[i] >= '0' && name[i] <= '9') times = times * 10 + (name[i++] - '0');
    const size_t end = std::min(name.find('+', i), name.find('-', i));
    std::string_view term = std::string_view(name).substr(i, end == std::string::npos ? std::string::npos : end - i);
    i = end == std::string::npos ? name.size() : end;
    for (const CIonAbbreviation& a : IonAbbreviations()) {
      if (term == a.abbreviation) term = a.formula;
    }
    ElementCounts counts;
    if (term.empty() || !ReadElementFormula(term, counts)) return std::nullopt;
    for (const auto& [atom, n] : counts) Add(out.added, atom, sign * (times == 0 ? 1 : times) * n);
  }
  return out;
}

const Distribution& CIsotopeCalculator::Of(int atom, int64_t count, int maxShift) {
  const uint64_t key = (static_cast<uint64_t>(atom) << 48) | (static_cast<uint64_t>(count) << 16) |
                       static_cast<uint64_t>(std::min(maxShift, 0xFFFF));
  const auto found = m_cache.find(key);
  if (found != m_cache.end()) return found->second;
  // The powers of the atom's distribution, multiplied where count has a bit.
  Distribution power = AtomDistribution(atom);
  const int64_t lightest = static_cast<int64_t>(power.low) * count;  // the lowest shift count atoms reach
  const int64_t cut = static_cast<int64_t>(maxShift) - lightest;
  Distribution result = Single();
  for (int64_t rest = count; rest > 0; rest >>= 1) {
    if (rest & 1) result = Combine(result, power, cut);
    if (rest > 1) power = Combine(power, power, cut);
  }
  return m_cache.emplace(key, std::move(result)).first->second;
}

std::vector<CIsotopePeak> CIsotopeCalculator::Pattern(const ElementCounts& neutral, const CIon& ion, double minimum,
                                                      int maxShift) {
  const double monoMz = ion.Mz(WeighCountsExact(neutral, ResultQuantity::Mass));
  const std::vector<CIsotopePeak> alone = {CIsotopePeak{0, monoMz, 1.0}};
  const std::optional<CIonComposition> composition = IonComposition(ion);
  if (!composition) return alone;
  ElementCounts total;
  for (const auto& [atom, n] : neutral) Add(total, atom, composition->multiples * n);
  // Hydrogen gained or lost as charge (protons) is taken as ¹H: the ion's
  // pattern is the molecule's. Other atoms of the adduct (Na, K, Cl, the C and
  // O of formate) bring their isotopes.
  for (const auto& [atom, n] : composition->added) {
    if (atom != kHydrogen) Add(total, atom, n);
  }
  // Shifts below zero (the lighter isotopes of B, Fe, Se, ...) lower the sum:
  // the elements are cut that much above maxShift.
  int64_t below = 0;
  for (const auto& [atom, n] : total) {
    if (n < 0 || n > kLargestCount) return alone;
    if (n > 0) below -= static_cast<int64_t>(AtomDistribution(atom).low) * n;
  }
  const int elementCut = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(maxShift) + below, 0xFFFF));
  const int64_t cut = std::min<int64_t>(maxShift, 0xFFFF);
  Distribution sum = Single();
  for (const auto& [atom, n] : total) {
    if (n > 0) sum = Combine(sum, Of(atom, n, elementCut), cut + below);
  }
  const auto zero = static_cast<size_t>(-sum.low);
  if (sum.low > 0 || zero >= sum.p.size() || sum.p[zero] <= 0) return alone;
  const double largest = *std::max_element(sum.p.begin(), sum.p.end());
  const double charges = std::abs(ion.charge);
  std::vector<CIsotopePeak> peaks;
  for (size_t i = 0; i < sum.p.size(); ++i) {
    const int shift = sum.low + static_cast<int>(i);
    if (shift > maxShift || sum.p[i] <= 0) continue;
    if (shift != 0 && sum.p[i] < minimum * largest) continue;
    peaks.push_back(CIsotopePeak{shift, monoMz + sum.massSum[i] / sum.p[i] / charges, sum.p[i] / sum.p[zero]});
  }
  return peaks;
}

std::vector<CIsotopePeak> IsotopePattern(const ElementCounts& neutral, const CIon& ion, double minimum) {
  CIsotopeCalculator calculator;
  return calculator.Pattern(neutral, ion, minimum);
}

}  // namespace combicalc
