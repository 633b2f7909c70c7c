/*
 * Drives list import and export through a model joined to a fake dialog, checking both the stored
 * entries and what the controls show. Test text is written in UTF-8, turned into GBK bytes, split
 * into lines and handed to the importer; entries are converted back to UTF-8 for comparison. Lines
 * go to whichever list is current, so a test that wants another list moves the focus before it
 * imports.
 */
#include <gtest/gtest.h>

#include "model/editing.h"
#include "model/importexport.h"
#include "model/listfile.h"
#include "tests/support/fakedialog.h"

namespace combicalc {
namespace {

using test::CFakeDialog;
using test::Gbk;
using test::Utf8;

class ImportExport : public ::testing::Test {
 protected:
  void SetUp() override { dialog.Open(); }
  void Import(std::string_view utf8FileBytes) { ImportListLines(model, dialog, SplitListLines(Gbk(utf8FileBytes))); }
  std::vector<std::string> Entries(ListKind kind) const {
    std::vector<std::string> out;
    for (const auto& e : model.List(kind).Entries()) out.push_back(Utf8(e));
    return out;
  }
  // Must stay declared before the dialog, which is built on it: members are constructed in this
  // order and destroyed in reverse.
  CCalcModel model;
  CFakeDialog dialog{model};
};

TEST_F(ImportExport, RoundTrip) {
  Import("A\r\nB\r\nC\r\n");
  EXPECT_EQ(Entries(ListKind::Template), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(ExportListText(model), "A\r\nB\r\nC\r\n");
  EXPECT_EQ(dialog.PageControls(ListKind::Template).count, "3");
  EXPECT_TRUE(dialog.PageControls(ListKind::Template).buttonsEnabled);
}

TEST_F(ImportExport, LinesTrimmedWhateverTheirEnds) {
  Import(" Gly Ala \r\nCuSO4.5H2O\r\r\nNaCl\rlast without end");
  EXPECT_EQ(Entries(ListKind::Template),
            (std::vector<std::string>{"Gly Ala", "CuSO4.5H2O", "NaCl", "last without end"}));
}

// Empty lines are skipped and the import goes on; the current list stays, so a
// second import and an export act on the shown page's list.
TEST_F(ImportExport, EmptyLinesAreSkippedAndTheCurrentListStays) {
  // Focus in a Block 1 field makes Block1 the current list; without it the lines would go to
  // Template, as in RoundTrip.
  dialog.FocusByUser(ControlId::Block1Expression);
  Import("A\r\n\r\nB\r\n\r\n");
  EXPECT_EQ(Entries(ListKind::Block1), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(model.currentList, ListKind::Block1);
  Import("C\r\n");
  EXPECT_EQ(Entries(ListKind::Block1), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(ExportListText(model), "A\r\nB\r\nC\r\n");
  const auto log = dialog.TakeLog();
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.starts_with("Message"); }), 0);
}

// The three imports build on one list, so their order matters. "a" counts as a duplicate of "A",
// so case is ignored. After Cancel, "Z" is not added although it is new.
TEST_F(ImportExport, DuplicatesAsk) {
  Import("A\r\n");
  struct Case {
    AskAnswer answer;
    std::vector<std::string> entries;
  };
  const Case cases[] = {
      {AskAnswer::No, {"A", "B"}},      // No skips the line, the next is read
      {AskAnswer::Cancel, {"A", "B"}},  // Cancel stops the import
      {AskAnswer::Yes, {"A", "B", "a", "B"}},
  };
  dialog.AnswerNext(cases[0].answer);
  Import("a\r\nB\r\n");
  EXPECT_EQ(Entries(ListKind::Template), cases[0].entries);
  dialog.AnswerNext(cases[1].answer);
  Import("a\r\nZ\r\n");
  EXPECT_EQ(Entries(ListKind::Template), cases[1].entries);
  // Two answers are queued because by now both "a" and "B" are duplicates, and each asks its own
  // question.
  dialog.AnswerNext(cases[2].answer);
  dialog.AnswerNext(AskAnswer::Yes);
  Import("a\r\nB\r\n");
  EXPECT_EQ(Entries(ListKind::Template), cases[2].entries);
}

TEST_F(ImportExport, TypedFieldsSurviveAnImport) {
  dialog.Type(ControlId::Block2Start, "X1");
  dialog.Type(ControlId::Block1Expression, "typed");
  Import("A\r\n");
  EXPECT_EQ(dialog.Text(ControlId::Block2Start), "X1");
  EXPECT_EQ(dialog.Text(ControlId::Block1Expression), "typed");
  EXPECT_EQ(dialog.Text(ControlId::TemplateExpression), "A");
}

TEST_F(ImportExport, NoCurrentListNoChange) {
  // With no current list the import has no target and the export no source: the first changes
  // nothing, the second gives empty text.
  model.currentList.reset();
  Import("A\r\n");
  EXPECT_TRUE(model.List(ListKind::Template).Entries().empty());
  EXPECT_EQ(ExportListText(model), "");
}

}  // namespace
}  // namespace combicalc
