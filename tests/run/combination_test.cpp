/*
 * Runs the combination calculation against a model and a fake dialog and checks what the user is
 * told and what rows come out. A test fills the lists, may type start numbers, picks an order, and
 * runs; an empty result means the run was stopped, and the dialog's log then shows the messages,
 * page changes and focus moves in sequence. A successful result is read through its rows, each
 * with part texts, numbers, product formula and value. Runs also write back to the model, by
 * stepped codes or a selected entry, so table-driven cases build a new model and dialog each time.
 */
#include <gtest/gtest.h>

#include "runfixture.h"

namespace combicalc::test {
namespace {

using Log = std::vector<std::string>;
using Strings = std::vector<std::string>;

class Checks : public RunFixture {};

// Block one has an entry, so the template list is the only required list that is empty. The log is
// compared whole: one message, then the move to the template field, and no ReadFields entry.
TEST_F(Checks, AnEmptyTemplateListStopsBeforeAnythingElse) {
  Fill(ListKind::Block1, {"H2O"});
  EXPECT_FALSE(Run());
  EXPECT_EQ(log, (Log{"Message 错误 error: 没有模板分子，必须输入模板分子！", "SelectTab Template", "ShowPage Template",
                      "FocusField 1006"}));
}

// These logs hold no ReadFields entry, which is what proves that list sizes are checked before the
// start numbers and the order are read from the dialog. The missing block one and the size limits
// end the run; the missing block two is only a note, and the checks after it still take place.
TEST_F(Checks, StopsAndNotesBeforeTheFieldsAreRead) {
  struct Case {
    size_t templates, block1, block2;
    Log log;
  };
  // This one is logged as a question, not an error, and the run goes on past it. In the case with
  // 100 templates and no block two it is therefore followed by the template limit error.
  const std::string noBlock2 = "Message 提示 question: 没有构建单元二，输出结果中将缺少构件单元二！";
  const Case cases[] = {
      // An expression field that receives the focus makes its Add button the default.
      {1,
       0,
       5,
       {"Message 警告 error: 没有构建单元一，必须输入构建单元一！", "SelectTab Block1", "ShowPage Block1",
        "FocusField 1007", "SetDefaultButton 1032"}},
      {100,
       1,
       1,
       {"Message 错误 error: 模板分子数目不能超过99！", "SelectTab Template", "ShowPage Template", "FocusField 1006"}},
      // The note about building block two comes before the size limits.
      {100,
       1,
       0,
       {noBlock2, "SelectTab Block2", "ShowPage Block2", "FocusField 1008", "SetDefaultButton 1036",
        "Message 错误 error: 模板分子数目不能超过99！", "SelectTab Template", "ShowPage Template", "FocusField 1006",
        "SetDefaultButton 1025"}},
      {1,
       100,
       1,
       {"Message 错误 error: 构件单元一数目不能超过99！", "SelectTab Block1", "ShowPage Block1", "FocusField 1007",
        "SetDefaultButton 1032"}},
      {1,
       1,
       100,
       {"Message 错误 error: 构件单元二数目不能超过99！", "SelectTab Block2", "ShowPage Block2", "FocusField 1008",
        "SetDefaultButton 1036"}},
  };
  // A new dialog per case matters because the log depends on where the default button stood
  // before. Going straight to the template field logs no SetDefaultButton, but going there after
  // block two's field logs 1025.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.templates) + " " + std::to_string(c.block1) + " " + std::to_string(c.block2));
    CCalcModel m;
    CFakeDialog d(m);
    d.Open();
    // Entries are appended to the model directly, not typed into the dialog. The log is not
    // emptied before the run, so nothing done up to here may leave a line in it.
    for (size_t i = 0; i < c.templates; ++i) m.List(ListKind::Template).Append("H2O");
    for (size_t i = 0; i < c.block1; ++i) m.List(ListKind::Block1).Append("H2O");
    for (size_t i = 0; i < c.block2; ++i) m.List(ListKind::Block2).Append("H2O");
    EXPECT_FALSE(RunCombination(m, d));
    EXPECT_EQ(d.TakeLog(), c.log);
  }
}

// 99 is the largest size a list may have, one below the 100 that is refused above. The row count
// is 99 * 99 * 99 = 970299; only the count is asked for, the rows are not enumerated.
TEST_F(Checks, NinetyNineEntriesAreAccepted) {
  FillCopies(ListKind::Template, 99, "H2O");
  FillCopies(ListKind::Block1, 99, "CH4");
  FillCopies(ListKind::Block2, 99, "NH3");
  Order(kOrderTB1B2);
  const auto result = Run();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->RowCount(), 970299);
}

// One typed start number makes the run a numbered one, and then each list taking part needs its
// own. Lists are checked in the order template, block one, block two, so with only "A" typed for
// block one the template is reported, although block two lacks a number as well. A start typed for
// an empty block two still asks for numbering, as the third case shows.
TEST_F(Checks, StartNumbers) {
  struct Case {
    std::string t, b1, b2;
    bool block2Entries;
    std::string stop;  // empty: the run goes on
    std::string focus;
  };
  const Case cases[] = {
      {"1", "", "1", true, "Message 警告 error: 构建单元一没有编号！请输入编号！", "FocusField 1016"},
      {"", "", "3", true, "Message 警告 error: 分子模板没有编号！请输入编号！", "FocusField 1012"},
      {"", "", "3", false, "Message 警告 error: 分子模板没有编号！请输入编号！", "FocusField 1012"},
      {"", "A", "", true, "Message 警告 error: 分子模板没有编号！请输入编号！", "FocusField 1012"},
      {"1", "A", "", true, "Message 警告 error: 构建单元二没有编号！请输入编号！", "FocusField 1020"},
      {"1", "A", "", false, "", ""},  // a start for an empty building block two is not needed
      {"1", "A", "x", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t + "|" + c.b1 + "|" + c.b2);
    CCalcModel m;
    CFakeDialog d(m);
    d.Open();
    m.List(ListKind::Template).Append("H2O");
    m.List(ListKind::Block1).Append("H2O");
    if (c.block2Entries) m.List(ListKind::Block2).Append("H2O");
    // The starts are typed into the dialog's fields and not set in the model, so the run has to
    // read them itself.
    d.Type(ControlId::TemplateStart, c.t);
    d.Type(ControlId::Block1Start, c.b1);
    d.Type(ControlId::Block2Start, c.b2);
    d.FocusByUser(ControlId::OrderBox);
    // The order must match the number of parts, otherwise the run would stop at the order check
    // and the cases meant to succeed would fail.
    d.ChooseOrder(c.block2Entries ? kOrderTB1B2 : kOrderTB1);
    // Drops what the typing and focusing logged, so that the log taken after the run holds the
    // run's lines only.
    d.TakeLog();
    const auto result = RunCombination(m, d);
    const Log l = d.TakeLog();
    if (c.stop.empty()) {
      ASSERT_TRUE(result);
      EXPECT_TRUE(result->Numbered());
    } else {
      EXPECT_FALSE(result);
      // The message is searched for because other notes may come before it, such as the one about
      // a missing block two. Two further lines lie between the message and the focus move, hence
      // the offset of 3.
      const auto stop = std::find(l.begin(), l.end(), c.stop);
      ASSERT_LT(stop + 3, l.end());
      EXPECT_EQ(*(stop + 3), c.focus);
    }
  }
}

// A three-part order with an empty block two is refused, but late: the notes on block two and on
// missing numbers come first, with ReadFields between them. Both the note on numbers and the
// refusal send the focus to 1028.
TEST_F(Checks, OrderMustFitBuildingBlockTwo) {
  Fill(ListKind::Template, {"H2O"});
  Fill(ListKind::Block1, {"CH4"});
  dialog.ChooseOrder(kOrderTB1B2);  // offered when the dialog opened
  EXPECT_FALSE(Run());
  EXPECT_EQ(log, (Log{"Message 提示 question: 没有构建单元二，输出结果中将缺少构件单元二！", "SelectTab Block2",
                      "ShowPage Block2", "FocusField 1008", "SetDefaultButton 1036", "ReadFields",
                      "Message 提示 question: 分子模板和构建单元没有编号，输出结果中将缺少编号！", "FocusField 1028",
                      "Message 警告 error: 显示方式错误！请选择正确的显示方式", "FocusField 1028"}));

  // With block two filled, focusing the order box offers the three three-part orders. The order
  // picked at the start of the test has not survived, so the next run stops and asks for a choice.
  Fill(ListKind::Block2, {"NH3"});
  dialog.FocusByUser(ControlId::Ok);
  dialog.FocusByUser(ControlId::OrderBox);
  EXPECT_EQ(dialog.OrderItems().size(), 3u);
  dialog.FocusByUser(ControlId::Ok);
  EXPECT_FALSE(Run());  // nothing chosen
  // The message is the last line but one, as one more line is logged after it.
  EXPECT_EQ(log[log.size() - 2], "Message 警告 error: 请选择显示方式！");
}

// No start number at all is allowed: the run succeeds, the result reports itself unnumbered, and
// product numbers are empty strings.
TEST_F(Checks, AnUnnumberedTwoPartRun) {
  Fill(ListKind::Template, {"H2O"});
  Fill(ListKind::Block1, {"CH4"});
  Order(kOrderTB1);
  const auto result = Run();
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->Numbered());
  EXPECT_EQ(result->Parts(), 2);
  const auto rows = Rows(*result);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].productNumber, "");
  EXPECT_EQ(rows[0].productText, "H4C");  // H2O + CH4 less one water: H4 O0 C
}

// With the chosen order kept when the box is rebuilt, a second unnumbered run
// goes through like the first.
TEST_F(Checks, ASecondUnnumberedRunKeepsTheOrder) {
  Fill(ListKind::Template, {"H2O"});
  Fill(ListKind::Block1, {"CH4"});
  Fill(ListKind::Block2, {"NH3"});
  Order(kOrderTB1B2);
  ASSERT_TRUE(Run());
  // The focus leaves for the OK button, as it would when a user starts the calculation again, and
  // no order is chosen a second time.
  dialog.FocusByUser(ControlId::Ok);
  ASSERT_TRUE(Run());
  // Block two has an entry, so there is no note about it, and the note on missing numbers is the
  // second line of the log.
  EXPECT_EQ(log[1], "Message 提示 question: 分子模板和构建单元没有编号，输出结果中将缺少编号！");
}

class Numbering : public RunFixture {};

// Four templates show the start and three steps. An integer that is stepped is written anew, so
// "007" gives 7 and then 8, while an unchanged one keeps its text, as "05" does. In a code the
// trailing digits count as a number, A9 to A10, and letters carry within their case, Ay, Az, Ba.
TEST_F(Numbering, IntegersCountAndCodesStep) {
  struct Case {
    std::string start;
    NumberingDirection direction;
    Strings numbers;
  };
  using D = NumberingDirection;
  const Case cases[] = {
      {"5", D::Increase, {"5", "6", "7", "8"}},
      {"5", D::Decrease, {"5", "4", "3", "2"}},
      {"5", D::Unchanged, {"5", "5", "5", "5"}},
      {"05", D::Unchanged, {"05", "05", "05", "05"}},
      {"007", D::Increase, {"7", "8", "9", "10"}},
      {"-3", D::Increase, {"-3", "-2", "-1", "0"}},
      // Integer numbering goes on through 0 and below.
      {"2", D::Decrease, {"2", "1", "0", "-1"}},
      {"0", D::Increase, {"0", "1", "2", "3"}},
      {"00", D::Decrease, {"0", "-1", "-2", "-3"}},
      {"-0", D::Unchanged, {"-0", "-0", "-0", "-0"}},
      {"0", D::Unchanged, {"0", "0", "0", "0"}},
      // Codes.
      {"A1", D::Increase, {"A1", "A2", "A3", "A4"}},
      {"A1", D::Unchanged, {"A1", "A1", "A1", "A1"}},
      {"A9", D::Increase, {"A9", "A10", "A11", "A12"}},
      {"Ay", D::Increase, {"Ay", "Az", "Ba", "Bb"}},
      {"A100", D::Decrease, {"A100", "A99", "A98", "A97"}},
      {"+5", D::Increase, {"+5", "+5", "+5", "+5"}},  // not an integer, not a code: stepping fails below
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    CCalcModel m;
    CFakeDialog d(m);
    d.Open();
    for (auto e : {"H2O", "CH4", "NH3", "CO2"}) m.List(ListKind::Template).Append(e);
    m.List(ListKind::Block1).Append("H2O");
    d.Type(ControlId::TemplateStart, c.start);
    d.Type(ControlId::Block1Start, "1");
    d.ClickDirection(ListKind::Template, c.direction);
    d.FocusByUser(ControlId::OrderBox);
    d.ChooseOrder(kOrderTB1);
    const auto result = RunCombination(m, d);
    // This start is accepted as text but cannot be stepped, so the run stops. The numbers listed
    // for it in the table are not compared.
    if (c.start == "+5") {
      EXPECT_FALSE(result);
      continue;
    }
    ASSERT_TRUE(result);
    EXPECT_EQ(RunFixture::Numbers(*result, ListKind::Template), c.numbers);
  }
}

// A single entry is enough to fail, because the code is stepped after each entry, the last one
// included. The entry itself could take "z", but "z" has no next code.
TEST_F(Numbering, AFailedCodeStepStopsAtThatEntry) {
  Fill(ListKind::Template, {"H2O"});
  Fill(ListKind::Block1, {"CH4"});
  Start(ListKind::Template, "z", NumberingDirection::Increase);
  Start(ListKind::Block1, "1");
  Order(kOrderTB1);
  EXPECT_FALSE(Run());
  // Only the last six lines are compared, which leaves out the notes logged earlier in the run.
  const Log tail(log.end() - 6, log.end());
  EXPECT_EQ(tail, (Log{"Message 错误 error: 分子模板编号错误！请重新编号！", "FocusField 1012", "SetDefaultButton 1024",
                       "SelectTab Template", "ShowPage Template", "FocusField 1012"}));
  // The failed step leaves the model's start number as it was.
  EXPECT_EQ(Utf8(model.List(ListKind::Template).startNumber), "z");
}

TEST_F(Numbering, CodeNumberingStepsTheModelAndProductNumbersJoin) {
  Fill(ListKind::Template, {"H2O"});
  Fill(ListKind::Block1, {"CH4", "NH3"});
  Fill(ListKind::Block2, {"CO2"});
  Start(ListKind::Template, "1");
  Start(ListKind::Block1, "A", NumberingDirection::Increase);
  Start(ListKind::Block2, "x");
  Order(kOrderTB1B2);
  const auto result = Run();
  ASSERT_TRUE(result);
  const auto rows = Rows(*result);
  ASSERT_EQ(rows.size(), 2u);
  // The parts' numbers are joined without a separator, here in the order template, block one,
  // block two: "1", "A" and "x" give "1Ax".
  EXPECT_EQ(rows[0].productNumber, "1Ax");
  EXPECT_EQ(rows[1].productNumber, "1Bx");
  EXPECT_EQ(rows[1].numbers, (Strings{"1", "B", "x"}));
  // The model keeps the stepped code; the field still shows what was typed.
  EXPECT_EQ(Utf8(model.List(ListKind::Block1).startNumber), "C");
  EXPECT_EQ(dialog.Text(ControlId::Block1Start), "A");
}

class Orders : public RunFixture {};

// The part named first in the order is the outer loop and the first column; the part named last
// changes fastest. With the order of template, block one, block two, the rows run CH4 with H2O,
// CH4 with NH3, and only then C2H6.
TEST_F(Orders, LoopsFollowTheNamedOrder) {
  struct Case {
    std::string_view order;
    bool block2;
    std::vector<Strings> rows;
  };
  // t1 = CH4, t2 = C2H6, a = NaCl, b = KBr, x = H2O, y = NH3
  const Case cases[] = {
      {kOrderTB1B2,
       true,
       {{"CH4", "NaCl", "H2O"}, {"CH4", "NaCl", "NH3"}, {"C2H6", "NaCl", "H2O"}, {"C2H6", "NaCl", "NH3"}}},
      {kOrderB1TB2,
       true,
       {{"NaCl", "CH4", "H2O"}, {"NaCl", "CH4", "NH3"}, {"NaCl", "C2H6", "H2O"}, {"NaCl", "C2H6", "NH3"}}},
      {kOrderB1B2T,
       true,
       {{"NaCl", "H2O", "CH4"}, {"NaCl", "H2O", "C2H6"}, {"NaCl", "NH3", "CH4"}, {"NaCl", "NH3", "C2H6"}}},
      {kOrderTB1, false, {{"CH4", "NaCl"}, {"CH4", "KBr"}, {"C2H6", "NaCl"}, {"C2H6", "KBr"}}},
      {kOrderB1T, false, {{"NaCl", "CH4"}, {"NaCl", "C2H6"}, {"KBr", "CH4"}, {"KBr", "C2H6"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.order));
    CCalcModel m;
    CFakeDialog d(m);
    d.Open();
    for (auto e : {"CH4", "C2H6"}) m.List(ListKind::Template).Append(e);
    m.List(ListKind::Block1).Append("NaCl");
    if (c.block2) {
      for (auto e : {"H2O", "NH3"}) m.List(ListKind::Block2).Append(e);
    } else {
      // The second block one entry replaces block two's pair, so two-part cases have 2 * 2 = 4
      // rows, just as three-part cases have 2 * 1 * 2.
      m.List(ListKind::Block1).Append("KBr");
    }
    d.FocusByUser(ControlId::OrderBox);
    d.ChooseOrder(c.order);
    const auto result = RunCombination(m, d);
    ASSERT_TRUE(result);
    const auto rows = RunFixture::Rows(*result);
    ASSERT_EQ(rows.size(), c.rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      // Row numbers start at 1, not 0.
      EXPECT_EQ(rows[i].row, static_cast<int32_t>(i + 1));
      EXPECT_EQ(rows[i].texts, c.rows[i]);
    }
  }
}

class Products : public RunFixture {};

TEST_F(Products, SymbolDisplayChangesTheTextsNotTheValues) {
  Fill(ListKind::Template, {"HGlyOH"});
  Fill(ListKind::Block1, {"Ala"});
  Fill(ListKind::Block2, {"MeOH"});
  Order(kOrderTB1B2);
  auto plain = Run();
  ASSERT_TRUE(plain);
  const auto plainRows = Rows(*plain);
  dialog.ClickSymbolDisplay(SymbolDisplay::Symbol);
  auto symbols = Run();
  ASSERT_TRUE(symbols);
  const auto symbolRows = Rows(*symbols);
  ASSERT_EQ(plainRows.size(), 1u);
  ASSERT_EQ(symbolRows.size(), 1u);
  EXPECT_EQ(plainRows[0].texts, (Strings{"H3OC2N", "C3H7O2N", "OH4C"}));
  // Hydrogen is 3 + 7 + 4 = 14 less 4 for two waters, which leaves 10; oxygen is 1 + 2 + 1 = 4
  // less 2, which leaves 2. Carbon and nitrogen are plain sums.
  EXPECT_EQ(plainRows[0].productText, "H10O2C6N2");
  EXPECT_EQ(symbolRows[0].texts, (Strings{"H2GlyO", "Ala", "MeOH"}));
  // The symbol forms joined and merged, then two waters off the H and O written in them.
  EXPECT_EQ(symbolRows[0].productText, "H-1Gly1Ala1Me1");
  // Compared exactly, without a tolerance: the display setting must not touch the calculation at
  // all.
  EXPECT_EQ(symbolRows[0].value, plainRows[0].value);
  // In symbol form hydrogen is 2 + 1 - 4 = -1, since the rest of the hydrogen is hidden inside the
  // symbols. A negative count in this text must therefore not mark the product as impossible.
  EXPECT_TRUE(symbolRows[0].weighed);
}

// A product is impossible when its hydrogen or oxygen cannot give the water of
// its bonds; an element that is absent counts 0. An empty b2 makes a two-part run.
TEST_F(Products, TooLittleHydrogenOrOxygenCannotBeWeighed) {
  struct Case {
    std::string t, b1, b2;
    std::string product;
    bool weighed;
  };
  // Each bond takes off H2O, so three parts lose two waters and two parts lose one. For H2O, H2
  // and H2, hydrogen is 6 - 4 = 2 and oxygen 1 - 2 = -1, giving "H2O-1". When the parts hold
  // neither element, the text is their plain sum. A count that reaches exactly 0 is left out of
  // the formula and the product can still be weighed.
  const Case cases[] = {
      {"CH", "C", "C", "C3H-3", false},
      // The oxygen comes last: its negative count would otherwise be dropped silently.
      {"CH4O", "C", "C", "C3O-1", false},
      {"NaCl", "NaCl", "NaCl", "Na3Cl3", false},  // no hydrogen and no oxygen: no water to take off
      {"C", "C", "C", "C3", false},
      {"NaCl", "NaCl", "", "Na2Cl2", false},
      {"CH4", "NH3", "", "C1H5N1", false},  // H 7 - 2, but O 0 - 1
      {"H2", "H2", "", "H2", false},        // H 4 - 2, but O 0 - 1
      {"H2O", "H2O", "H2O", "H2O", true},
      {"H2O", "H2", "H2", "H2O-1", false},
      {"H2O", "H2O", "H", "H", true},
      {"CH4", "CH3OH", "", "C2H6", true},  // exactly one water: the oxygen reaches 0
      {"H2O", "NaCl", "", "NaCl", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t + " " + c.b1 + " " + c.b2);
    CCalcModel m;
    CFakeDialog d(m);
    d.Open();
    m.List(ListKind::Template).Append(c.t);
    m.List(ListKind::Block1).Append(c.b1);
    if (!c.b2.empty()) m.List(ListKind::Block2).Append(c.b2);
    d.FocusByUser(ControlId::OrderBox);
    d.ChooseOrder(c.b2.empty() ? kOrderTB1 : kOrderTB1B2);
    const auto result = RunCombination(m, d);
    // An impossible product does not stop the run. It stays a row of its own, with its formula, a
    // value of 0 and the weighed flag off.
    ASSERT_TRUE(result);
    const auto rows = RunFixture::Rows(*result);
    EXPECT_EQ(rows[0].weighed, c.weighed);
    EXPECT_EQ(rows[0].productText, c.product);
    if (!c.weighed) {
      EXPECT_EQ(rows[0].value, 0.0);
    }
    // The literal steps agree, the marking included.
    const auto& kinds = result->PartKinds();
    // The pointers refer to entries held by the result, which has to stay alive while they are
    // used. Index 0 is enough because each list has one entry here.
    std::vector<const CPreparedEntry*> parts;
    for (int p = 0; p < result->Parts(); ++p) parts.push_back(&result->Prepared(kinds[static_cast<size_t>(p)])[0]);
    // A second calculation of the same product, checked against the row for both its formula and
    // its flag. A change to one way of calculating must be matched in the other.
    const LiteralProduct literal = MakeProductLiteral(parts, result->Quantity(), false);
    EXPECT_EQ(literal.weighed, c.weighed);
    EXPECT_EQ(literal.formula, c.product);
  }
}

class EntryStops : public RunFixture {};

// The run stops at the first entry it cannot read, brings that entry's page and field forward, and
// selects the entry for correction. The message quotes the entry and, for a bad symbol, the piece
// that could not be read.
TEST_F(EntryStops, TheFaultyEntryIsShownAndSelected) {
  struct Case {
    ListKind kind;
    std::string entry;
    std::string message;
  };
  // The count in "C2147483648H" is one more than 2147483647, the largest 32-bit signed value.
  const Case cases[] = {
      {ListKind::Block1, "Ca(OH2", "Message 错误 error: “Ca(OH2”中缺少了“（”或“）”"},
      {ListKind::Block1, "GlyXx", "Message 错误 error: “GlyXx”中符号为“Xx”的元素是错误的，请更正！"},
      {ListKind::Template, "(CH2)999999999", "Message 错误 error: “(CH2)999999999”中的数目太大，请更正！"},
      {ListKind::Block2, "C2147483648H", "Message 错误 error: “C2147483648H”中的数目太大，请更正！"},
      {ListKind::Block2, "Gly1000000000", "Message 错误 error: “Gly1000000000”中的数目太大，请更正！"},
      // Text that the reading would leave out: named as the bad symbol.
      {ListKind::Template, "K4[Fe(C-N)6]", "Message 错误 error: “K4[Fe(C-N)6]”中符号为“C-N”的元素是错误的，请更正！"},
      {ListKind::Block1, "CH3-CH3", "Message 错误 error: “CH3-CH3”中符号为“-C”的元素是错误的，请更正！"},
      {ListKind::Block1, "C2h5", "Message 错误 error: “C2h5”中符号为“h”的元素是错误的，请更正！"},
      {ListKind::Block2, "Gly2中", "Message 错误 error: “Gly2中”中符号为“中”的元素是错误的，请更正！"},
      {ListKind::Block2, "H2Oé", "Message 错误 error: “H2Oé”中符号为“Oé”的元素是错误的，请更正！"},
      {ListKind::Block2, "2.5H2O", "Message 错误 error: “2.5H2O”中符号为“2”的元素是错误的，请更正！"},
      // An explicit count of 0 is a typo, named with what it counts.
      {ListKind::Block1, "CH3C0OH", "Message 错误 error: “CH3C0OH”中符号为“C0”的元素是错误的，请更正！"},
      {ListKind::Template, "K4[Fe(CN)6", "Message 错误 error: “K4[Fe(CN)6”中缺少了“（”或“）”"},
      // Nothing to weigh: the whole entry is named.
      {ListKind::Template, "5", "Message 错误 error: “5”中符号为“5”的元素是错误的，请更正！"},
      {ListKind::Template, ".", "Message 错误 error: “.”中符号为“.”的元素是错误的，请更正！"},
      {ListKind::Block1, "中", "Message 错误 error: “中”中符号为“中”的元素是错误的，请更正！"},
      {ListKind::Block1, "甘氨酸", "Message 错误 error: “甘氨酸”中符号为“甘氨酸”的元素是错误的，请更正！"},
      {ListKind::Block2, "(5)", "Message 错误 error: “(5)”中符号为“(5)”的元素是错误的，请更正！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    CCalcModel m;
    CFakeDialog d(m);
    d.Open();
    // One good entry in each list gets the run past the checks for empty lists, and puts the
    // faulty entry second in its own list.
    for (ListKind k : kAllKinds) m.List(k).Append("H2O");
    // The table is written in UTF-8 while the model is given GBK, so entries with Chinese or
    // accented letters must be converted. Plain formulas are the same bytes in both, which is why
    // they are appended directly elsewhere.
    m.List(c.kind).Append(Gbk(c.entry));
    m.List(c.kind).Append("CH4");
    d.Type(ControlId::TemplateStart, "1");
    d.Type(ControlId::Block1Start, "a");
    d.Type(ControlId::Block2Start, "A1");
    // Only the list with the faulty entry counts upwards. The other starts are there to make the
    // run a numbered one.
    d.ClickDirection(c.kind, NumberingDirection::Increase);
    d.FocusByUser(ControlId::OrderBox);
    d.ChooseOrder(kOrderTB1B2);
    d.TakeLog();
    EXPECT_FALSE(RunCombination(m, d));
    const Log l = d.TakeLog();
    const Log tail(l.end() - 6, l.end());
    // The log names controls by their numeric ids, so the expected lines are built from the same
    // mapping of list kind to field and button.
    const std::string field = std::to_string(static_cast<int>(ExpressionField(c.kind)));
    const std::string add = std::to_string(static_cast<int>(AddButton(c.kind)));
    const std::string kind = c.kind == ListKind::Template ? "Template"
                             : c.kind == ListKind::Block1 ? "Block1"
                                                          : "Block2";
    EXPECT_EQ(tail, (Log{c.message, "SelectTab " + kind, "ShowPage " + kind, "FocusField " + field,
                         "SetDefaultButton " + add, "ShowFields"}));
    // Selection counts from 0: H2O is 0, the faulty entry 1, CH4 2.
    EXPECT_EQ(m.List(c.kind).Selection(), 1u);
    EXPECT_EQ(d.Text(ExpressionField(c.kind)), c.entry);
    EXPECT_EQ(d.ShownPage(), c.kind);
    // Code numbering stepped up to the faulty entry, and the field shows where it stands.
    if (c.kind == ListKind::Block1) {
      // Two steps were taken, a to b after H2O and b to c for the faulty entry, so an entry's
      // number is stepped before the run stops on it. Block two goes from A1 to A3 likewise.
      EXPECT_EQ(d.Text(ControlId::Block1Start), "c");
    }
    if (c.kind == ListKind::Block2) {
      EXPECT_EQ(d.Text(ControlId::Block2Start), "A3");
    }
  }
}

// Typed with a trailing TAB, NUL or blanks, an entry is stored trimmed and weighs
// what it says.
TEST_F(EntryStops, TypedEntriesAreTrimmedBeforeTheyAreWeighed) {
  // The second text is given with its length of 4, since a plain C string would end at the NUL and
  // lose the character under test.
  for (std::string_view typed :
       {std::string_view("H2O\t"), std::string_view("H2O\0", 4), std::string_view(" H2O\r\n")}) {
    dialog.FocusByUser(ControlId::TemplateExpression);
    dialog.Type(ControlId::TemplateExpression, typed);
    dialog.AnswerNext(AskAnswer::Yes);  // the second and third ask: the same entry again
    dialog.Click(ControlId::TemplateAdd);
  }
  // Block one is filled after the typing, and NaCl has neither hydrogen nor oxygen, so the water
  // of the bond comes wholly from the typed entry. A product of exactly NaCl shows that the entry
  // was read as H2O and nothing more.
  Fill(ListKind::Block1, {"NaCl"});
  Order(kOrderTB1);
  const auto result = Run();
  ASSERT_TRUE(result);
  const auto rows = Rows(*result);
  ASSERT_EQ(rows.size(), 3u);
  for (const RowCopy& r : rows) {
    EXPECT_EQ(r.texts[0], "H2O");
    EXPECT_TRUE(r.weighed);
    EXPECT_EQ(r.productText, "NaCl");
  }
}

// Each entry fits the 32-bit range, the product does not: it is shown, not weighed.
TEST_F(Products, CountsBeyondInt32CannotBeWeighed) {
  // Each count is below 2147483647, but their sum of 3000000000 is not.
  Fill(ListKind::Template, {"C1500000000"});
  Fill(ListKind::Block1, {"C1500000000H2"});
  Order(kOrderTB1);
  const auto result = Run();
  ASSERT_TRUE(result);
  const auto rows = Rows(*result);
  EXPECT_FALSE(rows[0].weighed);
  // The parts' texts are simply put side by side: the two carbon counts are not merged and no
  // water is taken off.
  EXPECT_EQ(rows[0].productText, "C1500000000C1500000000H2");
}

// Enumerating the rows announces the total once, 3 * 4 = 12, and then steps once for each row.
TEST_F(Products, ProgressNoticesCountTheRows) {
  Fill(ListKind::Template, {"H2O", "CH4", "NH3"});
  Fill(ListKind::Block1, {"CO2", "N2", "O2", "H2"});
  Order(kOrderTB1);
  const auto result = Run();
  ASSERT_TRUE(result);
  CountingProgress progress;
  const auto rows = Rows(*result, &progress);
  EXPECT_EQ(progress.starts, (std::vector<int32_t>{12}));
  EXPECT_EQ(progress.steps, 12);
  EXPECT_EQ(rows.back().row, 12);
}

}  // namespace
}  // namespace combicalc::test

namespace combicalc::test {
namespace {

// A range of rows is made as the whole enumeration makes it, with each part's
// position in its list; a range past either end is cut to the run.
TEST_F(Products, ARangeOfRowsIsTheSameRowsAsTheWholeRun) {
  // The lists have 3, 2 and 4 entries, all different sizes, so a mix-up of the loop strides would
  // show. A row number is 8 * template + 4 * block one + block two + 1, with positions counted
  // from 0.
  Fill(ListKind::Template, {"H2O", "CH4", "NH3"});
  Fill(ListKind::Block1, {"CO2", "N2"});
  Fill(ListKind::Block2, {"C2H5OH", "HCl", "NaOH", "C6H12O6"});
  Order(kOrderTB1B2);
  const auto result = Run();
  ASSERT_TRUE(result);
  // The full enumeration is the reference for the ranges below; its rows are copied so they can be
  // looked up by row number.
  const std::vector<RowCopy> whole = Rows(*result);
  ASSERT_EQ(whole.size(), 24u);
  std::vector<std::array<int32_t, 3>> wholeIndices;
  result->ForEachRow([&](const CProductRow& r) { wholeIndices.push_back(r.partIndices); });
  EXPECT_EQ(wholeIndices[0], (std::array<int32_t, 3>{0, 0, 0}));
  EXPECT_EQ(wholeIndices[13], (std::array<int32_t, 3>{1, 1, 1}));  // row 14 = 1*8 + 1*4 + 1 + 1
  EXPECT_EQ(wholeIndices[23], (std::array<int32_t, 3>{2, 1, 3}));

  struct Case {
    int32_t first, count;
    int32_t expectFirst, expectCount;
  };
  // From row 14 only 24 - 14 + 1 = 11 rows are left, however many are asked for. A first row of 0
  // gives nothing at all, not rows 1 to 4.
  const Case cases[] = {
      {1, 1, 1, 1},      // the first row
      {4, 2, 4, 2},      // across the inner loop's wrap
      {8, 3, 8, 3},      // across the middle loop's wrap
      {14, 24, 14, 11},  // past the end: cut
      {24, 1, 24, 1},    // the last row
      {25, 1, 0, 0},     // beyond the run
      {0, 5, 0, 0},      // before the first row
      {3, 0, 0, 0},      // nothing asked
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + " +" + std::to_string(c.count));
    std::vector<int32_t> rows;
    result->ForEachRow(c.first, c.count, [&](const CProductRow& r) {
      rows.push_back(r.row);
      const auto at = static_cast<size_t>(r.row - 1);
      // Inside the lambda a failed ASSERT returns from the lambda only: it keeps this row from
      // reading past the end of the reference, while the enumeration goes on with the next.
      ASSERT_LT(at, whole.size());
      EXPECT_EQ(Utf8(r.productText), whole[at].productText);
      EXPECT_EQ(Utf8(r.productNumber), whole[at].productNumber);
      EXPECT_EQ(r.value, whole[at].value);
      EXPECT_EQ(r.partIndices, wholeIndices[at]);
      for (int p = 0; p < r.parts; ++p) EXPECT_EQ(Utf8(r.partTexts[static_cast<size_t>(p)]), whole[at].texts[p]);
    });
    // Comparing the whole list of row numbers catches rows that are missing, repeated or out of
    // order, and for the empty ranges it proves that the callback was not called.
    std::vector<int32_t> expected;
    for (int32_t i = 0; i < c.expectCount; ++i) expected.push_back(c.expectFirst + i);
    EXPECT_EQ(rows, expected);
  }
}

}  // namespace
}  // namespace combicalc::test
