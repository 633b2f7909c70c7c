#pragma once
// Dialog services for runs without a window (the command-line tool, benchmarks,
// fuzzing): the fields are already in the model, so reading and showing them
// does nothing, and neither do focus, buttons and pages. Messages and questions
// go to the two functions a user of this class overrides.

#include "dialogservices.h"

namespace combicalc {

class CHeadlessServices : public IDialogServices {
 public:
  bool ReadFields() override { return true; }
  void ShowFields() override {}
  void Message(std::string_view, std::string_view, MessageIcon) override {}
  // Questions are answered No: nothing is added twice.
  AskAnswer Ask(std::string_view, AskButtons) override { return AskAnswer::No; }
  void FocusField(ControlId) override {}
  void SelectAllText(ControlId) override {}
  void EnableListButtons(ListKind, bool) override {}
  void SetDefaultButton(ControlId) override {}
  void SelectTab(ListKind) override {}
  void ShowPage(ListKind) override {}
};

}  // namespace combicalc
