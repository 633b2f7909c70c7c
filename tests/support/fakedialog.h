#pragma once
// A main dialog without windows for the tests: it keeps the controls' values,
// copies them to and from the model as the real dialog does, runs the focus
// handling of the fields, answers questions from a queue and records every
// service call in a readable log (texts converted to UTF-8).

#include <array>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "model/calcmodel.h"
#include "model/dialogservices.h"

namespace combicalc::test {

class CFakeDialog : public IDialogServices {
 public:
  explicit CFakeDialog(CCalcModel& model);

  // The dialog as it opens: decimals 4, list buttons off, the Template page, the
  // focus in the Template expression field.
  void Open();

  // What the user does.
  void Type(ControlId field, std::string_view utf8);  // an edit field's text, without moving the focus
  void Click(ControlId button);                       // Add, Update, Insert, Delete, Delete all of any page
  void ClickEntry(ListKind kind, std::optional<size_t> index);
  void FocusByUser(ControlId field) { FocusField(field); }
  void ChooseOrder(std::string_view utf8);  // picks an item of the order box if it offers it
  void ClickDirection(ListKind kind, NumberingDirection direction);
  void ClickSymbolDisplay(SymbolDisplay display);
  void ClickQuantity(ResultQuantity quantity);
  void ChooseDecimals(int decimals) { m_decimals = decimals; }
  void AnswerNext(AskAnswer answer) { m_answers.push_back(answer); }

  // Controls.
  struct Page {
    std::string expression;
    std::string start;
    NumberingDirection direction = NumberingDirection::Unchanged;
    std::string count;
    bool buttonsEnabled = true;
  };
  const Page& PageControls(ListKind kind) const { return m_pages[Index(kind)]; }
  std::string Text(ControlId field) const;  // UTF-8 text of an edit field
  const std::vector<std::string>& OrderItems() const { return m_orderItems; }
  std::optional<size_t> OrderSelection() const { return m_orderSelection; }
  ControlId Focus() const { return m_focus; }
  ControlId DefaultButton() const { return m_defaultButton; }
  ListKind ShownPage() const { return m_shownPage; }
  ListKind SelectedTab() const { return m_selectedTab; }
  std::string CombinationCountControl() const { return m_combinationCount; }

  // The log since the last TakeLog, one line per service call.
  std::vector<std::string> TakeLog();
  size_t PendingAnswers() const { return m_answers.size(); }

  // IDialogServices
  bool ReadFields() override;
  void ShowFields() override;
  void Message(std::string_view text, std::string_view caption, MessageIcon icon) override;
  AskAnswer Ask(std::string_view text, AskButtons buttons) override;
  void FocusField(ControlId field) override;
  void SelectAllText(ControlId field) override;
  void EnableListButtons(ListKind kind, bool on) override;
  void SetDefaultButton(ControlId button) override;
  void SelectTab(ListKind kind) override;
  void ShowPage(ListKind kind) override;

 private:
  std::string* EditControl(ControlId field);

  CCalcModel& m_model;
  std::array<Page, 3> m_pages;
  std::vector<std::string> m_orderItems;
  std::optional<size_t> m_orderSelection;
  SymbolDisplay m_symbolDisplay = SymbolDisplay::NonSymbol;
  std::string m_combinationCount;
  ResultQuantity m_quantity = ResultQuantity::Weight;
  int m_decimals = 0;
  ControlId m_focus = ControlId::Close;
  ControlId m_defaultButton = ControlId::Close;
  ListKind m_shownPage = ListKind::Template;
  ListKind m_selectedTab = ListKind::Template;
  std::deque<AskAnswer> m_answers;
  std::vector<std::string> m_log;
};

// The GBK bytes of a UTF-8 text, for comparing with the model.
std::string Gbk(std::string_view utf8);
// The UTF-8 text of GBK bytes.
std::string Utf8(std::string_view gbk);

}  // namespace combicalc::test
