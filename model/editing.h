#pragma once
// The editing commands of a page: Add, Update, Insert, Delete, Delete all, and
// the two events (the user selects an entry, the expression field receives the
// focus). They act on the model and reach the dialog only through its services.
// None checks the syntax of an expression; the run checks every entry. Add,
// Update and Insert store the text trimmed (TrimEntry); a text that trims to
// nothing is refused with the empty-text warning of the page.

#include <optional>
#include <string>

#include "calcmodel.h"
#include "dialogservices.h"

namespace combicalc {

// The Add button, and Enter in the page's expression field. After it returns the
// expression text is empty exactly when it was empty on entry once trimmed (the
// warning was shown and nothing added) or the user answered Cancel to the
// duplicate question; otherwise it is unchanged.
void OnAdd(CCalcModel& model, IDialogServices& services, ListKind kind);
void AddEntry(CCalcModel& model, IDialogServices& services, ListKind kind);

void OnUpdate(CCalcModel& model, IDialogServices& services, ListKind kind);
void UpdateEntry(CCalcModel& model, IDialogServices& services, ListKind kind, const std::string& text);

void OnInsert(CCalcModel& model, IDialogServices& services, ListKind kind);
void InsertEntry(CCalcModel& model, IDialogServices& services, ListKind kind, const std::string& text);

void OnDelete(CCalcModel& model, IDialogServices& services, ListKind kind);
void DeleteEntry(CCalcModel& model, IDialogServices& services, ListKind kind);

// Never asks; tells the user when the list is already empty and goes on.
void OnDeleteAll(CCalcModel& model, IDialogServices& services, ListKind kind);

// The user selected the entry at index (or nothing): its text becomes the
// expression text.
void OnSelectEntry(CCalcModel& model, IDialogServices& services, ListKind kind, std::optional<size_t> index);

// The page's expression field received the focus: its Add button becomes the
// default, its list the current list, and the other two lists lose their selection.
void OnExpressionFocus(CCalcModel& model, IDialogServices& services, ListKind kind);

}  // namespace combicalc
