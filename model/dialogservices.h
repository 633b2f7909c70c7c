#pragma once
// The operations through which the lists, the editing commands and the run act
// on the main dialog. The desktop program implements them with its widgets; the
// command-line tool and the tests supply their own.

#include <cstdint>
#include <string_view>

#include "listkind.h"

namespace combicalc {

// The controls of the main dialog, by their ids.
enum class ControlId : int32_t {
  TemplateExpression = 1006,
  Block1Expression = 1007,
  Block2Expression = 1008,
  TemplateList = 1009,
  Block1List = 1010,
  Block2List = 1011,
  TemplateStart = 1012,
  TemplateIncrease = 1013,
  TemplateUnchanged = 1014,
  TemplateDecrease = 1015,
  Block1Start = 1016,
  Block1Increase = 1017,
  Block1Unchanged = 1018,
  Block1Decrease = 1019,
  Block2Start = 1020,
  Block2Increase = 1021,
  Block2Unchanged = 1022,
  Block2Decrease = 1023,
  Ok = 1024,
  TemplateAdd = 1025,
  TemplateDelete = 1026,
  TemplateDeleteAll = 1027,
  OrderBox = 1028,
  DecimalsBox = 1029,
  TemplateUpdate = 1031,
  Block1Add = 1032,
  Block1Delete = 1033,
  Block1Update = 1034,
  Block1DeleteAll = 1035,
  Block2Add = 1036,
  Block2Delete = 1037,
  Block2Update = 1038,
  Block2DeleteAll = 1039,
  NonSymbolRadio = 1040,
  SymbolRadio = 1041,
  TemplateInsert = 1044,
  Block1Insert = 1045,
  Block2Insert = 1046,
  TemplateCount = 1047,
  Block1Count = 1048,
  Block2Count = 1049,
  CombinationCount = 1050,
  Progress = 1052,
  Import = 1054,
  Help = 1055,
  Export = 1056,
  Tabs = 1059,
  WeightRadio = 1060,
  MassRadio = 1061,
  Close = 2,
};

// The controls of a page, by list.
constexpr ControlId ExpressionField(ListKind k) {
  return PerKind(k, ControlId::TemplateExpression, ControlId::Block1Expression, ControlId::Block2Expression);
}
constexpr ControlId ListControl(ListKind k) {
  return PerKind(k, ControlId::TemplateList, ControlId::Block1List, ControlId::Block2List);
}
constexpr ControlId StartField(ListKind k) {
  return PerKind(k, ControlId::TemplateStart, ControlId::Block1Start, ControlId::Block2Start);
}
constexpr ControlId CountField(ListKind k) {
  return PerKind(k, ControlId::TemplateCount, ControlId::Block1Count, ControlId::Block2Count);
}
constexpr ControlId AddButton(ListKind k) {
  return PerKind(k, ControlId::TemplateAdd, ControlId::Block1Add, ControlId::Block2Add);
}
constexpr ControlId UpdateButton(ListKind k) {
  return PerKind(k, ControlId::TemplateUpdate, ControlId::Block1Update, ControlId::Block2Update);
}
constexpr ControlId InsertButton(ListKind k) {
  return PerKind(k, ControlId::TemplateInsert, ControlId::Block1Insert, ControlId::Block2Insert);
}
constexpr ControlId DeleteButton(ListKind k) {
  return PerKind(k, ControlId::TemplateDelete, ControlId::Block1Delete, ControlId::Block2Delete);
}
constexpr ControlId DeleteAllButton(ListKind k) {
  return PerKind(k, ControlId::TemplateDeleteAll, ControlId::Block1DeleteAll, ControlId::Block2DeleteAll);
}
constexpr ControlId IncreaseRadio(ListKind k) {
  return PerKind(k, ControlId::TemplateIncrease, ControlId::Block1Increase, ControlId::Block2Increase);
}

enum class MessageIcon { Error, Warning, Question, Information };
enum class AskButtons { YesNo, YesNoCancel };
enum class AskAnswer { Yes, No, Cancel };

class IDialogServices {
 public:
  virtual ~IDialogServices() = default;

  // Copies every control's value into the model. Fails only when a start-number
  // field holds more than 7 characters, after telling the user and moving the
  // focus there.
  [[nodiscard]] virtual bool ReadFields() = 0;
  // Copies every field of the model into its control.
  virtual void ShowFields() = 0;
  // A modal message box with one OK button. Texts are GBK.
  virtual void Message(std::string_view text, std::string_view caption, MessageIcon icon) = 0;
  // A modal question with the program's name as caption and the warning icon.
  virtual AskAnswer Ask(std::string_view text, AskButtons buttons) = 0;
  // Moves the focus to a field and selects its whole text; the field's focus
  // handling runs (see HandleFieldFocus).
  virtual void FocusField(ControlId field) = 0;
  // Selects the whole text of an edit field without moving the focus.
  virtual void SelectAllText(ControlId field) = 0;
  // Enables or disables Update, Delete, Insert and Delete all of a page.
  virtual void EnableListButtons(ListKind kind, bool on) = 0;
  // Makes a push button the one that Enter presses.
  virtual void SetDefaultButton(ControlId button) = 0;
  // Selects the tab of a list without showing or hiding anything.
  virtual void SelectTab(ListKind kind) = 0;
  // Shows the page controls of a list and hides those of the other two.
  virtual void ShowPage(ListKind kind) = 0;
};

}  // namespace combicalc
