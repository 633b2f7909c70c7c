/*
 * These tests press the dialog's add, update, insert and delete buttons through a fake dialog and
 * check what reaches the lists. A command reads the fields into the model, edits the list and
 * shows the model again, and the fake logs those calls, so a test can check their order as well as
 * the outcome. Focus matters: moving to another page's expression field changes the current list
 * and clears selections elsewhere, which decides what update, insert and delete act on. Questions
 * take their answers from AnswerNext, which has to be called before the click.
 */
#include <gtest/gtest.h>

#include "model/editing.h"
#include "tests/support/fakedialog.h"

namespace combicalc {
namespace {

using test::CFakeDialog;
using test::Gbk;
using test::Utf8;
using Log = std::vector<std::string>;

// The dialog is built on the model, and members are initialized in the order they are declared, so
// model has to stay above dialog.
class Editing : public ::testing::Test {
 protected:
  void SetUp() override { dialog.Open(); }

  // Types a text into a page's expression field and presses Add.
  void Add(ListKind kind, std::string_view utf8) {
    // Focus goes to the page first, as it would for a user, so this list becomes the current one
    // and the other lists lose their selection.
    dialog.FocusByUser(ExpressionField(kind));
    // The field still holds the previous entry after an add; Type replaces that text rather than
    // adding to it.
    dialog.Type(ExpressionField(kind), utf8);
    dialog.Click(AddButton(kind));
  }
  // Drops the log of the setup, so a test that reads the log afterwards sees only its own
  // commands. The last text added is left selected.
  void Fill(ListKind kind, std::initializer_list<std::string_view> texts) {
    for (auto t : texts) Add(kind, t);
    dialog.TakeLog();
  }
  std::vector<std::string> Entries(ListKind kind) const {
    std::vector<std::string> out;
    for (const std::string& e : model.List(kind).Entries()) out.push_back(Utf8(e));
    return out;
  }
  std::optional<size_t> Selection(ListKind kind) const { return model.List(kind).Selection(); }

  CCalcModel model;
  CFakeDialog dialog{model};
};

// The first entry turns the page's list buttons on. The final ShowFields comes after the edit,
// which puts the new count on the page. The total stays "0" because Block1 is still empty.
TEST_F(Editing, AddToAnEmptyListSelectsEnablesAndFocuses) {
  dialog.Type(ControlId::TemplateExpression, "GlyAla");
  dialog.Click(ControlId::TemplateAdd);
  EXPECT_EQ(dialog.TakeLog(), (Log{"ReadFields", "ShowFields", "ReadFields", "FocusField 1006",
                                   "EnableListButtons Template on", "SelectAllText 1006", "ShowFields"}));
  EXPECT_EQ(Entries(ListKind::Template), (std::vector<std::string>{"GlyAla"}));
  EXPECT_EQ(Selection(ListKind::Template), 0u);
  EXPECT_TRUE(dialog.PageControls(ListKind::Template).buttonsEnabled);
  EXPECT_EQ(dialog.Focus(), ControlId::TemplateExpression);
  EXPECT_EQ(dialog.Text(ControlId::TemplateExpression), "GlyAla");  // the text stays, selected
  EXPECT_EQ(Utf8(dialog.PageControls(ListKind::Template).count), "1");
  EXPECT_EQ(dialog.CombinationCountControl(), "0");
}

TEST_F(Editing, AddWithAnEmptyTextWarnsAndStillRefreshesTheCounts) {
  const std::pair<ListKind, std::string> cases[] = {
      {ListKind::Template, "Message 警告 warning: 请输入“分子模板”!"},
      {ListKind::Block1, "Message 警告 warning: 请输入“构建单元一”!"},
      {ListKind::Block2, "Message 警告 warning: 请输入“构建单元二”!"},
  };
  for (const auto& [kind, message] : cases) {
    // Focusing writes to the log too, so it is emptied before the click.
    dialog.FocusByUser(ExpressionField(kind));
    dialog.TakeLog();
    dialog.Click(AddButton(kind));
    const Log log = dialog.TakeLog();
    EXPECT_NE(std::find(log.begin(), log.end(), message), log.end());
    EXPECT_EQ(model.List(kind).Count(), 0u);
    // The count goes from no text to "0" even though nothing was added, which shows that the
    // refusal does not skip the refresh.
    EXPECT_EQ(dialog.PageControls(kind).count, "0");
    EXPECT_EQ(dialog.CombinationCountControl(), "0");
    EXPECT_FALSE(dialog.PageControls(kind).buttonsEnabled);
  }
}

TEST_F(Editing, AddingADuplicateAsks) {
  struct Case {
    AskAnswer answer;
    size_t entries;
    std::string expressionAfter;
  };
  // Yes adds the second entry, No keeps the list and the typed text, and Cancel keeps the list but
  // empties the field together with the model's copy of it. "CO" counts as a duplicate of "co"
  // because case is ignored.
  const Case cases[] = {{AskAnswer::Yes, 2, "CO"}, {AskAnswer::No, 1, "CO"}, {AskAnswer::Cancel, 1, ""}};
  for (const Case& c : cases) {
    CCalcModel m;
    CFakeDialog d(m);
    d.Open();
    d.Type(ControlId::Block1Expression, "co");
    d.Click(ControlId::Block1Add);
    d.Type(ControlId::Block1Expression, "CO");
    d.AnswerNext(c.answer);
    d.TakeLog();
    d.Click(ControlId::Block1Add);
    const Log log = d.TakeLog();
    // The question quotes the text just typed, not the stored "co".
    EXPECT_NE(std::find(log.begin(), log.end(), "Ask yes/no/cancel: 分子表达式“CO”已存在列表中，要添加吗？"),
              log.end());
    EXPECT_EQ(m.List(ListKind::Block1).Count(), c.entries);
    EXPECT_EQ(d.Text(ControlId::Block1Expression), c.expressionAfter);
    EXPECT_EQ(Utf8(m.List(ListKind::Block1).expressionText), c.expressionAfter);
  }
}

// Typed entries lose blanks and control bytes at both ends before they are
// stored; a text of nothing else is an empty entry.
TEST_F(Editing, AddUpdateAndInsertStoreTheTrimmedText) {
  struct Case {
    ControlId button;
    std::string typed;
    std::vector<std::string> entries;  // after the command, on [A, B] with B selected
    std::string message;               // empty: none
  };
  const std::string empty = "Message 警告 warning: 请输入“分子模板”!";
  const Case cases[] = {
      {ControlId::TemplateAdd, "H2O\t", {"A", "B", "H2O"}, ""},
      {ControlId::TemplateAdd, std::string("H2O\0", 4), {"A", "B", "H2O"}, ""},
      {ControlId::TemplateAdd, "\r\n Ca (OH)2 \x7F", {"A", "B", "Ca (OH)2"}, ""},
      {ControlId::TemplateAdd, " \t\r\n", {"A", "B"}, empty},
      {ControlId::TemplateUpdate, "\tH2O ", {"A", "H2O"}, ""},
      {ControlId::TemplateUpdate, "  ", {"A", "B"}, empty},
      {ControlId::TemplateUpdate, "", {"A", "B"}, empty},
      {ControlId::TemplateInsert, "H2O\r", {"A", "H2O", "B"}, ""},
      {ControlId::TemplateInsert, std::string("\0", 1), {"A", "B"}, empty},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.button));
    SCOPED_TRACE(c.typed);
    CCalcModel m;
    CFakeDialog d(m);
    d.Open();
    // Each add selects its new entry, so B is selected when the command runs. Update therefore
    // replaces B, and insert puts its text between A and B.
    for (std::string_view e : {"A", "B"}) {
      d.Type(ControlId::TemplateExpression, e);
      d.Click(ControlId::TemplateAdd);
    }
    d.Type(ControlId::TemplateExpression, c.typed);
    d.TakeLog();
    d.Click(c.button);
    const Log log = d.TakeLog();
    EXPECT_EQ(m.List(ListKind::Template).Entries(), c.entries);
    const bool told = std::find(log.begin(), log.end(), c.message) != log.end();
    EXPECT_EQ(told, !c.message.empty());
    if (!c.message.empty()) {
      // After a refusal the focus is back in the expression field, ready for another text.
      EXPECT_EQ(d.Focus(), ControlId::TemplateExpression);
    }
  }
  // A text that is already in the list once trimmed asks first.
  Fill(ListKind::Block1, {"H2O"});
  // The answer is queued before the click; "H2O\t" matches "H2O" only if trimming comes before the
  // duplicate check.
  dialog.AnswerNext(AskAnswer::No);
  dialog.Type(ControlId::Block1Expression, "H2O\t");
  dialog.Click(ControlId::Block1Add);
  EXPECT_EQ(Entries(ListKind::Block1), (std::vector<std::string>{"H2O"}));
  // No answer left over proves that the question was asked; the unchanged list alone would not
  // tell an asked No from a silent refusal.
  EXPECT_EQ(dialog.PendingAnswers(), 0u);
}

TEST_F(Editing, Update) {
  Fill(ListKind::Template, {"A", "B"});
  // Clicking an entry copies it into the expression field.
  dialog.ClickEntry(ListKind::Template, 0);
  EXPECT_EQ(dialog.Text(ControlId::TemplateExpression), "A");
  dialog.Type(ControlId::TemplateExpression, "C6H12O6");
  dialog.Click(ControlId::TemplateUpdate);
  EXPECT_EQ(Entries(ListKind::Template), (std::vector<std::string>{"C6H12O6", "B"}));
  EXPECT_EQ(Selection(ListKind::Template), 0u);

  // Updating the selected entry with its own text asks; No leaves the list.
  dialog.TakeLog();
  // The selected entry itself counts as a duplicate, so updating it with unchanged text asks too.
  // After No the log ends with the question: nothing is shown again.
  dialog.AnswerNext(AskAnswer::No);
  dialog.Click(ControlId::TemplateUpdate);
  EXPECT_EQ(dialog.TakeLog(), (Log{"ReadFields", "ReadFields", "FocusField 1006",
                                   "Ask yes/no: 分子表达式“C6H12O6”已存在列表中，要更新吗？"}));
  EXPECT_EQ(Entries(ListKind::Template), (std::vector<std::string>{"C6H12O6", "B"}));

  // Without a selection: an error, and nothing changes.
  dialog.FocusByUser(ControlId::Block1Expression);  // takes the Template selection away
  // Going back to the Template page does not bring its selection back, which leaves the update
  // without a target.
  dialog.FocusByUser(ControlId::TemplateExpression);
  dialog.TakeLog();
  dialog.Click(ControlId::TemplateUpdate);
  EXPECT_EQ(dialog.TakeLog(),
            (Log{"ReadFields", "ReadFields", "Message 错误 error: 请选择需更新的分子构建或构建单元！"}));
  EXPECT_EQ(Entries(ListKind::Template), (std::vector<std::string>{"C6H12O6", "B"}));
}

TEST_F(Editing, InsertBeforeTheSelectedEntry) {
  for (ListKind kind : {ListKind::Template, ListKind::Block2}) {
    SCOPED_TRACE(static_cast<int>(kind));
    Fill(kind, {"A", "B", "C"});
    // The last add left C selected at index 2. X takes that index and becomes the selection, while
    // C moves to 3.
    ASSERT_EQ(Selection(kind), 2u);
    dialog.Type(ExpressionField(kind), "X");
    dialog.Click(InsertButton(kind));
    EXPECT_EQ(Entries(kind), (std::vector<std::string>{"A", "B", "X", "C"}));
    EXPECT_EQ(Selection(kind), 2u);
    EXPECT_EQ(dialog.PageControls(kind).count, "4");
    // A duplicate asks; No changes nothing.
    dialog.AnswerNext(AskAnswer::No);
    // "b" matches the entry "B", as case is ignored here as well.
    dialog.Type(ExpressionField(kind), "b");
    dialog.Click(InsertButton(kind));
    EXPECT_EQ(Entries(kind), (std::vector<std::string>{"A", "B", "X", "C"}));
    EXPECT_EQ(dialog.PendingAnswers(), 0u);
  }
  dialog.FocusByUser(ControlId::Block1Expression);
  dialog.TakeLog();
  // Block1 has neither a typed text nor a selection, and the message is about the missing
  // position, so that check comes before the one for an empty text. Unlike a refused update, this
  // path still ends with ShowFields.
  dialog.Click(ControlId::Block1Insert);
  EXPECT_EQ(dialog.TakeLog(),
            (Log{"ReadFields", "ReadFields", "Message 错误 error: 请选择需要插入的位置！", "ShowFields"}));
}

TEST_F(Editing, DeleteSelectsTheEntryBefore) {
  struct Case {
    size_t selected;
    std::vector<std::string> after;
    std::optional<size_t> selection;
  };
  // The selection moves one up: deleting C at 2 selects B at 1, and deleting B at 1 selects A at
  // 0. Deleting the first entry has none before it, so index 0 stays selected and now means B.
  const Case cases[] = {{0, {"B", "C"}, 0}, {2, {"A", "B"}, 1}, {1, {"A", "C"}, 0}};
  for (const Case& c : cases) {
    CCalcModel m;
    CFakeDialog d(m);
    d.Open();
    for (auto t : {"A", "B", "C"}) {
      d.Type(ControlId::TemplateExpression, t);
      d.Click(ControlId::TemplateAdd);
    }
    d.ClickEntry(ListKind::Template, c.selected);
    d.Click(ControlId::TemplateDelete);
    std::vector<std::string> entries;
    for (const auto& e : m.List(ListKind::Template).Entries()) entries.push_back(Utf8(e));
    EXPECT_EQ(entries, c.after);
    EXPECT_EQ(m.List(ListKind::Template).Selection(), c.selection);
    EXPECT_EQ(d.PageControls(ListKind::Template).count, "2");
    // The buttons stay on as long as entries remain; the test below covers the last one going.
    EXPECT_TRUE(d.PageControls(ListKind::Template).buttonsEnabled);
  }
}

TEST_F(Editing, DeletingTheOnlyEntryDisablesTheButtons) {
  Fill(ListKind::Block1, {"Gly"});
  dialog.Type(ControlId::Block1Expression, "typed");
  dialog.Click(ControlId::Block1Delete);
  EXPECT_EQ(model.List(ListKind::Block1).Count(), 0u);
  EXPECT_EQ(Selection(ListKind::Block1), std::nullopt);
  EXPECT_FALSE(dialog.PageControls(ListKind::Block1).buttonsEnabled);
  EXPECT_EQ(dialog.PageControls(ListKind::Block1).count, "0");
  EXPECT_EQ(dialog.Text(ControlId::Block1Expression), "typed");  // a delete leaves the text alone

  // Nothing selected: a warning, never a question.
  dialog.TakeLog();
  // The list is empty by now, so nothing can be selected and the delete has no target.
  dialog.Click(ControlId::Block1Delete);
  const Log log = dialog.TakeLog();
  EXPECT_EQ(log[1], "Message 警告 warning: 请选择要删除的“构建单元一”!");
}

TEST_F(Editing, CombinationCountLeavesAnEmptyBlock2Out) {
  Fill(ListKind::Template, {"T1", "T2", "T3"});
  Fill(ListKind::Block1, {"A", "B", "C", "D"});
  Fill(ListKind::Block2, {"X", "Y"});
  // 3 templates * 4 Block1 entries * 2 Block2 entries.
  EXPECT_EQ(dialog.CombinationCountControl(), "24");
  dialog.ClickEntry(ListKind::Block2, 1);
  dialog.Click(ControlId::Block2Delete);
  EXPECT_EQ(dialog.CombinationCountControl(), "12");
  // The first delete selected the remaining X, so a second click removes it without choosing an
  // entry. The total stays 12: one Block2 entry multiplies by 1, and an empty Block2 is left out
  // instead of making the total 0.
  dialog.Click(ControlId::Block2Delete);
  EXPECT_EQ(dialog.CombinationCountControl(), "12");
  EXPECT_EQ(dialog.PageControls(ListKind::Block2).count, "0");

  Fill(ListKind::Block2, {"X", "Y"});
  // Clearing the list in one go must reach the same total as deleting entry by entry.
  dialog.Click(ControlId::Block2DeleteAll);
  EXPECT_EQ(dialog.CombinationCountControl(), "12");
  EXPECT_FALSE(dialog.PageControls(ListKind::Block2).buttonsEnabled);
}

TEST_F(Editing, DeleteAllOnAnEmptyListTellsAndGoesOn) {
  dialog.FocusByUser(ControlId::Block2Expression);
  dialog.TakeLog();
  dialog.Click(ControlId::Block2DeleteAll);
  // The message does not end the command: the buttons are still set and the counts shown.
  // ReadFields comes directly before ShowFields, so texts typed in other fields are in the model
  // before the model is written back over them.
  EXPECT_EQ(dialog.TakeLog(), (Log{"Message 好悲惨! information: 该删的都删完了，没有什么好删的了！", "FocusField 1008",
                                   "EnableListButtons Block2 off", "FocusField 1008", "ReadFields", "ShowFields"}));
  EXPECT_EQ(dialog.PageControls(ListKind::Block2).count, "0");
  EXPECT_EQ(dialog.CombinationCountControl(), "0");
}

// What was typed into other fields since they were last read survives the
// commands that show the model without an edit of their own.
TEST_F(Editing, DeleteAllAndClickingAnEntryKeepWhatWasTyped) {
  Fill(ListKind::Template, {"A", "B"});
  dialog.Type(ControlId::Block1Start, "B1");
  dialog.Type(ControlId::Block2Expression, "half typed");
  // Only the clicked page's expression field takes the entry's text. The two fields typed into
  // above are unread at this point and would be overwritten with old values if the model were
  // shown without reading them first.
  dialog.ClickEntry(ListKind::Template, 1);
  EXPECT_EQ(dialog.Text(ControlId::TemplateExpression), "B");
  EXPECT_EQ(dialog.Text(ControlId::Block1Start), "B1");
  EXPECT_EQ(dialog.Text(ControlId::Block2Expression), "half typed");

  dialog.Type(ControlId::TemplateStart, "7");
  dialog.Click(ControlId::TemplateDeleteAll);
  EXPECT_EQ(model.List(ListKind::Template).Count(), 0u);
  // Deleting all entries empties the list only; the start number of the same page stays.
  EXPECT_EQ(dialog.Text(ControlId::TemplateStart), "7");
  EXPECT_EQ(dialog.Text(ControlId::Block1Start), "B1");
  EXPECT_EQ(dialog.Text(ControlId::Block2Expression), "half typed");
}

TEST_F(Editing, OnlyTheUsersOwnSelectionCopiesTheEntry) {
  Fill(ListKind::Block1, {"A", "B"});
  dialog.Type(ControlId::Block1Expression, "C");
  dialog.Click(ControlId::Block1Add);  // selects C
  dialog.ClickEntry(ListKind::Block1, 0);
  dialog.Type(ControlId::Block1Expression, "Z");
  dialog.Click(ControlId::Block1Insert);  // selects the new Z
  EXPECT_EQ(dialog.Text(ControlId::Block1Expression), "Z");
  // The click selected A at index 0, so Z goes in front of it and the earlier entries keep their
  // order.
  EXPECT_EQ(Entries(ListKind::Block1), (std::vector<std::string>{"Z", "A", "B", "C"}));
}

TEST_F(Editing, FocusMakesTheCurrentListAndClearsOtherSelections) {
  Fill(ListKind::Template, {"T"});
  Fill(ListKind::Block2, {"X"});
  dialog.FocusByUser(ControlId::TemplateExpression);
  dialog.ClickEntry(ListKind::Template, 0);
  // Focusing the Template page took Block2's selection away, so it is set on the model directly.
  // That gives two lists a selection at once, and the next focus change has to clear both.
  model.List(ListKind::Block2).Select(0);
  dialog.FocusByUser(ControlId::Block1Expression);
  EXPECT_EQ(model.currentList, ListKind::Block1);
  EXPECT_EQ(Selection(ListKind::Template), std::nullopt);
  EXPECT_EQ(Selection(ListKind::Block2), std::nullopt);
  EXPECT_EQ(dialog.DefaultButton(), ControlId::Block1Add);
  // A start-number field changes the default button but not the current list, which is still
  // Block1 although the field belongs to Template.
  dialog.FocusByUser(ControlId::TemplateStart);
  EXPECT_EQ(dialog.DefaultButton(), ControlId::Ok);
  EXPECT_EQ(model.currentList, ListKind::Block1);
}

TEST_F(Editing, AStartNumberTooLongStopsTheCommand) {
  // Eight characters, one over the limit of seven. The field belongs to Block2 while the command
  // is Template's add: reading covers every page, so a bad field elsewhere stops it too.
  dialog.Type(ControlId::Block2Start, "12345678");
  dialog.Type(ControlId::TemplateExpression, "H2O");
  dialog.Click(ControlId::TemplateAdd);
  // The command ends at its first ReadFields: no entry is added, and no ShowFields follows that
  // could replace the text to be corrected.
  EXPECT_EQ(dialog.TakeLog(),
            (Log{"ReadFields", "Message combicalc warning: “请填入不多于7个的字符。”", "FocusField 1020"}));
  EXPECT_EQ(model.List(ListKind::Template).Count(), 0u);
  EXPECT_EQ(dialog.Focus(), ControlId::Block2Start);
}

}  // namespace
}  // namespace combicalc
