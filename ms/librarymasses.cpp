#include "librarymasses.h"

#include <algorithm>
#include <charconv>

#include "chem/chem.h"

namespace combicalc {
namespace {

constexpr int kHydrogen = 0;
constexpr int kOxygen = 7;
// Propyl and praseodymium share a symbol: a product holding the element is made
// by reading its joined text, which reads the group.
constexpr int kPraseodymium = 58;
// Counts below this can be summed over three parts without leaving 32 bits.
constexpr int32_t kSimpleCountLimit = 1 << 28;

uint64_t ElementKey(int position) {
  uint64_t z = static_cast<uint64_t>(position) + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return (z ^ (z >> 31)) | 1;
}

void AppendCount(std::string& out, int64_t count) {
  char buffer[24];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, count);
  out.append(buffer, r.ptr);
}

int64_t CountOf(const ElementCounts& counts, int element) {
  for (const auto& [e, n] : counts) {
    if (e == element) return n;
  }
  return 0;
}

}  // namespace

CLibraryMasses::CLibraryMasses(const CCombinationResult& result)
    : m_result(result),
      m_parts(result.Parts()),
      m_rows(result.RowCount()),
      m_waters(result.Parts() - 1),
      m_water(static_cast<double>(m_waters) * (2 * CurrentElementValue(kHydrogen, ResultQuantity::Mass) +
                                               CurrentElementValue(kOxygen, ResultQuantity::Mass))) {
  for (int p = 0; p < m_parts; ++p) {
    const auto& list = result.Prepared(result.PartKinds()[static_cast<size_t>(p)]);
    m_lists[static_cast<size_t>(p)] = &list;
    m_sizes[static_cast<size_t>(p)] = list.size();
    auto& data = m_data[static_cast<size_t>(p)];
    data.reserve(list.size());
    for (const CPreparedEntry& entry : list) {
      EntryData d;
      d.simple = entry.regularFormula;
      for (const auto& [element, n] : entry.elements) {
        d.simple = d.simple && element != kPraseodymium && n < kSimpleCountLimit;
        d.mass += n * CurrentElementValue(element, ResultQuantity::Mass);
        d.weight += n * CurrentElementValue(element, ResultQuantity::Weight);
        if (element == kHydrogen) d.hydrogen += n;
        if (element == kOxygen) d.oxygen += n;
        d.key += static_cast<uint64_t>(n) * ElementKey(element);
      }
      data.push_back(d);
    }
  }
}

CLibraryMasses::Indices CLibraryMasses::Split(int32_t row) const {
  Indices at;
  auto rest = static_cast<size_t>(row - 1);
  for (int p = m_parts - 1; p >= 0; --p) {
    at.entry[static_cast<size_t>(p)] = rest % m_sizes[static_cast<size_t>(p)];
    rest /= m_sizes[static_cast<size_t>(p)];
  }
  return at;
}

bool CLibraryMasses::Simple(const Indices& at) const {
  for (int p = 0; p < m_parts; ++p) {
    if (!m_data[static_cast<size_t>(p)][at.entry[static_cast<size_t>(p)]].simple) return false;
  }
  return true;
}

std::array<const CPreparedEntry*, 3> CLibraryMasses::Parts(int32_t row) const {
  const Indices at = Split(row);
  std::array<const CPreparedEntry*, 3> parts{};
  for (int p = 0; p < m_parts; ++p)
    parts[static_cast<size_t>(p)] = &(*m_lists[static_cast<size_t>(p)])[at.entry[static_cast<size_t>(p)]];
  return parts;
}

ElementCounts CLibraryMasses::LiteralCounts(int32_t row, std::string* formula) const {
  const auto parts = Parts(row);
  std::string text;
  for (int p = 0; p < m_parts; ++p) text += parts[static_cast<size_t>(p)]->formula;
  ElementCounts counts;
  if (NormalizeExpression(text) != kStatusAllRight || !ExpandSymbols(text) || !ReadElementFormula(text, counts)) {
    counts.clear();
  }
  if (formula) {
    *formula = MakeProductLiteral({parts.begin(), parts.begin() + m_parts}, ResultQuantity::Mass, false).formula;
  }
  return counts;
}

ElementCounts CLibraryMasses::SimpleCounts(const Indices& at, bool sorted) const {
  ElementCounts counts;
  for (int p = 0; p < m_parts; ++p) {
    const CPreparedEntry& entry = (*m_lists[static_cast<size_t>(p)])[at.entry[static_cast<size_t>(p)]];
    for (const auto& [element, n] : entry.elements) {
      auto it = std::find_if(counts.begin(), counts.end(), [e = element](const auto& c) { return c.first == e; });
      if (it == counts.end()) {
        counts.emplace_back(element, n);
      } else {
        it->second += n;
      }
    }
  }
  if (sorted) std::sort(counts.begin(), counts.end());
  return counts;
}

double CLibraryMasses::ReportValue(int32_t row, ResultQuantity quantity) const {
  const Indices at = Split(row);
  ElementCounts counts;
  if (Simple(at)) {
    counts = SimpleCounts(at, false);
  } else {
    counts = LiteralCounts(row, nullptr);
  }
  for (auto& [element, n] : counts) {
    if (element == kHydrogen && n != 0) n -= 2 * m_waters;
    if (element == kOxygen && n != 0) n -= m_waters;
  }
  return WeighCountsExact(counts, quantity);
}

std::optional<double> CLibraryMasses::Weighed(double summed, int64_t hydrogen, int64_t oxygen) const {
  if (hydrogen < 2 * m_waters || oxygen < m_waters) return std::nullopt;
  return summed - m_water;
}

std::optional<double> CLibraryMasses::Mass(int32_t row) const {
  const Indices at = Split(row);
  if (!Simple(at)) {
    const ElementCounts counts = LiteralCounts(row, nullptr);
    if (counts.empty()) return std::nullopt;
    return Weighed(WeighCountsExact(counts, ResultQuantity::Mass), CountOf(counts, kHydrogen),
                   CountOf(counts, kOxygen));
  }
  double mass = 0;
  int64_t hydrogen = 0, oxygen = 0;
  for (int p = 0; p < m_parts; ++p) {
    const EntryData& d = m_data[static_cast<size_t>(p)][at.entry[static_cast<size_t>(p)]];
    mass += d.mass;
    hydrogen += d.hydrogen;
    oxygen += d.oxygen;
  }
  return Weighed(mass, hydrogen, oxygen);
}

void CLibraryMasses::AppendAllMasses(std::vector<double>& masses, std::vector<int32_t>& rows) const {
  // Two parts run as three with a middle list of one empty entry.
  static const std::vector<EntryData> kNothing(1, EntryData{0, 0, 0, 0, 0, true});
  const std::vector<EntryData>& first = m_data[0];
  const std::vector<EntryData>& second = m_parts == 3 ? m_data[1] : kNothing;
  const std::vector<EntryData>& third = m_parts == 3 ? m_data[2] : m_data[1];
  int32_t row = 0;
  for (const EntryData& a : first) {
    for (const EntryData& b : second) {
      // Summed in the order Mass() sums, so that both give the same double.
      const double ab = a.mass + b.mass;
      const int64_t hydrogen = a.hydrogen + b.hydrogen, oxygen = a.oxygen + b.oxygen;
      const bool simple = a.simple && b.simple;
      for (const EntryData& c : third) {
        ++row;
        const std::optional<double> mass =
            simple && c.simple ? Weighed(ab + c.mass, hydrogen + c.hydrogen, oxygen + c.oxygen) : Mass(row);
        if (mass) {
          masses.push_back(*mass);
          rows.push_back(row);
        }
      }
    }
  }
}

std::string CLibraryMasses::Formula(int32_t row) const {
  const Indices at = Split(row);
  std::string formula;
  if (!Simple(at)) {
    LiteralCounts(row, &formula);
    return formula;
  }
  ElementCounts counts = SimpleCounts(at, false);
  bool weighed = true;
  for (auto& [element, n] : counts) {
    if (element == kHydrogen && n != 0) n -= 2 * m_waters;
    if (element == kOxygen && n != 0) n -= m_waters;
    weighed = weighed && n >= 0;
  }
  // The report writes every count of a product it cannot weigh, 1 included.
  for (const auto& [element, n] : counts) {
    if (n == 0) continue;
    formula.append(ElementTable[element].symbol);
    if (!weighed || n != 1) AppendCount(formula, n);
  }
  return formula;
}

std::string CLibraryMasses::HillFormula(int32_t row) const { return combicalc::HillFormula(Counts(row)); }

ElementCounts CLibraryMasses::Counts(int32_t row) const {
  const Indices at = Split(row);
  ElementCounts counts = Simple(at) ? SimpleCounts(at, true) : LiteralCounts(row, nullptr);
  std::sort(counts.begin(), counts.end());
  for (auto& [element, n] : counts) {
    if (element == kHydrogen) n -= 2 * m_waters;
    if (element == kOxygen) n -= m_waters;
  }
  std::erase_if(counts, [](const auto& c) { return c.second == 0; });
  return counts;
}

uint64_t CLibraryMasses::CountsKey(int32_t row) const {
  const Indices at = Split(row);
  if (!Simple(at)) return CountsKeyOf(Counts(row));
  uint64_t key = 0;
  for (int p = 0; p < m_parts; ++p) key += m_data[static_cast<size_t>(p)][at.entry[static_cast<size_t>(p)]].key;
  return key - static_cast<uint64_t>(m_waters) * (2 * ElementKey(kHydrogen) + ElementKey(kOxygen));
}

uint64_t CountsKeyOf(const ElementCounts& counts) {
  uint64_t key = 0;
  for (const auto& [element, n] : counts) key += static_cast<uint64_t>(n) * ElementKey(element);
  return key;
}

int32_t CLibraryMasses::RowOf(const std::array<size_t, 3>& entries) const {
  size_t row = 0;
  for (int p = 0; p < m_parts; ++p) row = row * m_sizes[static_cast<size_t>(p)] + entries[static_cast<size_t>(p)];
  return static_cast<int32_t>(row + 1);
}

std::optional<ElementCounts> CLibraryMasses::CountsWithout(int32_t row, int missing) const {
  const Indices at = Split(row);
  const auto parts = Parts(row);
  ElementCounts counts;
  bool simple = true;
  std::string text;
  for (int p = 0; p < m_parts; ++p) {
    if (p == missing) continue;
    const size_t i = static_cast<size_t>(p);
    simple = simple && m_data[i][at.entry[i]].simple;
    text += parts[i]->formula;
    for (const auto& [element, n] : parts[i]->elements) {
      auto it = std::find_if(counts.begin(), counts.end(), [e = element](const auto& c) { return c.first == e; });
      if (it == counts.end()) {
        counts.emplace_back(element, n);
      } else {
        it->second += n;
      }
    }
  }
  if (!simple) {
    // As LiteralCounts: the joined text read again.
    counts.clear();
    if (NormalizeExpression(text) != kStatusAllRight || !ExpandSymbols(text) || !ReadElementFormula(text, counts))
      return std::nullopt;
  }
  std::sort(counts.begin(), counts.end());
  const int64_t waters = m_waters - 1;
  if (CountOf(counts, kHydrogen) < 2 * waters || CountOf(counts, kOxygen) < waters) return std::nullopt;
  for (auto& [element, n] : counts) {
    if (element == kHydrogen) n -= 2 * waters;
    if (element == kOxygen) n -= waters;
  }
  std::erase_if(counts, [](const auto& c) { return c.second == 0; });
  return counts;
}

uint64_t CLibraryMasses::CountsKeyWithout(int32_t row, int missing) const {
  const Indices at = Split(row);
  uint64_t key = 0;
  for (int p = 0; p < m_parts; ++p) {
    if (p == missing) continue;
    const EntryData& d = m_data[static_cast<size_t>(p)][at.entry[static_cast<size_t>(p)]];
    if (!d.simple) return CountsKeyOf(CountsWithout(row, missing).value_or(ElementCounts{}));
    key += d.key;
  }
  return key - static_cast<uint64_t>(m_waters - 1) * (2 * ElementKey(kHydrogen) + ElementKey(kOxygen));
}

std::string CLibraryMasses::ProductNumberWithout(int32_t row, int missing) const {
  std::string number;
  const auto parts = Parts(row);
  for (int p = 0; p < m_parts; ++p) {
    if (p != missing) number += parts[static_cast<size_t>(p)]->number;
  }
  return number;
}

std::string CLibraryMasses::ProductNumber(int32_t row) const {
  std::string number;
  for (const CPreparedEntry* part : Parts(row)) {
    if (part) number += part->number;
  }
  return number;
}

std::string_view CLibraryMasses::PartText(int32_t row, int part) const {
  const CPreparedEntry* entry = Parts(row)[static_cast<size_t>(part)];
  return m_result.Display() == SymbolDisplay::Symbol ? entry->symbolForm : entry->formula;
}

}  // namespace combicalc
