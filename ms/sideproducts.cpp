/*
 * Turns shift texts into signed, weighed formulas, and matches a measured m/z against products
 * that lost a part or were changed by such a shift. Change numbers tie the code together: the
 * constructor lists the deletions first and the shifts after them, and the methods taking a row
 * and a change look the kind up there. Partial combinations are weighed once, into a mass-sorted
 * list for each missing part. Shifted products have no list; AppendCandidates finds them in the
 * index of parent masses by moving the search window.
 */
#include "sideproducts.h"

#include <algorithm>
#include <cmath>

#include "chem/expression.h"

namespace combicalc {
namespace {

// The formula is written without a sign even where the spec has one; ReadShift puts the sign back
// before parsing.
constexpr CCommonShift kCommonShifts[] = {
    {"Boc", "C5H8O2", 1}, {"Fmoc", "C15H10O2", 1}, {"tBu", "C4H8", 1},
    {"Trt", "C19H14", 1}, {"Ox", "O", 1},          {"-H2O", "H2O", -1},
};

constexpr size_t kMaxShiftName = 32;

// Returns nullopt so that a caller can report and leave in one statement. error may be null, and
// it is written only on failure.
std::optional<CShift> Fail(CShiftError* error, ShiftProblem problem, std::string_view part) {
  if (error) *error = CShiftError{problem, std::string(part)};
  return std::nullopt;
}

// Plain ASCII ranges keep the test independent of the locale. The empty check must come before
// name[0] is read; it also refuses "=C2H2O" as BadName.
bool GoodName(std::string_view name) {
  if (name.empty() || name.size() > kMaxShiftName) return false;
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (!letter(name[0])) return false;
  return std::all_of(name.begin(), name.end(), [&](char c) { return letter(c) || (c >= '0' && c <= '9') || c == '_'; });
}

// The shift of formula (optionally signed) named name.
std::optional<CShift> MakeShift(std::string_view name, std::string_view formula, CShiftError* error) {
  // One leading sign is taken: "-H2O" becomes sign -1 and formula "H2O".
  int sign = 1;
  if (formula.starts_with('-') || formula.starts_with('+')) {
    sign = formula[0] == '-' ? -1 : 1;
    formula.remove_prefix(1);
  }
  // Done after the sign is removed, so that "-H2O" is named "H2O"; ChangeText writes the sign
  // itself and would otherwise show it twice.
  if (name.empty()) name = formula;
  std::string text(formula);
  CShift shift;
  if (text.empty() || NormalizeExpression(text) != kStatusAllRight || !ReadElementFormula(text, shift.counts))
    return Fail(error, ShiftProblem::BadFormula, formula);
  // Sorting brings equal elements side by side for the merge below, and AddCounts needs this order
  // for its binary search.
  std::sort(shift.counts.begin(), shift.counts.end());
  // A symbol written twice adds up.
  ElementCounts merged;
  for (const auto& [element, n] : shift.counts) {
    if (!merged.empty() && merged.back().first == element) {
      merged.back().second += n;
    } else {
      merged.emplace_back(element, n);
    }
  }
  // A zero count would break the rule that counts hold none. When nothing is left the shift would
  // change no product, so it is refused.
  std::erase_if(merged, [](const auto& c) { return c.second == 0; });
  if (merged.empty()) return Fail(error, ShiftProblem::NoFormula, formula);
  shift.counts = std::move(merged);
  shift.name = name;
  shift.sign = sign;
  // The mass carries the sign, so users of a shift always add it: a water lost is about -18.011.
  shift.mass = sign * WeighCountsExact(shift.counts, ResultQuantity::Mass);
  return shift;
}

// Adds the counts of b (times sign) to a (both sorted by element); false when
// a count falls below zero.
bool AddCounts(ElementCounts& a, const ElementCounts& b, int sign) {
  // An element missing from a is inserted with 0 first, which keeps the order and lets a removal
  // show as a negative count: taking H2O from C6H6 leaves O at -1 and fails. On failure a is left
  // partly changed, so callers must discard it.
  for (const auto& [element, n] : b) {
    auto it = std::lower_bound(a.begin(), a.end(), element, [](const auto& c, uint16_t e) { return c.first < e; });
    if (it == a.end() || it->first != element) it = a.insert(it, {element, 0});
    it->second += sign * n;
    if (it->second < 0) return false;
  }
  std::erase_if(a, [](const auto& c) { return c.second == 0; });
  return true;
}

}  // namespace

std::span<const CCommonShift> CommonShifts() { return kCommonShifts; }

std::optional<CShift> ReadShift(std::string_view text, CShiftError* error) {
  if (text.empty()) return Fail(error, ShiftProblem::Empty, text);
  const size_t equals = text.find('=');
  if (equals != std::string_view::npos) {
    const std::string_view name = text.substr(0, equals);
    if (!GoodName(name)) return Fail(error, ShiftProblem::BadName, name);
    return MakeShift(name, text.substr(equals + 1), error);
  }
  for (const CCommonShift& common : kCommonShifts) {
    // Common names are tried before the signed form, since "-H2O" fits both.
    if (text == common.spec) {
      const std::string_view name = common.spec.starts_with('-') ? common.spec.substr(1) : common.spec;
      return MakeShift(name, std::string(common.sign < 0 ? "-" : "") + std::string(common.formula), error);
    }
  }
  if (text.starts_with('-') || text.starts_with('+')) return MakeShift({}, text, error);
  return Fail(error, ShiftProblem::UnknownName, text);
}

CSideProducts::CSideProducts(const CMassIndex& index, bool deletions, std::vector<CShift> shifts)
    : m_index(index), m_library(index.Masses()), m_shifts(std::move(shifts)) {
  const int parts = m_library.Result().Parts();
  if (deletions) {
    for (int part = 0; part < parts; ++part) {
      // The change is pushed before its number is taken: numbers start at 1, and Mass below looks
      // this entry up.
      m_changes.push_back(CSideChange{true, part, 0});
      Deletions d;
      d.part = part;
      d.change = static_cast<uint32_t>(m_changes.size());
      // One partial combination per entries of the other parts: the parent
      // whose missing part is its list's first entry stands for them all.
      std::array<size_t, 3> sizes{1, 1, 1};
      // With parts of 10 and 20 entries, leaving out the first gives 1 × 20 partial combinations
      // rather than 200 rows.
      for (int p = 0; p < parts; ++p) sizes[static_cast<size_t>(p)] = p == part ? 1 : m_library.PartSize(p);
      std::vector<std::pair<double, int32_t>> sorted;
      for (size_t a = 0; a < sizes[0]; ++a) {
        for (size_t b = 0; b < sizes[1]; ++b) {
          for (size_t c = 0; c < sizes[2]; ++c) {
            const int32_t row = m_library.RowOf({a, b, c});
            const std::optional<double> mass = Mass(row, d.change);
            if (mass && *mass > 0) sorted.emplace_back(*mass, row);
          }
        }
      }
      // Pairs sort by mass, then row, so equal masses have a fixed order. The two lists filled
      // next stay parallel.
      std::sort(sorted.begin(), sorted.end());
      for (const auto& [mass, row] : sorted) {
        d.masses.push_back(mass);
        d.rows.push_back(row);
      }
      m_deletions.push_back(std::move(d));
    }
  }
  for (uint32_t s = 0; s < m_shifts.size(); ++s) m_changes.push_back(CSideChange{false, 0, s});
}

std::optional<ElementCounts> CSideProducts::Counts(int32_t row, uint32_t change) const {
  // A deletion is settled before the parent's mass is looked at, so it does not depend on that
  // mass.
  if (change != 0 && Change(change).deletion) return m_library.CountsWithout(row, Change(change).part);
  if (!m_library.Mass(row)) return std::nullopt;
  if (change == 0) return m_library.Counts(row);
  const CSideChange& c = Change(change);
  const CShift& shift = m_shifts[c.shift];
  ElementCounts counts = m_library.Counts(row);
  if (!AddCounts(counts, shift.counts, shift.sign)) return std::nullopt;
  return counts;
}

uint64_t CSideProducts::CountsKey(int32_t row, uint32_t change) const {
  if (change == 0) return m_library.CountsKey(row);
  const CSideChange& c = Change(change);
  if (c.deletion) return m_library.CountsKeyWithout(row, c.part);
  const CShift& shift = m_shifts[c.shift];
  const uint64_t key = CountsKeyOf(shift.counts);
  // Relies on keys adding up as counts do; unsigned wrap-around does no harm to the sum or
  // difference.
  return shift.sign < 0 ? m_library.CountsKey(row) - key : m_library.CountsKey(row) + key;
}

std::optional<double> CSideProducts::Mass(int32_t row, uint32_t change) const {
  if (change == 0) return m_library.Mass(row);
  const CSideChange& c = Change(change);
  if (c.deletion) {
    const std::optional<ElementCounts> counts = m_library.CountsWithout(row, c.part);
    if (!counts) return std::nullopt;
    return WeighCountsExact(*counts, ResultQuantity::Mass);
  }
  const std::optional<double> parent = m_library.Mass(row);
  if (!parent) return std::nullopt;
  // A formula taken off must be there to take.
  if (m_shifts[c.shift].sign < 0 && !Counts(row, change)) return std::nullopt;
  return *parent + m_shifts[c.shift].mass;
}

std::string CSideProducts::HillFormula(int32_t row, uint32_t change) const {
  if (change == 0) return m_library.HillFormula(row);
  const std::optional<ElementCounts> counts = Counts(row, change);
  return counts ? combicalc::HillFormula(*counts) : std::string();
}

std::string CSideProducts::ProductNumber(int32_t row, uint32_t change) const {
  if (change != 0 && Change(change).deletion) return m_library.ProductNumberWithout(row, Change(change).part);
  return m_library.ProductNumber(row);
}

std::string_view CSideProducts::PartText(int32_t row, uint32_t change, int part) const {
  if (change != 0 && Change(change).deletion && Change(change).part == part) return {};
  return m_library.PartText(row, part);
}

std::string CSideProducts::ChangeText(int32_t row, uint32_t change) const {
  if (change == 0) return {};
  const CSideChange& c = Change(change);
  if (c.deletion) return "-" + std::string(m_library.PartText(row, c.part));
  const CShift& shift = m_shifts[c.shift];
  return (shift.sign < 0 ? "-" : "+") + shift.name;
}

void CSideProducts::AppendCandidates(uint32_t peak, double mz, std::span<const CIon* const> ions,
                                     const CTolerance& tolerance, std::vector<CMatch>& out) const {
  const auto add = [&](uint32_t ion, int32_t row, uint32_t change, double mass) {
    if (mass <= 0) return;
    const double theoretical = ions[ion]->Mz(mass);
    // As for the run's products: an ion of m/z 0 or below is nothing a spectrum shows.
    if (theoretical <= 0 || !tolerance.Accepts(mz, theoretical)) return;
    // The deviation is in ppm of the theoretical value: 500.005 against 500.000 gives 10.
    CMatch m{peak, ion, row, theoretical, (mz - theoretical) / theoretical * 1e6};
    m.side = change;
    out.push_back(m);
  };
  for (uint32_t k = 0; k < ions.size(); ++k) {
    // Marks where this ion's matches begin, so the sorting below leaves earlier entries of out
    // alone.
    const size_t first = out.size();
    const auto [low, high] = NeutralWindow(*ions[k], mz, tolerance);
    for (const Deletions& d : m_deletions) {
      for (size_t i = static_cast<size_t>(std::lower_bound(d.masses.begin(), d.masses.end(), low) - d.masses.begin());
           i < d.masses.size() && d.masses[i] <= high; ++i) {
        // The stored row stands for all parents of the partial combination; replacing its entry
        // for the missing part visits each. From {4, 0, 2} with the second part missing come {4,
        // e, 2}.
        std::array<size_t, 3> entries = m_library.EntriesOf(d.rows[i]);
        for (size_t e = 0; e < m_library.PartSize(d.part); ++e) {
          entries[static_cast<size_t>(d.part)] = e;
          const int32_t parent = m_library.RowOf(entries);
          const std::optional<double> made = m_library.Mass(parent);
          // The parent must itself be makeable, but the mass matched is that of the partial
          // combination.
          if (made && *made > 0) add(k, parent, d.change, d.masses[i]);
        }
      }
    }
    for (uint32_t change = 1; change <= ChangeCount(); ++change) {
      const CSideChange& c = Change(change);
      if (c.deletion) continue;
      const CShift& shift = m_shifts[c.shift];
      // The window is moved back to parent masses: for a shift of -18.011, side products of
      // 482.000 to 482.010 come from parents of 500.011 to 500.021.
      for (size_t i = m_index.LowerBound(low - shift.mass);
           i < m_index.Size() && m_index.MassAt(i) <= high - shift.mass; ++i) {
        const int32_t row = m_index.RowAt(i);
        // Mass alone cannot tell whether the parent holds the formula taken off, so the counts
        // decide.
        if (shift.sign < 0 && !Counts(row, change)) continue;
        add(k, row, change, m_index.MassAt(i) + shift.mass);
      }
    }
    // By m/z; side products of one formula (to the microunit) by parent row, then change.
    const auto begin = out.begin() + static_cast<std::ptrdiff_t>(first);
    std::stable_sort(begin, out.end(), [](const CMatch& x, const CMatch& y) { return x.mz < y.mz; });
    // Masses weighed from counts and masses summed from parent and shift can differ by rounding,
    // so near-equal m/z are grouped before ordering by row. Each is compared with its neighbour,
    // so a chain of small steps forms one group even when its ends lie further apart.
    for (size_t i = first; i < out.size();) {
      size_t j = i + 1;
      while (j < out.size() && out[j].mz - out[j - 1].mz < 1e-6) ++j;
      std::sort(out.begin() + static_cast<std::ptrdiff_t>(i), out.begin() + static_cast<std::ptrdiff_t>(j),
                [](const CMatch& x, const CMatch& y) { return x.row != y.row ? x.row < y.row : x.side < y.side; });
      i = j;
    }
  }
}

}  // namespace combicalc
