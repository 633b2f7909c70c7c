/*
 * Carries out the editing commands of a list page on the model and has the dialog show the result.
 * The On functions for Add, Update, Insert and Delete wrap an Entry function that does the checks
 * and the edit; Update and Insert also share one preparation step. ReadFields overwrites the field
 * texts in the model, the count texts included, and ShowFields overwrites the controls. A field
 * text or count must therefore be set after the last read and before the show, or it is lost.
 */
#include "editing.h"

#include "chem/expression.h"
#include "io/gbk.h"
#include "texts.h"

namespace combicalc {
namespace {

// Only the two fixed parts go through TextGbk; the user's text is GBK already, like the entries.
std::string DuplicateQuestion(std::string_view after, std::string_view text) {
  return TextGbk(modeltext::kDuplicateBefore) + std::string(text) + TextGbk(after);
}

void Warn(IDialogServices& services, std::string_view message) {
  services.Message(TextGbk(message), TextGbk(modeltext::kCaptionWarning), MessageIcon::Warning);
}

void Error(IDialogServices& services, std::string_view message) {
  services.Message(TextGbk(message), TextGbk(modeltext::kCaptionError), MessageIcon::Error);
}

// The message box is modal, so the focus moves to the expression field only once the user has
// closed it.
void WarnEmpty(IDialogServices& services, ListKind kind) {
  Warn(services, PerKind(kind, modeltext::kEmptyTemplate, modeltext::kEmptyBlock1, modeltext::kEmptyBlock2));
  services.FocusField(ExpressionField(kind));
}

struct EditAt {
  size_t index;       // the selected entry
  std::string entry;  // the text to store, trimmed
};

// The steps Update and Insert share, in order: the fields are read, an entry
// must be selected, the text must not be empty once trimmed, and a text already
// in the list (the selected entry itself included) asks first. Returns where and
// what to store, or nothing after the command has been refused or declined.
std::optional<EditAt> PrepareEditAtSelection(CCalcModel& model, IDialogServices& services, ListKind kind,
                                             const std::string& text, std::string_view noSelection,
                                             std::string_view duplicateAfter) {
  // OnUpdate and OnInsert pass the model's own expressionText by reference, so this read can
  // change text; it is trimmed only afterwards.
  if (!services.ReadFields()) return std::nullopt;
  CEntryList& list = model.List(kind);
  const auto selection = list.Selection();
  if (!selection) {
    Error(services, noSelection);
    return std::nullopt;
  }
  // Index and text are copied here, so what is stored no longer depends on the field or the
  // selection while the focus moves and the question is open.
  EditAt at{*selection, std::string(TrimEntry(text))};
  if (at.entry.empty()) {
    WarnEmpty(services, kind);
    return std::nullopt;
  }
  services.FocusField(ExpressionField(kind));
  // FindExact ignores the case of Latin letters, so changing the selected nh3 to NH3 asks as well.
  if (list.FindExact(at.entry) &&
      services.Ask(DuplicateQuestion(duplicateAfter, at.entry), AskButtons::YesNo) != AskAnswer::Yes) {
    return std::nullopt;
  }
  return at;
}

}  // namespace

// Appends the trimmed expression text and selects the new entry. After a duplicate question, No
// leaves list and text alone, while Cancel also empties the text; ImportListLines takes that empty
// text as its signal to stop.
void AddEntry(CCalcModel& model, IDialogServices& services, ListKind kind) {
  if (!services.ReadFields()) return;
  CEntryList& list = model.List(kind);
  const std::string entry(TrimEntry(list.expressionText));
  if (entry.empty()) {
    // Only blanks or control bytes: as empty as an empty field.
    list.expressionText.clear();
    WarnEmpty(services, kind);
    return;
  }
  bool add = !list.FindExact(entry);
  if (!add) {
    switch (services.Ask(DuplicateQuestion(modeltext::kDuplicateAddAfter, entry), AskButtons::YesNoCancel)) {
      case AskAnswer::Yes:
        add = true;
        break;
      case AskAnswer::No:
        break;
      case AskAnswer::Cancel:
        list.expressionText.clear();
        return;
    }
  }
  if (add) list.Select(list.Append(entry));
  if (list.Count() > 0) {
    services.FocusField(ExpressionField(kind));
    services.EnableListButtons(kind, true);
  }
}

// AddEntry reads the fields again, so the counts are refreshed only after it. The last ShowFields
// brings the new counts, and a text emptied by AddEntry, into the controls.
void OnAdd(CCalcModel& model, IDialogServices& services, ListKind kind) {
  if (!services.ReadFields()) return;
  services.ShowFields();
  AddEntry(model, services, kind);
  services.SelectAllText(ExpressionField(kind));
  model.RefreshCounts(kind);
  services.ShowFields();
}

// Replacing keeps the length of the list, so the index found by the preparation is still valid for
// the selection, and OnUpdate has no counts to refresh.
void UpdateEntry(CCalcModel& model, IDialogServices& services, ListKind kind, const std::string& text) {
  if (const auto at = PrepareEditAtSelection(model, services, kind, text, modeltext::kUpdateNoSelection,
                                             modeltext::kDuplicateUpdateAfter)) {
    CEntryList& list = model.List(kind);
    list.ReplaceAt(at->index, at->entry);
    list.Select(at->index);
  }
}

void OnUpdate(CCalcModel& model, IDialogServices& services, ListKind kind) {
  if (!services.ReadFields()) return;
  UpdateEntry(model, services, kind, model.List(kind).expressionText);
}

void InsertEntry(CCalcModel& model, IDialogServices& services, ListKind kind, const std::string& text) {
  if (const auto at = PrepareEditAtSelection(model, services, kind, text, modeltext::kInsertNoSelection,
                                             modeltext::kDuplicateInsertAfter)) {
    CEntryList& list = model.List(kind);
    // The new entry takes the selected index and the old one moves down: with B selected in A, B,
    // inserting X gives A, X, B, and X is selected.
    list.InsertAt(at->index, at->entry);
    list.Select(at->index);
  }
}

void OnInsert(CCalcModel& model, IDialogServices& services, ListKind kind) {
  if (!services.ReadFields()) return;
  InsertEntry(model, services, kind, model.List(kind).expressionText);
  model.RefreshCounts(kind);
  services.ShowFields();
}

void DeleteEntry(CCalcModel& model, IDialogServices& services, ListKind kind) {
  if (!services.ReadFields()) return;
  CEntryList& list = model.List(kind);
  const auto selection = list.Selection();
  if (!selection) {
    Warn(services, PerKind(kind, modeltext::kDeleteNoSelectionTemplate, modeltext::kDeleteNoSelectionBlock1,
                           modeltext::kDeleteNoSelectionBlock2));
    services.FocusField(ExpressionField(kind));
    return;
  }
  const size_t i = *selection;
  list.RemoveAt(i);
  // Selects the entry before the removed one: removing index 3 selects 2, removing 0 selects the
  // entry that moved up to 0.
  list.Select(i > 0 ? i - 1 : 0);  // nothing when the list became empty
  if (list.Count() == 0) {
    services.EnableListButtons(kind, false);
    services.FocusField(ExpressionField(kind));
  }
}

void OnDelete(CCalcModel& model, IDialogServices& services, ListKind kind) {
  DeleteEntry(model, services, kind);
  services.FocusField(ExpressionField(kind));
  services.SelectAllText(ExpressionField(kind));
  model.RefreshCounts(kind);
  services.ShowFields();
}

void OnDeleteAll(CCalcModel& model, IDialogServices& services, ListKind kind) {
  CEntryList& list = model.List(kind);
  // An empty list does not end the command: the buttons are still disabled and the counts still
  // refreshed below.
  if (list.Count() == 0) {
    services.Message(TextGbk(modeltext::kNothingToDelete), TextGbk(modeltext::kCaptionSad), MessageIcon::Information);
    services.FocusField(ExpressionField(kind));
  }
  list.Clear();
  services.EnableListButtons(kind, false);
  services.FocusField(ExpressionField(kind));
  // Read what was typed into the other fields first, so that showing the model
  // does not revert it; the counts are made after the read, which copies the
  // count fields too.
  if (!services.ReadFields()) return;
  model.RefreshCounts(kind);
  services.ShowFields();
}

// Selecting nothing, or an index outside the list, leaves the expression text as it is.
void OnSelectEntry(CCalcModel& model, IDialogServices& services, ListKind kind, std::optional<size_t> index) {
  CEntryList& list = model.List(kind);
  list.Select(index);
  if (!list.Selection()) return;
  // Must come before the assignment: a later read would replace the entry's text with what the
  // control still holds, and without a read ShowFields would revert what was typed elsewhere.
  if (!services.ReadFields()) return;
  list.expressionText = list.Entry(*list.Selection());
  services.ShowFields();
}

void OnExpressionFocus(CCalcModel& model, IDialogServices& services, ListKind kind) {
  services.SetDefaultButton(AddButton(kind));
  model.currentList = kind;
  // The page's own selection is kept, since Update, Insert and Delete need it after the user has
  // clicked into the field.
  for (ListKind other : kAllKinds) {
    if (other != kind) model.List(other).Select(std::nullopt);
  }
}

}  // namespace combicalc
