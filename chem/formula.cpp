#include "formula.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "expression.h"
#include "io/gbk.h"
#include "isotopes.h"

namespace combicalc {
namespace {

// Symbols are short: comparing them byte by byte beats a call to memcmp.
bool SameSymbol(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

bool FitsInt32(int64_t v) {
  return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

void AppendNumber(std::string& out, int64_t v) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
  out.append(buffer, result.ptr);
}

struct Entry {
  std::string_view symbol;
  int64_t count;
  bool merged = false;  // added into an earlier entry of the same symbol
};

// Adds every later entry of a symbol into its first entry, which keeps its
// place; the later ones drop to 0 and are marked. Short lists are searched
// directly; long ones (an expression can hold many thousands of pairs) go
// through a hash map.
void MergeBySymbol(std::vector<Entry>& entries) {
  auto mergeInto = [](Entry& first, Entry& later) {
    first.count += later.count;
    later.count = 0;
    later.merged = true;
  };
  constexpr size_t kDirectLimit = 48;
  if (entries.size() <= kDirectLimit) {
    for (size_t i = 0; i < entries.size(); ++i) {
      for (size_t j = 0; j < i; ++j) {
        if (!entries[j].merged && SameSymbol(entries[j].symbol, entries[i].symbol)) {
          mergeInto(entries[j], entries[i]);
          break;
        }
      }
    }
    return;
  }
  // Room for the symbols, which are far fewer than the entries of a long text.
  std::unordered_map<std::string_view, size_t> first;
  first.reserve(std::min<size_t>(entries.size(), 256));
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto [it, inserted] = first.try_emplace(entries[i].symbol, i);
    if (!inserted) mergeInto(entries[it->second], entries[i]);
  }
}

constexpr std::string_view kCompositionLetters = "CHONS";

}  // namespace

std::optional<std::string> ExpandSymbols(std::string& text) {
  PairReading reading;
  ReadPairs(text, reading, false);
  if (reading.tooLarge) return std::nullopt;
  const auto& pairs = reading.pairs;

  // The first piece is the first symbol; the second-last piece is the last
  // symbol, or a count when the text ends in a symbol without a count.
  const bool begins = !pairs.empty() && IsEndGroup(pairs.front().symbol);
  const bool ends = !pairs.empty() && IsEndGroup(reading.pieceBeforeLast);

  // Each amino acid or group adds up to five entries, which grow the list as
  // they come: room for five per pair made a text of a megabyte ask for a
  // hundred.
  std::vector<Entry> list;
  list.reserve(pairs.size() + 16);
  for (const Pair& p : pairs) list.push_back({p.symbol, p.count});

  // Symbol form: the pairs merged by symbol, as written; a total of 0 is written.
  MergeBySymbol(list);
  std::string symbolForm;
  symbolForm.reserve(text.size());
  for (const Entry& e : list) {
    if (e.merged) continue;
    if (!FitsInt32(e.count)) return std::nullopt;
    symbolForm.append(e.symbol);
    if (e.count != 1) AppendNumber(symbolForm, e.count);
  }
  // The expansion starts again from the pairs with their own counts.
  for (size_t i = 0; i < pairs.size(); ++i) list[i] = {pairs[i].symbol, pairs[i].count};

  // Expansion: each amino-acid or group symbol appends its element counts and
  // keeps its place with count 0.
  int64_t residues = 0;
  const size_t pairCount = list.size();
  for (size_t i = 0; i < pairCount; ++i) {
    const int row = FindResidue(list[i].symbol);
    if (row < 0) continue;
    const ResidueRow& residue = ResidueTable[static_cast<size_t>(row)];
    const int64_t times = list[i].count;
    if (IsAminoAcid(row)) {
      residues += times;
      if (!FitsInt32(residues)) return std::nullopt;
    }
    for (size_t k = 0; k < residue.letters.size(); ++k) {
      const int64_t count = times * residue.counts[k];
      if (!FitsInt32(count)) return std::nullopt;
      const size_t letter = kCompositionLetters.find(residue.letters[k]);
      list.push_back({kCompositionLetters.substr(letter, 1), count});
    }
    list[i].count = 0;
  }

  MergeBySymbol(list);

  // Peptide water rule: one water per bond between amino acids, plus one for an
  // element or group symbol at either end. Applied to the hydrogen and oxygen
  // totals even when that element stands in one entry only, so that Gly3 is the
  // tripeptide, like GlyGlyGly.
  if (residues != 0) {
    const int64_t waters = residues - 1 + (begins ? 1 : 0) + (ends ? 1 : 0);
    bool hydrogenDone = false;
    bool oxygenDone = false;
    for (Entry& e : list) {
      if (!hydrogenDone && e.symbol == "H") {
        e.count -= 2 * waters;
        hydrogenDone = true;
      } else if (!oxygenDone && e.symbol == "O") {
        e.count -= waters;
        oxygenDone = true;
      }
    }
  }

  std::string elementFormula;
  elementFormula.reserve(text.size() + 16);
  for (const Entry& e : list) {
    if (e.count == 0) continue;
    if (!FitsInt32(e.count)) return std::nullopt;
    elementFormula.append(e.symbol);
    AppendNumber(elementFormula, e.count);
  }
  text = std::move(elementFormula);
  return symbolForm;
}

double WeighFormula(std::string& text, ResultQuantity quantity, std::string& badSymbol) {
  PairReading reading;
  ReadPairs(text, reading, false);
  if (reading.tooLarge) return kTooLargeValue;

  float sum = 0.0f;
  std::string canonical;
  canonical.reserve(text.size());
  for (const Pair& p : reading.pairs) {
    const int element = FindElement(p.symbol);
    double value = 0;
    if (element >= 0) {
      value = ElementValue(element, quantity);
    } else if (const std::optional<Nuclide> nuclide = FindNuclide(p.symbol)) {
      value = nuclide->mass;  // an isotope weighs its exact mass in both columns
    } else {
      badSymbol.assign(p.symbol);
      return kBadSymbolValue;
    }
    // The product in double precision, then rounded; the sum is rounded to
    // single precision after every addition.
    const float product = static_cast<float>(static_cast<double>(p.count) * value);
    sum = sum + product;
    canonical.append(p.symbol);
    if (p.count != 1) AppendNumber(canonical, p.count);
  }
  text = std::move(canonical);
  return static_cast<double>(sum);
}

std::optional<std::string> RemoveWater(std::string& text, int32_t n) {
  PairReading reading;
  ReadPairs(text, reading, false);
  if (reading.tooLarge) return std::nullopt;

  std::string out;
  out.reserve(text.size());
  for (const Pair& p : reading.pairs) {
    int64_t count = p.count;
    if (p.symbol == "H") count -= 2 * static_cast<int64_t>(n);
    if (p.symbol == "O") count -= n;
    if (!FitsInt32(count)) return std::nullopt;
    if (count == 0) continue;
    out.append(p.symbol);
    AppendNumber(out, count);
  }
  text = std::move(out);
  return text;
}

namespace {

struct HillTerm {
  std::string_view symbol;
  int element;         // position in the element table
  int32_t massNumber;  // 0 for the element's own symbol
  int64_t count;
};

}  // namespace

std::optional<std::string> HillFormula(std::string_view formula) {
  constexpr int kCarbon = 5;
  constexpr int kHydrogen = 0;
  std::vector<HillTerm> terms;
  size_t i = 0;
  while (i < formula.size()) {
    const size_t start = i;
    if (const size_t label = LabelLength(formula.substr(i))) {
      i += label;
    } else if (IsAsciiUpper(static_cast<unsigned char>(formula[i]))) {
      ++i;
      while (i < formula.size() && formula[i] >= 'a' && formula[i] <= 'z') ++i;
    } else {
      return std::nullopt;
    }
    const std::string_view symbol = formula.substr(start, i - start);
    HillTerm term{symbol, FindElement(symbol), 0, 1};
    if (term.element < 0) {
      const std::optional<Nuclide> nuclide = FindNuclide(symbol);
      if (!nuclide) return std::nullopt;
      term.element = nuclide->element;
      term.massNumber = nuclide->massNumber;
    }
    const size_t digits = i;
    while (i < formula.size() && IsAsciiDigit(static_cast<unsigned char>(formula[i]))) ++i;
    if (i > digits) {
      const auto r = std::from_chars(formula.data() + digits, formula.data() + i, term.count);
      if (r.ec != std::errc() || !FitsInt32(term.count)) return std::nullopt;
    }
    const auto same = std::find_if(terms.begin(), terms.end(), [&](const HillTerm& t) { return t.symbol == symbol; });
    if (same != terms.end()) {
      same->count += term.count;
    } else {
      terms.push_back(term);
    }
  }

  const bool carbon =
      std::any_of(terms.begin(), terms.end(), [](const HillTerm& t) { return t.element == kCarbon && t.count != 0; });
  auto key = [carbon](const HillTerm& t) {
    const int rank = !carbon ? 2 : t.element == kCarbon ? 0 : t.element == kHydrogen ? 1 : 2;
    const bool label = t.symbol.starts_with('[');
    return std::make_tuple(rank, ElementTable[static_cast<size_t>(t.element)].symbol, label, t.massNumber);
  };
  std::sort(terms.begin(), terms.end(), [&](const HillTerm& a, const HillTerm& b) { return key(a) < key(b); });

  std::string hill;
  for (const HillTerm& t : terms) {
    if (t.count == 0) continue;
    hill.append(t.symbol);
    if (t.count != 1) AppendNumber(hill, t.count);
  }
  return hill;
}

}  // namespace combicalc
