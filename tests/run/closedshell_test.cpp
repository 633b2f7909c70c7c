#include "run/closedshell.h"

#include <gtest/gtest.h>

#include "io/gbk.h"
#include "runfixture.h"

namespace combicalc::test {
namespace {

using Log = std::vector<std::string>;

// Formulas as the engine writes them, judged by the rule.
TEST(ClosedShell, JudgesFormulas) {
  struct Case {
    std::string_view formula;
    Composition kind;
  } cases[] = {
      {"CH4", Composition::Sound},
      {"C4H7O3N", Composition::Sound},  // N-acetylglycine
      {"C2H5O2N", Composition::Sound},
      {"CH3", Composition::OddElectron},
      {"C4H6O2N", Composition::OddElectron},  // acetyl joined to glycine less a water
      {"NO", Composition::OddElectron},       // a real radical is odd too
      {"CH2D", Composition::OddElectron},
      {"C2H502N", Composition::TooMuchHydrogen},  // 0 typed for O
      {"C6H126", Composition::TooMuchHydrogen},
      {"CH5Cl", Composition::TooMuchHydrogen},
      {"D2O", Composition::Sound},
      {"CD3OD", Composition::Sound},
      {"[13C]H4", Composition::Sound},
      {"[13C]H3", Composition::OddElectron},
      {"H2", Composition::Sound},  // the most hydrogen the rule allows: an open chain
      {"C2H6", Composition::Sound},
      {"C2H8", Composition::TooMuchHydrogen},
      {"NH4Cl", Composition::Sound},       // salts: N takes four bonds
      {"N2H8SO4", Composition::Sound},     // (NH4)2SO4
      {"Na2CO13H20", Composition::Sound},  // Na2CO3.10H2O: each oxygen may be a water
      {"NaBH4", Composition::Sound},
      {"BH3O3", Composition::Sound},  // boric acid: boron is of odd valence
      {"PCl5", Composition::Sound},
      {"SF6", Composition::Sound},
      {"NaCl", Composition::Sound},
      {"CuSO9H10", Composition::NotJudged},  // copper: valences the rule does not know
      {"C6H12O6Fe", Composition::NotJudged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    EXPECT_EQ(Judge(TallyFormula(c.formula)), c.kind);
  }
  // Waters taken off change nothing the rule counts.
  CCompositionTally sum = TallyFormula("C2H4O2");
  AddTally(sum, TallyFormula("C2H5O2N"));
  const CCompositionTally product = TallyFormula("C4H7O3N");
  EXPECT_EQ(sum.oddValence % 2, product.oddValence % 2);
  EXPECT_EQ(sum.hydrogenExcess, product.hydrogenExcess);
  EXPECT_EQ(sum.hydrogen, product.hydrogen + 2);
  EXPECT_EQ(sum.oxygen, product.oxygen + 1);
  // Only H makes the water a bond takes off; D and labelled hydrogen do not.
  EXPECT_EQ(TallyFormula("H2O").hydrogen, 2);
  EXPECT_EQ(TallyFormula("D2O").hydrogen, 0);
  EXPECT_EQ(TallyFormula("[2H]HO").hydrogen, 1);
}

class UnsoundProducts : public RunFixture {};

TEST_F(UnsoundProducts, CountedWithTheFirstExampleAndTheHint) {
  // AcGly and AcAla lose a water to their own group: every product of theirs is odd.
  Fill(ListKind::Template, {"Gly", "AcGly", "CH3COOHGly", "AcAla"});
  Fill(ListKind::Block1, {"Ala", "Phe"});
  Fill(ListKind::Block2, {"NH3", "CH3OH", "C"});
  Start(ListKind::Template, "P1", NumberingDirection::Increase);
  Start(ListKind::Block1, "1", NumberingDirection::Increase);
  Start(ListKind::Block2, "a", NumberingDirection::Increase);
  Order(kOrderTB1B2);
  const auto result = Run();
  ASSERT_TRUE(result);
  const CUnsoundProducts found = FindUnsoundProducts(*result);
  // Two templates x two amino acids x three amines (C takes the water from the others).
  EXPECT_EQ(found.oddElectron, 12);
  EXPECT_EQ(found.tooMuchHydrogen, 0);
  EXPECT_EQ(found.firstRow, 7);
  EXPECT_EQ(found.firstNumber, "P21a");
  EXPECT_EQ(found.firstFormula, "C7H12O2N3");
  EXPECT_TRUE(found.impossibleEntries.empty());
  dialog.TakeLog();
  TellUnsoundProducts(*result, dialog);
  EXPECT_EQ(
      dialog.TakeLog(),
      (Log{"Message 提示 information: 有12个组合分子的分子式不可能属于闭壳层分子（氢、卤素、氮、磷、硼和碱金属的原子数"
           "之和为奇数），例如第7行（P21a）的 C7H12O2N3。端基请按它所来自的整分子书写，成键时脱去的水才会得到正确"
           "的分子式：N-乙酰基写作乙酸，如 CH3COOHGly（C4H7NO3），而不是 AcGly（C4H6NO2）。"}));
}

TEST_F(UnsoundProducts, EntriesNoMoleculeCanHaveAreNamed) {
  Fill(ListKind::Template, {"CH3COOH", "C2H502N"});
  Fill(ListKind::Block1, {"CH3OH"});
  Order(kOrderTB1);
  const auto result = Run();
  ASSERT_TRUE(result);
  const CUnsoundProducts found = FindUnsoundProducts(*result);
  EXPECT_EQ(found.tooMuchHydrogen, 1);
  EXPECT_EQ(found.oddElectron, 0);
  EXPECT_EQ(found.firstRow, 2);
  EXPECT_EQ(found.firstNumber, "");
  EXPECT_EQ(found.impossibleEntries, (std::vector<std::string>{"C2H502N"}));
  dialog.TakeLog();
  TellUnsoundProducts(*result, dialog);
  const Log told = dialog.TakeLog();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0],
            "Message 提示 information: 有1个组合分子的氢原子多于其余原子所能连接的数目，例如第2行的 C3H504N。"
            "列表项“C2H502N”的组成不可能属于任何分子：氢原子过多（是否把字母 O 写成了数字 0？）。");
}

// A sound library, one of elements the rule does not judge, or odd products
// that cannot be made (无法计算: no water to give) get no note.
TEST(UnsoundProductsNone, NoNoteOnASoundLibrary) {
  struct Case {
    std::vector<std::string> templates, block1;
  } cases[] = {
      {{"CH3COOHGly", "GlyAla", "CuSO4.5H2O", "C6H5COOH", "Fe"}, {"Ala", "NH3", "CH3OH"}},
      {{"CH3", "C6H5COOH"}, {"NH3", "CH4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.templates[0]);
    CCalcModel model;
    CFakeDialog dialog(model);
    dialog.Open();
    for (const std::string& e : c.templates) model.List(ListKind::Template).Append(e);
    for (const std::string& e : c.block1) model.List(ListKind::Block1).Append(e);
    dialog.FocusByUser(ControlId::OrderBox);
    dialog.ChooseOrder(kOrderTB1);
    const auto result = RunCombination(model, dialog);
    ASSERT_TRUE(result);
    const CUnsoundProducts none = FindUnsoundProducts(*result);
    EXPECT_EQ(none.firstRow, 0);
    EXPECT_EQ(none.oddElectron + none.tooMuchHydrogen, 0);
    dialog.TakeLog();
    TellUnsoundProducts(*result, dialog);
    EXPECT_EQ(dialog.TakeLog(), Log{});
  }
}

}  // namespace
}  // namespace combicalc::test
