/*
 * Checks how a run reports product numbers that occur more than once, which can happen because
 * part codes are joined without a separator. One case with known rows fixes the fields of
 * CRepeatedNumbers and the wording of the message, and another covers runs that must stay silent.
 * The last test recounts the repeats of random libraries from their rows and expects the same
 * result.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "runfixture.h"

namespace combicalc::test {
namespace {

using Log = std::vector<std::string>;

class RepeatedNumbers : public RunFixture {};

// Both lists run from 1 to 11 and Block1 varies faster, so template t with block b stands in row
// (t - 1) * 11 + b. 1+11 is row 11 and 11+1 is row 111; with the final 1 both read 1111, and no
// other pair of rows meets.
TEST_F(RepeatedNumbers, OneAndElevenJoinAsElevenAndOne) {
  FillCopies(ListKind::Template, 11, "H2O");
  FillCopies(ListKind::Block1, 11, "CH4O");
  Fill(ListKind::Block2, {"NH3"});
  Start(ListKind::Template, "1", NumberingDirection::Increase);
  Start(ListKind::Block1, "1", NumberingDirection::Increase);
  Start(ListKind::Block2, "1");
  Order(kOrderTB1B2);
  const auto result = Run();
  ASSERT_TRUE(result);
  const CRepeatedNumbers& r = result->RepeatedNumbers();
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(r.number, "1111");
  EXPECT_EQ(r.firstRow, 11);
  EXPECT_EQ(r.firstParts, (std::vector<std::string>{"1", "11", "1"}));
  EXPECT_EQ(r.repeatRow, 111);
  EXPECT_EQ(r.repeatParts, (std::vector<std::string>{"11", "1", "1"}));
  TellRepeatedNumbers(*result, dialog);
  EXPECT_EQ(dialog.TakeLog(),
            (Log{"Message 提示 information: "
                 "有1个组合分子编号重复出现，例如第11行（1+11+1）与第111行（11+1+1）的编号都是“1111”。"}));
}

TEST_F(RepeatedNumbers, NoNoteWithoutRepeats) {
  struct Case {
    std::string t, b1;
    bool numbered;
  };
  // Codes of one length never meet; an unnumbered run has no numbers to repeat.
  const Case cases[] = {{"1", "A1", true}, {"", "", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    CCalcModel m;
    CFakeDialog d(m);
    d.Open();
    // Nine entries keep the counting at one digit, 1 to 9; a tenth would bring in a longer code.
    for (int i = 0; i < 9; ++i) m.List(ListKind::Template).Append("H2O");
    for (int i = 0; i < 9; ++i) m.List(ListKind::Block1).Append("NaCl");
    d.Type(ControlId::TemplateStart, c.t);
    d.Type(ControlId::Block1Start, c.b1);
    d.ClickDirection(ListKind::Template, NumberingDirection::Increase);
    d.ClickDirection(ListKind::Block1, NumberingDirection::Increase);
    d.FocusByUser(ControlId::OrderBox);
    d.ChooseOrder(kOrderTB1);
    const auto result = RunCombination(m, d);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->Numbered(), c.numbered);
    EXPECT_EQ(result->RepeatedNumbers().count, 0);
    EXPECT_EQ(result->RepeatedNumbers().repeatRow, 0);
    // Empties the log of whatever the setup left, so that the check below sees only what
    // TellRepeatedNumbers adds.
    d.TakeLog();
    TellRepeatedNumbers(*result, d);
    EXPECT_EQ(d.TakeLog(), Log{});
  }
}

// The repeats the run finds equal those of the rows it makes, counted plainly.
TEST_F(RepeatedNumbers, EqualTheRowsCountedOneByOne) {
  std::mt19937 random(1313);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  // Starts of different lengths let the border between two codes shift, as in 1+11 and 11+1.
  const char* const starts[] = {"1", "9", "11", "-1", "A1", "A", "1A", "a9", "0"};
  const NumberingDirection directions[] = {NumberingDirection::Increase, NumberingDirection::Decrease,
                                           NumberingDirection::Unchanged};
  int withRepeats = 0;
  for (int library = 0; library < 200; ++library) {
    CCalcModel m;
    CFakeDialog d(m);
    d.Open();
    const bool three = pick(2) == 1;
    for (ListKind kind : kAllKinds) {
      if (kind == ListKind::Block2 && !three) continue;
      const int n = 1 + pick(12);
      // The entries are alike because only the numbers matter here.
      for (int i = 0; i < n; ++i) m.List(kind).Append("H2O");
      d.Type(StartField(kind), starts[pick(std::size(starts))]);
      d.ClickDirection(kind, directions[pick(3)]);
    }
    d.FocusByUser(ControlId::OrderBox);
    d.ChooseOrder(three ? kOrderB1TB2 : kOrderB1T);
    const auto result = RunCombination(m, d);
    if (!result) continue;  // a code that cannot step
    // Maps each number to the row where it first occurred, negated once the number has been
    // counted. Rows count from 1, so the sign is free to serve as the mark.
    std::map<std::string, int> seen;
    std::map<std::string, std::vector<std::string>> firstParts;
    CRepeatedNumbers expected;
    result->ForEachRow([&](const CProductRow& row) {
      const std::string number(row.productNumber);
      std::vector<std::string> parts;
      for (int p = 0; p < row.parts; ++p) parts.emplace_back(row.partNumbers[static_cast<size_t>(p)]);
      const auto [it, inserted] = seen.try_emplace(number, row.row);
      if (inserted) {
        firstParts[number] = parts;
        return;
      }
      // Counts numbers, not rows: if rows 5, 8 and 9 share a number, row 8 adds one and turns the
      // 5 into -5, and row 9 adds nothing.
      if (it->second > 0) {
        ++expected.count;
        // Zero means no repeat so far. The example kept is therefore the one whose second
        // occurrence comes earliest, even if another repeated number first appeared in a lower
        // row.
        if (expected.repeatRow == 0) {
          expected.firstRow = it->second;
          expected.repeatRow = row.row;
          expected.number = number;
          expected.repeatParts = parts;
          expected.firstParts = firstParts[number];
        }
        it->second = -it->second;  // counted
      }
    });
    const CRepeatedNumbers& found = result->RepeatedNumbers();
    SCOPED_TRACE(library);
    EXPECT_EQ(found.count, expected.count);
    EXPECT_EQ(found.firstRow, expected.firstRow);
    EXPECT_EQ(found.repeatRow, expected.repeatRow);
    EXPECT_EQ(found.number, expected.number);
    EXPECT_EQ(found.repeatParts, expected.repeatParts);
    EXPECT_EQ(found.firstParts, expected.firstParts);
    withRepeats += expected.count > 0 ? 1 : 0;
  }
  EXPECT_GT(withRepeats, 20);  // the libraries do meet the case
}

}  // namespace
}  // namespace combicalc::test
