/*
 * Builds 300 small random libraries from the pool, runs each through a fake dialog, and holds its
 * rows against products made one at a time by MakeProductLiteral. One seeded generator picks the
 * order, list lengths, entries, display and quantity. The literal products start from the result's
 * own prepared entries, so the test compares how entries are joined, not how they are read.
 */
#include <gtest/gtest.h>

#include <random>

#include "runfixture.h"

namespace combicalc::test {
namespace {

// Entries that take every way through a product: ordinary formulas, hydrates,
// peptides with and without end groups, isotopes (D and labels, which make
// irregular formulas and symbol forms), counts that overflow when products add
// up, and entries without hydrogen or oxygen that make impossible products.
const char* const kPool[] = {
    "C6H12O6",
    "H2O",
    "CuSO4.5H2O",
    "Ca(OH)2",
    "GlyAla",
    "CH3COOHGlyAlaNH3",
    "HGlyAlaOH",
    "MeOH",
    "PhCOOH",
    "Pr",
    "NaCl",
    "CysMet",
    "D2O",
    "[13C]H4",
    "C5[13C]H12O6",
    "Gly400000000",
    "C1500000000",
    "H",
    "O",
    "CH",
    "C",
    "OH",
    "HO",
    "Aa",
    "Lw2O3",
    "Ac2O",
    "EtOAc",
    "CD3OD",
    "(CH2)12",
    "[15N]H3",
    "[13C]H3COOHGly",
    "BuOH",
    "Gly3",
    "GlyH2",
    "H1000000000O3",
    "TrpTrpTrp",
    "K4Fe(CN)6.3H2O",
    "NH4Cl",
};

TEST(LiteralProducts, FastProductsEqualTheLiteralSteps) {
  std::mt19937 random(4242);
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
  const std::string_view orders[] = {kOrderTB1B2, kOrderB1TB2, kOrderB1B2T, kOrderTB1, kOrderB1T};
  int rowsCompared = 0;
  for (int library = 0; library < 300; ++library) {
    CCalcModel model;
    CFakeDialog dialog(model);
    dialog.Open();
    const size_t order = pick(5);
    for (ListKind kind : kAllKinds) {
      // Orders 3 and 4 are the two-part ones, without a second block, so its list stays empty.
      if (kind == ListKind::Block2 && order >= 3) continue;
      const size_t n = 1 + pick(4);
      for (size_t i = 0; i < n; ++i) model.List(kind).Append(Gbk(kPool[pick(std::size(kPool))]));
    }
    dialog.FocusByUser(ControlId::OrderBox);
    dialog.ChooseOrder(orders[order]);
    dialog.ClickSymbolDisplay(pick(2) ? SymbolDisplay::Symbol : SymbolDisplay::NonSymbol);
    dialog.ClickQuantity(pick(2) ? ResultQuantity::Mass : ResultQuantity::Weight);
    const auto result = RunCombination(model, dialog);
    ASSERT_TRUE(result) << library;

    // The parts of each row, in loop order.
    const auto& kinds = result->PartKinds();
    const auto& outer = result->Prepared(kinds[0]);
    const auto& second = result->Prepared(kinds[1]);
    const auto& third = result->Prepared(kinds[2]);
    // Pointers to the entries held by result, which must outlive parts. The last part varies
    // fastest: with lists of 2 and 3, index 4 pairs the second entries of both.
    std::vector<std::vector<const CPreparedEntry*>> parts;
    for (const auto& a : outer) {
      for (const auto& b : second) {
        if (result->Parts() == 2) {
          parts.push_back({&a, &b});
          continue;
        }
        for (const auto& c : third) parts.push_back({&a, &b, &c});
      }
    }
    const bool symbols = result->Display() == SymbolDisplay::Symbol;
    size_t i = 0;
    result->ForEachRow([&](const CProductRow& row) {
      // A failed assertion leaves only this callback. i then stays put, so surplus rows fail here
      // too instead of reading past the end of parts.
      ASSERT_LT(i, parts.size());
      const LiteralProduct literal = MakeProductLiteral(parts[i], result->Quantity(), true);
      SCOPED_TRACE(Utf8(literal.formula));
      EXPECT_EQ(row.productText, symbols ? literal.symbolText : literal.formula);
      EXPECT_EQ(row.weighed, literal.weighed);
      if (literal.weighed) {
        // Exact, without a tolerance: both ways must arrive at the same double.
        EXPECT_EQ(row.value, literal.value);
      }
      for (size_t p = 0; p < parts[i].size(); ++p) {
        EXPECT_EQ(row.partTexts[p], symbols ? parts[i][p]->symbolForm : parts[i][p]->formula);
      }
      ++i;
      ++rowsCompared;
    });
    // Catches a run that stops short of the full set of combinations.
    EXPECT_EQ(i, parts.size());
  }
  // Lists average 2.5 entries, so about 15.6 rows for three parts and 6.25 for two: some 3500 are
  // expected.
  EXPECT_GT(rowsCompared, 3000);
}

}  // namespace
}  // namespace combicalc::test
