/*
 * Weighs element counts in double precision with the values of the bodr table, and converts
 * between formulas and counts. An atom is a number: below kDeuteriumAtom it is a position in the
 * element table, from there on an isotope. ReadElementFormula turns text into pairs of atom and
 * count, WeighCountsExact sums them, and HillFormula writes them back as text.
 */
#include "exactmass.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>

#include "chem/expression.h"
#include "chem/isotopes.h"
#include "io/gbk.h"
#include "ms/bodrelements.h"

namespace combicalc {

// CurrentElementValue indexes the bodr table with positions of the program's own table, so the two
// must have the same length.
static_assert(bodr::kElements.size() == kElementCount, "one current value per element of the program's table");

// The names must match exactly, case included.
std::optional<MassTable> ParseMassTable(std::string_view name) {
  if (name == "classic") return MassTable::Classic;
  if (name == "current") return MassTable::Current;
  return std::nullopt;
}

// An isotope has a single mass, so the quantity matters only for elements.
double CurrentElementValue(int position, ResultQuantity quantity) {
  if (position >= kDeuteriumAtom) return IsotopeAtomMass(position);
  const bodr::Element& e = bodr::kElements[static_cast<size_t>(position)];
  return quantity == ResultQuantity::Weight ? e.weight : e.mass;
}

// Takes element positions only; deuterium, tritium and the isotope labels have no row in this
// table.
std::string_view CurrentElementSymbol(int position) { return bodr::kElements[static_cast<size_t>(position)].symbol; }

std::string_view CurrentTableSource() { return bodr::kSource; }
std::string_view CurrentTableVersion() { return bodr::kVersion; }

double WeighCountsExact(const ElementCounts& counts, ResultQuantity quantity) {
  double sum = 0;
  for (const auto& [element, n] : counts) sum += static_cast<double>(n) * CurrentElementValue(element, quantity);
  return sum;
}

// Reads symbols or isotope labels, each with an optional count, and adds up repeats: CH3CH3 gives
// C 2, H 6. Brackets that are not part of a label fail, and an empty formula succeeds with no
// counts. After a failure counts may hold the atoms read so far.
bool ReadElementFormula(std::string_view formula, ElementCounts& counts) {
  counts.clear();
  size_t i = 0;
  while (i < formula.size()) {
    const size_t start = i;
    if (const size_t label = LabelLength(formula.substr(i))) {
      i += label;
    } else {
      if (!IsAsciiUpper(static_cast<unsigned char>(formula[i]))) return false;
      // All lower-case letters that follow belong to the symbol, so Co is one atom while CO is
      // two.
      ++i;
      while (i < formula.size() && formula[i] >= 'a' && formula[i] <= 'z') ++i;
    }
    const int element = FindAtom(formula.substr(start, i - start));
    if (element < 0) return false;
    int64_t n = 1;
    const size_t digits = i;
    while (i < formula.size() && IsAsciiDigit(static_cast<unsigned char>(formula[i]))) ++i;
    if (i > digits) {
      const auto r = std::from_chars(formula.data() + digits, formula.data() + i, n);
      // Digits too long for 64 bits fail in from_chars; anything above 2147483647 is refused as
      // well.
      if (r.ec != std::errc() || n > std::numeric_limits<int32_t>::max()) return false;
    }
    bool added = false;
    for (auto& [e, total] : counts) {
      if (e == element) {
        total += n;
        added = true;
      }
    }
    if (!added) counts.emplace_back(static_cast<uint16_t>(element), n);
  }
  return true;
}

namespace {

// The element and the mass number of an atom (FindAtom), the mass number 0 for
// an element itself; D and T are hydrogen 2 and 3.
struct AtomName {
  int element = 0;
  int32_t massNumber = 0;
};

AtomName NameOfAtom(int atom) {
  if (atom < kDeuteriumAtom) return {atom, 0};
  if (atom == kDeuteriumAtom) return {0, 2};
  if (atom == kTritiumAtom) return {0, 3};
  // The labels of the isotope table, looked up once.
  static const std::vector<AtomName> labels = [] {
    std::vector<AtomName> out;
    for (int e = 0; e < kElementCount; ++e) {
      for (const Isotope& i : IsotopesOf(e)) {
        const std::string label =
            "[" + std::to_string(i.massNumber) + std::string(ElementTable[static_cast<size_t>(e)].symbol) + "]";
        const int at = FindAtom(label);
        if (at < kDeuteriumAtom) continue;
        // Labels can arrive in any order of atom number, so the table grows to fit the highest one
        // so far.
        if (out.size() <= static_cast<size_t>(at - kDeuteriumAtom))
          out.resize(static_cast<size_t>(at - kDeuteriumAtom) + 1);
        out[static_cast<size_t>(at - kDeuteriumAtom)] = {e, i.massNumber};
      }
    }
    return out;
  }();
  const auto at = static_cast<size_t>(atom - kDeuteriumAtom);
  return at < labels.size() ? labels[at] : AtomName{};
}

}  // namespace

// Merges the counts by element and mass number, sorts them in Hill order and leaves out a count of
// 1: H 6, C 2, O 1 becomes C2H6O.
std::string HillFormula(const ElementCounts& counts) {
  constexpr int kCarbon = 5, kHydrogen = 0;
  struct Item {
    AtomName name;
    int64_t count;
  };
  std::vector<Item> items;
  bool carbon = false;
  for (const auto& [atom, n] : counts) {
    if (n == 0) continue;
    const AtomName name = NameOfAtom(atom);
    carbon = carbon || name.element == kCarbon;
    auto it = std::find_if(items.begin(), items.end(), [&](const Item& x) {
      return x.name.element == name.element && x.name.massNumber == name.massNumber;
    });
    if (it == items.end()) {
      items.push_back({name, n});
    } else {
      it->count += n;
    }
  }
  // Carbon and then hydrogen come first only when carbon is present, an isotope of carbon
  // included. Otherwise all ranks are equal and the symbols alone decide, so hydrogen bromide is
  // written BrH.
  const auto rank = [carbon](int element) {
    if (!carbon) return 2;
    return element == kCarbon ? 0 : element == kHydrogen ? 1 : 2;
  };
  std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
    const int ra = rank(a.name.element), rb = rank(b.name.element);
    if (ra != rb) return ra < rb;
    const std::string_view sa = ElementTable[static_cast<size_t>(a.name.element)].symbol,
                           sb = ElementTable[static_cast<size_t>(b.name.element)].symbol;
    if (sa != sb) return sa < sb;
    // Mass number 0 stands for the plain element, which therefore precedes its isotopes: C before
    // [13C].
    return a.name.massNumber < b.name.massNumber;
  });
  std::string out;
  for (const Item& item : items) {
    // Merging counts of opposite sign can leave zero, which the check on the single counts above
    // does not catch.
    if (item.count == 0) continue;
    const std::string_view symbol = ElementTable[static_cast<size_t>(item.name.element)].symbol;
    if (item.name.massNumber == 0) {
      out += symbol;
    } else if (item.name.element == kHydrogen && item.name.massNumber <= 3) {
      out += item.name.massNumber == 2 ? "D" : "T";
    } else {
      out += "[" + std::to_string(item.name.massNumber) + std::string(symbol) + "]";
    }
    if (item.count != 1) out += std::to_string(item.count);
  }
  return out;
}

// Gives nothing for a formula that cannot be read, which keeps it apart from the 0 of an empty
// one.
std::optional<double> WeighFormulaExact(std::string_view formula, ResultQuantity quantity) {
  ElementCounts counts;
  if (!ReadElementFormula(formula, counts)) return std::nullopt;
  return WeighCountsExact(counts, quantity);
}

}  // namespace combicalc
