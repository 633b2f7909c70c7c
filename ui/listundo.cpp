/*
 * Keeps one undo history for the edits of the lists. Record copies a list's entries, runs the
 * command, cuts off what is equal at both ends and pushes the rest as a step, together with the
 * selection and counts on either side. Undo and Redo first have the fields read into the model,
 * then let the step swap its entries in the model's list and bring that list's page to the front.
 * This works only if changes of the entries go through Record, because a step finds its place by
 * index.
 */
#include "listundo.h"

#include <QAction>
#include <QKeySequence>
#include <QUndoCommand>
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/gbkstring.h"
#include "ui/listpage.h"
#include "ui/uitexts.h"

namespace combicalc {

namespace {

// What a step restores besides the entries.
struct CListSide {
  // No value when nothing is selected; otherwise an index into the entries as they are on this
  // side of the edit.
  std::optional<size_t> selection;
  std::string countText;
  // Belongs to the whole model and not to one list, but an edit can change it, so the step brings
  // it back too.
  std::string combinationCount;
};

CListSide SideOf(const CCalcModel& model, ListKind kind) {
  const CEntryList& list = model.List(kind);
  return {list.Selection(), list.countText, model.combinationCount};
}

// An entry as a step names it: its beginning when it is long.
QString StepEntry(const std::string& entry) {
  // Counts QString characters, not GBK bytes: a text of 30 shows 24 and "…", one of 24 is shown
  // whole.
  constexpr qsizetype kShown = 24;
  const QString text = GbkToQString(entry);
  return text.size() > kShown ? text.left(kShown) + QChar(0x2026) : text;
}

}  // namespace

// One edit of one list: the entries from `at` on that it removed and those it
// put in their place, and the selection and counts before and after.
class CListStep : public QUndoCommand {
 public:
  CListStep(CListUndo& owner, ListKind kind, size_t at, std::vector<std::string> removed,
            std::vector<std::string> inserted, CListSide before, CListSide after, const QString& text)
      : QUndoCommand(text),
        m_owner(owner),
        m_kind(kind),
        m_at(at),
        m_removed(std::move(removed)),
        m_inserted(std::move(inserted)),
        m_before(std::move(before)),
        m_after(std::move(after)) {}

  // Undo and redo are the same replacement with the two sides exchanged.
  void undo() override { Apply(m_inserted, m_removed, m_before); }
  void redo() override {
    // Pushing the step runs this once; the command itself has made the change.
    if (std::exchange(m_fresh, false)) return;
    Apply(m_removed, m_inserted, m_after);
  }

 private:
  void Apply(const std::vector<std::string>& from, const std::vector<std::string>& to, const CListSide& side) {
    CEntryList& list = m_owner.m_model.List(m_kind);
    // Every change of the entries is a step, so the list is as the step left
    // it; should it not be, the history no longer fits and is dropped.
    const bool fits = m_at + from.size() <= list.Count() &&
                      std::equal(from.begin(), from.end(), list.Entries().begin() + static_cast<ptrdiff_t>(m_at));
    IDialogServices& services = m_owner.m_services;
    if (!fits) {
      // The stack deletes a step marked obsolete once this call returns. Entries, counts and page
      // stay as they are.
      setObsolete(true);
      return;
    }
    {
      // The block ends before the services are called, so the list widget shows the final
      // selection by then, once for the whole replacement.
      const CListPage::CSelectionHold hold(m_owner.m_page(m_kind));
      // Dropped before the entries change and set again after the last insertion, since
      // side.selection is an index into the finished list.
      list.Select(std::nullopt);
      if (from.size() == list.Count() && m_at == 0) {
        list.Clear();
      } else {
        // From the back, so that the indexes still to be removed stay put: three entries at 2 go
        // as 4, 3, 2.
        for (size_t i = from.size(); i > 0; --i) list.RemoveAt(m_at + i - 1);
      }
      for (size_t i = 0; i < to.size(); ++i) list.InsertAt(m_at + i, to[i]);
      list.Select(side.selection);
    }
    // The counts go into the model before ShowFields below, which shows them.
    list.countText = side.countText;
    m_owner.m_model.combinationCount = side.combinationCount;
    // The user may be looking at another list's page, so the one that changes is brought up.
    services.SelectTab(m_kind);
    services.ShowPage(m_kind);
    services.EnableListButtons(m_kind, list.Count() > 0);
    services.FocusField(ExpressionField(m_kind));
    services.ShowFields();
  }

  CListUndo& m_owner;
  ListKind m_kind;
  size_t m_at;
  std::vector<std::string> m_removed;
  std::vector<std::string> m_inserted;
  CListSide m_before;
  CListSide m_after;
  bool m_fresh = true;
};

// The pages are reached through a function, asked when a step is applied, because a page's
// constructor already needs this object.
CListUndo::CListUndo(CCalcModel& model, IDialogServices& services, std::function<CListPage&(ListKind)> page,
                     QObject* parent)
    : QObject(parent), m_model(model), m_services(services), m_page(std::move(page)) {
  // Qt takes a limit only while the stack is empty. Beyond it, the oldest steps are dropped.
  m_stack.setUndoLimit(kLimit);
  m_undoAction = new QAction(UiText(uitext::kUndo), this);
  m_undoAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
  m_redoAction = new QAction(UiText(uitext::kRedo), this);
  m_redoAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
  for (QAction* action : {m_undoAction, m_redoAction}) {
    action->setShortcutContext(Qt::WindowShortcut);
    // The stack signals changes only, so the state of the empty stack is set by hand.
    action->setEnabled(false);
  }
  connect(m_undoAction, &QAction::triggered, this, &CListUndo::Undo);
  connect(m_redoAction, &QAction::triggered, this, &CListUndo::Redo);
  connect(&m_stack, &QUndoStack::canUndoChanged, m_undoAction, &QAction::setEnabled);
  connect(&m_stack, &QUndoStack::canRedoChanged, m_redoAction, &QAction::setEnabled);
  // With no step to name, the action shows the bare command.
  const auto named = [](std::string_view command, const QString& step) {
    return step.isEmpty() ? UiText(command) : UiText(command) + QLatin1Char(' ') + step;
  };
  connect(&m_stack, &QUndoStack::undoTextChanged, m_undoAction,
          [this, named](const QString& step) { m_undoAction->setText(named(uitext::kUndo, step)); });
  connect(&m_stack, &QUndoStack::redoTextChanged, m_redoAction,
          [this, named](const QString& step) { m_redoAction->setText(named(uitext::kRedo, step)); });
}

CListUndo::~CListUndo() = default;

// The reference list sees the command's changes, so the old entries are copied first, and the
// selection and counts with them.
void CListUndo::Record(ListKind kind, Edit edit, const std::function<void()>& command) {
  const CEntryList& list = m_model.List(kind);
  std::vector<std::string> before = list.Entries();
  CListSide sideBefore = SideOf(m_model, kind);
  try {
    command();
  } catch (...) {
    // What the command changed before it failed is in no step.
    m_stack.clear();
    throw;
  }
  const std::vector<std::string>& after = list.Entries();
  // A refused command, or one that changes only the selection or a count, makes no step and leaves
  // the steps that can be redone.
  if (after == before) return;
  // The part that changed lies between what the two share at the start and at the end.
  const size_t shorter = std::min(before.size(), after.size());
  size_t head = 0;
  while (head < shorter && before[head] == after[head]) ++head;
  // The tail may not reach into the head. When A, A becomes A, A, A, the head is 2 and the tail
  // must be 0, which gives one A inserted at 2; counting further would use the same entries twice.
  size_t tail = 0;
  while (tail < shorter - head && before[before.size() - 1 - tail] == after[after.size() - 1 - tail]) ++tail;
  // A, B, C, D becoming A, X, D has head 1 and tail 1: B, C were removed and X was inserted. The
  // old copy can be moved from, while the new entries are the live list and are copied.
  std::vector<std::string> removed(std::make_move_iterator(before.begin() + static_cast<ptrdiff_t>(head)),
                                   std::make_move_iterator(before.end() - static_cast<ptrdiff_t>(tail)));
  std::vector<std::string> inserted(after.begin() + static_cast<ptrdiff_t>(head),
                                    after.end() - static_cast<ptrdiff_t>(tail));

  const auto first = [](const std::vector<std::string>& entries) {
    return entries.empty() ? QString() : StepEntry(entries.front());
  };
  QString text;
  switch (edit) {
    case Edit::Add:
      text = UiText(uitext::kStepAdd).arg(first(inserted));
      break;
    case Edit::Update:
      text = UiText(uitext::kStepUpdate).arg(first(inserted));
      break;
    case Edit::Insert:
      text = UiText(uitext::kStepInsert).arg(first(inserted));
      break;
    case Edit::Delete:
      text = UiText(uitext::kStepDelete).arg(first(removed));
      break;
    case Edit::DeleteAll:
      text = UiText(uitext::kStepDeleteAll).arg(removed.size());
      break;
    case Edit::Import:
      // Counts the changed part only: A becoming A, B, C tells 2.
      text = UiText(uitext::kStepImport).arg(inserted.size());
      break;
  }
  // The stack owns the step, drops those that were undone before, and calls redo at once, which
  // m_fresh turns into nothing.
  m_stack.push(new CListStep(*this, kind, head, std::move(removed), std::move(inserted), std::move(sideBefore),
                             SideOf(m_model, kind), text));
}

void CListUndo::Undo() {
  // The fields are read first because the step ends in ShowFields, which would overwrite what was
  // typed since. If reading fails, nothing is undone.
  if (!m_stack.canUndo() || !m_services.ReadFields()) return;
  m_stack.undo();
}

void CListUndo::Redo() {
  if (!m_stack.canRedo() || !m_services.ReadFields()) return;
  m_stack.redo();
}

}  // namespace combicalc
