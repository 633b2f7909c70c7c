#pragma once
// Small libraries run without a window, for the mass-spectrum tests.

#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "io/gbk.h"
#include "model/calcmodel.h"
#include "model/headlessservices.h"
#include "model/texts.h"
#include "run/combination.h"

namespace combicalc::test {

struct LibraryLists {
  std::vector<std::string_view> templates, block1, block2;
  bool numbered = true;
  bool symbols = false;
};

// Runs the lists in the order T+B1+B2 (T+B1 without building block two),
// numbered T1.., 1.., a.. when numbered.
inline std::optional<CCombinationResult> RunLibrary(const LibraryLists& lists) {
  CCalcModel model;
  const std::vector<std::string_view>* all[3] = {&lists.templates, &lists.block1, &lists.block2};
  const char* starts[3] = {"T1", "1", "a"};
  for (ListKind kind : kAllKinds) {
    for (std::string_view e : *all[Index(kind)]) model.List(kind).Append(std::string(e));
    if (lists.numbered && !all[Index(kind)]->empty()) {
      model.List(kind).startNumber = starts[Index(kind)];
      model.List(kind).direction = NumberingDirection::Increase;
    }
  }
  model.combinationOrder = TextGbk(lists.block2.empty() ? modeltext::kOrderTB1 : modeltext::kOrderTB1B2);
  model.symbolDisplay = lists.symbols ? SymbolDisplay::Symbol : SymbolDisplay::NonSymbol;
  model.resultQuantity = ResultQuantity::Mass;
  CHeadlessServices services;
  return RunCombination(model, services);
}

// The product formulas as the report shows them (a formula display), by row from 1.
inline std::vector<std::string> ReportFormulas(const CCombinationResult& result) {
  std::vector<std::string> formulas(1);
  result.ForEachRow([&](const CProductRow& row) { formulas.emplace_back(row.productText); });
  return formulas;
}

// Lists drawn at random from entries of every kind a chemist's lists hold:
// formulas, residues, hydrates, abbreviations, a product of one element, and
// entries no bond can take water from.
class CRandomLists {
 public:
  explicit CRandomLists(uint32_t seed) : m_random(seed) {}
  std::vector<std::string_view> Pick(size_t n) {
    static constexpr std::string_view kPool[] = {"C2H4O2", "GlyAla",  "CuSO4.5H2O", "NH3",  "CH5N",   "C",   "NaCl",
                                                 "H2",     "Ca(OH)2", "C6H12O6",    "MeOH", "PhCOOH", "Leu", "PrCl3",
                                                 "H2O",    "O2",      "C8H10N4O2",  "D2O",  "AcNH2"};
    std::vector<std::string_view> list;
    for (size_t i = 0; i < n; ++i) list.push_back(kPool[m_random() % std::size(kPool)]);
    return list;
  }

 private:
  std::mt19937 m_random;
};

}  // namespace combicalc::test
