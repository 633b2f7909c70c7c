#pragma once
// The undo history of the main dialog's lists. Every command that changes the
// entries of a list (添加, 更新, 插入, 删除, 全删, 注入 and a dropped file) is one
// step, which 撤销 (Ctrl+Z) takes back and 重做 (Ctrl+Y or Ctrl+Shift+Z) makes
// again. A step puts back the list's entries, its selection, its count and the
// combination count exactly as they were, shows the list's page with the focus
// in its expression field, and switches the page's buttons as its entries
// ask. One history serves the whole dialog, so steps are taken back in the
// order they were made, on whichever page.

#include <QObject>
#include <QString>
#include <QUndoStack>
#include <functional>

#include "model/calcmodel.h"
#include "model/dialogservices.h"

class QAction;

namespace combicalc {

class CListPage;

class CListUndo : public QObject {
 public:
  enum class Edit { Add, Update, Insert, Delete, DeleteAll, Import };

  // page gives the page of a list (to show a long list's selection once).
  CListUndo(CCalcModel& model, IDialogServices& services, std::function<CListPage&(ListKind)> page, QObject* parent);
  ~CListUndo() override;

  // Runs a command that may change the entries of kind's list, and keeps what
  // it changed as one step; a command that changed no entry leaves no step. A
  // command that throws leaves the history empty and the exception goes on.
  void Record(ListKind kind, Edit edit, const std::function<void()>& command);

  // Take back or make again the last step. The fields are read first, so that
  // nothing typed is lost; when they cannot be read nothing happens.
  void Undo();
  void Redo();
  // Forgets every step (the lists were replaced as a whole).
  void Clear() { m_stack.clear(); }

  const QUndoStack& Stack() const { return m_stack; }
  // "撤销 <the step>" and "重做 <the step>", with their keys, for menus.
  QAction* UndoAction() const { return m_undoAction; }
  QAction* RedoAction() const { return m_redoAction; }

  // The most steps kept; the oldest go first.
  static constexpr int kLimit = 200;

 private:
  friend class CListStep;

  CCalcModel& m_model;
  IDialogServices& m_services;
  std::function<CListPage&(ListKind)> m_page;
  QUndoStack m_stack;
  QAction* m_undoAction = nullptr;
  QAction* m_redoAction = nullptr;
};

}  // namespace combicalc
