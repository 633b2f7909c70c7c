/*
 * These tests drive StepCode, CEntryList and the counts and order texts of CCalcModel straight
 * from code, without any button click. StepCode takes a code, a direction, a list kind and a
 * status, and reports failure through the dialog it is given, so a fake dialog's log shows which
 * message and focus call came out. The list tests call the edit operations directly and check
 * entries, selection and lookup. Texts are compared as GBK bytes, which is why expected Chinese
 * strings go through Gbk first.
 */
#include <gtest/gtest.h>

#include "model/calcmodel.h"
#include "tests/support/fakedialog.h"

namespace combicalc {
namespace {

using test::CFakeDialog;
using test::Gbk;

// One start code with the result of a step each way; both are written in UTF-8 and turned into GBK
// before the call and the comparison.
struct StepCase {
  std::string code;
  std::optional<std::string> up;  // nothing: the step fails
  std::optional<std::string> down;
};

// A last letter steps within its own case and carries into the character before it: "Az" goes up
// to "Ba", "1z" to "2a", and "5A" goes down to "4Z". The step fails where that character cannot
// take the carry, as in "Zz" up or "Aa" down. Trailing digits after a letter step as a number and
// lose leading zeros, so "A09" goes up to "A10" and down to "A8". Going down passes zero ("A0" to
// "A-1"), but "A-1" itself steps neither way. An empty code stays empty and is no error.
TEST(StepCode, UpAndDown) {
  const StepCase cases[] = {
      {"a", "b", std::nullopt},
      {"y", "z", "x"},
      {"z", std::nullopt, "y"},
      {"Z", std::nullopt, "Y"},
      {"5", std::nullopt, std::nullopt},
      {"Ab", "Ac", "Aa"},
      {"Az", "Ba", "Ay"},
      {"aZ", "bA", "aY"},
      {"Zz", std::nullopt, "Zy"},
      {"9z", std::nullopt, "9y"},
      {"1z", "2a", "1y"},
      {"Ba", "Bb", "Az"},
      {"Aa", "Ab", std::nullopt},
      {"5A", "5B", "4Z"},
      {"A1b", "A1c", "A1a"},
      {"A1", "A2", "A0"},
      {"A0", "A1", "A-1"},
      {"A9", "A10", "A8"},
      {"A09", "A10", "A8"},
      {"A10", "A11", "A9"},
      {"A99", "A100", "A98"},
      {"B07", "B8", "B6"},
      {"ab9", "ab10", "ab8"},
      {"00", "1", "-1"},
      {"A-1", std::nullopt, std::nullopt},
      {"", "", ""},
      // A trailing run of three or more digits is one number.
      {"A100", "A101", "A99"},
      {"A099", "A100", "A98"},
      {"000", "1", "-1"},
      {"A999", "A1000", "A998"},
      {"9999999", "10000000", "9999998"},
      {"X1000", "X1001", "X999"},
      {"中1", std::nullopt, std::nullopt},
      {"A 1", std::nullopt, std::nullopt},
  };
  for (const StepCase& c : cases) {
    for (int direction : {+1, -1}) {
      SCOPED_TRACE(c.code + (direction > 0 ? " up" : " down"));
      // A fresh model and dialog for each direction keep one step's log and state out of the next.
      CCalcModel model;
      CFakeDialog dialog(model);
      std::string code = Gbk(c.code);
      std::string status(kStatusNoError);
      StepCode(code, direction, ListKind::Block1, status, dialog);
      const auto& expected = direction > 0 ? c.up : c.down;
      if (expected) {
        EXPECT_EQ(code, Gbk(*expected));
        EXPECT_EQ(status, kStatusNoError);
        EXPECT_TRUE(dialog.TakeLog().empty());
      } else {
        // A failed step must leave the code as it was; only the status changes, and the user is
        // sent to the start-number field of the list passed in, here Block1.
        EXPECT_EQ(code, Gbk(c.code));
        EXPECT_EQ(status, kStatusCodeError);
        EXPECT_EQ(dialog.TakeLog(),
                  (std::vector<std::string>{"Message 错误 error: 构建单元一错误！请重新编号！", "FocusField 1016"}));
      }
    }
  }
}

TEST(StepCode, MessageNamesTheList) {
  const std::pair<ListKind, std::vector<std::string>> cases[] = {
      // Focusing the Template start-number field makes OK the default button.
      {ListKind::Template,
       {"Message 错误 error: 分子模板编号错误！请重新编号！", "FocusField 1012", "SetDefaultButton 1024"}},
      {ListKind::Block2, {"Message 错误 error: 构建单元二错误！请重新编号！", "FocusField 1020"}},
  };
  // "z" up always fails, having no character before it to carry into, so each list kind yields its
  // own message and field.
  for (const auto& [kind, log] : cases) {
    CCalcModel model;
    CFakeDialog dialog(model);
    std::string code = "z";
    std::string status;
    StepCode(code, +1, kind, status, dialog);
    EXPECT_EQ(dialog.TakeLog(), log);
  }
}

// Case folding has to go by whole GBK characters. Folding byte by byte would turn the trail byte
// 0x41 of \x81\x41 into 0x61 and make two different characters equal.
TEST(EntryList, FindExactIgnoresLatinCaseOnly) {
  CEntryList list(ListKind::Template);
  list.Append("NH3");
  list.Append("\x81\x41");  // 丄: its second byte has the value of "A"
  list.Append("CO");
  EXPECT_EQ(list.FindExact("nh3"), 0u);
  EXPECT_EQ(list.FindExact("co"), 2u);
  EXPECT_EQ(list.FindExact("\x81\x61"), std::nullopt);  // a different character, not "a"
  EXPECT_EQ(list.FindExact("\x81\x41"), 1u);
  EXPECT_EQ(list.FindExact("NH"), std::nullopt);
  EXPECT_EQ(list.FindExact("NH3 "), std::nullopt);
}

// The duplicate check keeps a count of keys beside the entries; after every
// kind of edit it must still find exactly the entries the list holds.
TEST(EntryList, FindExactFollowsEveryEdit) {
  CEntryList list(ListKind::Block2);
  list.Append("NH3");
  list.Append("nh3");
  list.Append("CO");
  list.InsertAt(0, "H2O");
  list.ReplaceAt(3, "\x81\x41");  // CO becomes 丄
  list.RemoveAt(1);               // one of the two NH3 goes, the other stays
  EXPECT_EQ(list.Entries(), (std::vector<std::string>{"H2O", "nh3", "\x81\x41"}));
  // The key is counted without regard to case, so the remaining "nh3" still answers for "NH3"
  // after its twin was removed.
  EXPECT_EQ(list.FindExact("NH3"), 1u);
  EXPECT_EQ(list.FindExact("h2o"), 0u);
  EXPECT_EQ(list.FindExact("co"), std::nullopt);
  EXPECT_EQ(list.FindExact("\x81\x61"), std::nullopt);
  EXPECT_EQ(list.FindExact("\x81\x41"), 2u);
  list.RemoveAt(1);
  EXPECT_EQ(list.FindExact("NH3"), std::nullopt);
  list.Clear();
  EXPECT_EQ(list.FindExact("H2O"), std::nullopt);
  list.Append("H2O");
  EXPECT_EQ(list.FindExact("H2O"), 0u);
}

// With two entries, index 2 is out of range for ReplaceAt but valid for InsertAt, where it means
// the end; InsertAt at 3 is ignored.
TEST(EntryList, OperationsOutsideTheListDoNothing) {
  CEntryList list(ListKind::Block1);
  list.Append("A");
  list.Append("B");
  list.Select(1);
  list.RemoveAt(5);
  list.ReplaceAt(2, "X");
  list.InsertAt(3, "X");
  list.Select(7);
  EXPECT_EQ(list.Entries(), (std::vector<std::string>{"A", "B"}));
  // Selecting an index past the end is not ignored like the edits: it drops the earlier selection
  // of entry 1.
  EXPECT_EQ(list.Selection(), std::nullopt);
  list.InsertAt(2, "C");  // at the end
  list.Select(0);
  list.InsertAt(0, "Z");  // the selected entry moves down with its text
  EXPECT_EQ(list.Entries(), (std::vector<std::string>{"Z", "A", "B", "C"}));
  EXPECT_EQ(list.Selection(), 1u);
}

// An empty Block2 is left out of the product (3 * 4 = 12), while an empty Template or Block1 list
// makes it 0, as in {1, 0, 5}.
TEST(CalcModel, CombinationCount) {
  struct Case {
    size_t templates, block1, block2;
    std::string count;
  };
  const Case cases[] = {{3, 4, 0, "12"}, {3, 4, 2, "24"}, {0, 4, 2, "0"}, {99, 99, 99, "970299"}, {1, 0, 5, "0"}};
  for (const Case& c : cases) {
    CCalcModel model;
    for (size_t i = 0; i < c.templates; ++i) model.List(ListKind::Template).Append("T");
    for (size_t i = 0; i < c.block1; ++i) model.List(ListKind::Block1).Append("A");
    for (size_t i = 0; i < c.block2; ++i) model.List(ListKind::Block2).Append("B");
    // Appending does not touch the count texts; RefreshCounts writes the total and the count of
    // the one list it is given, so Template's text stays empty below.
    EXPECT_TRUE(model.combinationCount.empty());
    EXPECT_TRUE(model.List(ListKind::Block1).countText.empty());
    model.RefreshCounts(ListKind::Block1);
    EXPECT_EQ(model.combinationCount, c.count);
    EXPECT_EQ(model.List(ListKind::Block1).countText, std::to_string(c.block1));
    EXPECT_TRUE(model.List(ListKind::Template).countText.empty());
  }
}

TEST(CalcModel, OrderBoxFollowsBlock2) {
  CCalcModel model;
  EXPECT_EQ(OrderBoxItems(model), (std::vector<std::string>{Gbk("模板分子 + 构件单元一 —> 组合分子"),
                                                            Gbk("构件单元一 + 模板分子 —> 组合分子")}));
  model.List(ListKind::Block2).Append("X");
  EXPECT_EQ(OrderBoxItems(model), (std::vector<std::string>{Gbk("模板分子 + 构件一 + 构件二 —> 组合分子"),
                                                            Gbk("构件一 + 模板分子 + 构件二 —> 组合分子"),
                                                            Gbk("构件一 + 构件二 + 模板分子 —> 组合分子")}));
  const OrderInfo* order = FindOrder(Gbk("构件一 + 构件二 + 模板分子 —> 组合分子"));
  ASSERT_NE(order, nullptr);
  EXPECT_EQ(order->partCount, 3);
  EXPECT_EQ(order->parts, (std::array<ListKind, 3>{ListKind::Block1, ListKind::Block2, ListKind::Template}));
  // The lookup needs the whole item text; the opening words of an item find nothing.
  EXPECT_EQ(FindOrder(Gbk("模板分子")), nullptr);
}

}  // namespace
}  // namespace combicalc
