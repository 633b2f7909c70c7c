#pragma once
// One page of the main dialog: the controls of one list (expression field,
// list widget, its five buttons, start number, count and direction), all
// placed in the area the three pages share. The page keeps its list widget
// following the model's list, copies its fields to and from the model, and
// runs the editing commands of its buttons.

#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <array>
#include <cstddef>
#include <functional>
#include <string>

#include "model/calcmodel.h"
#include "model/dialogservices.h"
#include "ui/dialogunits.h"

class QButtonGroup;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QWidget;

namespace combicalc {

class CListUndo;
class CTypingLimit;

// Places controls of a dialog by dialog units and keeps those that have an id
// (their object name is the id in decimal, which the tests look them up by).
class CControlPlacer {
 public:
  CControlPlacer(QWidget* parent, const DialogBaseUnits& units) : m_parent(parent), m_units(&units) {}

  QWidget* Parent() const { return m_parent; }
  template <typename W>
  W* Place(W* widget, int x, int y, int width, int height) const {
    widget->setGeometry(m_units->Rect(x, y, width, height));
    return widget;
  }
  template <typename W>
  W* Place(W* widget, ControlId id, int x, int y, int width, int height) {
    Name(widget, id);
    return Place(widget, x, y, width, height);
  }
  // Gives a control its id without placing it.
  void Name(QWidget* widget, ControlId id);
  // The control with an id; null for an id without one.
  QWidget* Control(ControlId id) const { return m_controls.value(static_cast<int>(id), nullptr); }

 private:
  QWidget* m_parent;
  const DialogBaseUnits* m_units;
  QHash<int, QWidget*> m_controls;
};

// Tells a window when the focus arrives at one of its controls, so that the
// control's focus handling runs: once per arrival, not again while the focus
// only leaves the window and comes back (a message box, a popup list), and
// not while the window hides or disables controls itself (Qt then moves the
// focus on, and the command that hides them moves it where it belongs).
class CFocusArrivals {
 public:
  using Handler = std::function<void(QWidget*)>;
  CFocusArrivals(QWidget* window, Handler handler);
  ~CFocusArrivals();
  CFocusArrivals(const CFocusArrivals&) = delete;
  CFocusArrivals& operator=(const CFocusArrivals&) = delete;

  // The program gives the focus to a control: its handling runs now, also
  // while the window is not active and Qt gives the focus only later.
  void Arrive(QWidget* widget);
  // The next arrival at the control that had the focus runs its handling again.
  void Forget() { m_owner = nullptr; }

  // While one lives, focus moves are no arrivals.
  class CQuiet {
   public:
    explicit CQuiet(CFocusArrivals& arrivals) : m_arrivals(arrivals) { ++m_arrivals.m_quiet; }
    ~CQuiet() { --m_arrivals.m_quiet; }
    CQuiet(const CQuiet&) = delete;
    CQuiet& operator=(const CQuiet&) = delete;

   private:
    CFocusArrivals& m_arrivals;
  };

 private:
  QWidget* m_window;
  Handler m_handler;
  QWidget* m_owner = nullptr;
  int m_quiet = 0;
  QMetaObject::Connection m_connection;
};

// The style's indicator is wider than the one the widths were made for; a
// radio button grows to the right rather than cut its text.
QRadioButton* FitRadio(QRadioButton* radio);
// A read-only field without a border on the dialog's background, its text at
// the top like the labels beside it.
void MakeDisplayField(QLineEdit* edit);
// Rewriting the same text would drop the field's selection.
void SetTextIfChanged(QLineEdit* edit, const QString& text);

class CListPage : public QObject {
  Q_OBJECT

 public:
  // Creates the page's controls on the placer's dialog, hidden until Show.
  // The model, the services (the dialog) and the undo history outlive the
  // page; each command of its buttons is a step of the history. 全删 of more
  // than one entry asks first.
  CListPage(CControlPlacer& placer, ListKind kind, CCalcModel& model, IDialogServices& services, CListUndo& undo);
  ~CListPage() override;

  ListKind Kind() const { return m_kind; }
  QLineEdit* ExpressionField() const { return m_expression; }
  QLineEdit* StartField() const { return m_start; }
  QListWidget* ListWidget() const { return m_list; }

  // Shows or hides every control of the page.
  void SetVisible(bool visible);
  // Update, Insert, Delete and Delete all on or off.
  void EnableListButtons(bool on);

  // The expression field's text into the model. Text the user has not changed
  // since ShowFields comes from the model as it was shown, byte for byte (a
  // field holds at most 32767 characters and turns bytes that are no GBK into
  // '?').
  void ReadExpression();
  // The start number's text in GBK.
  std::string StartText() const;
  // The direction chosen, or the model's while none is.
  NumberingDirection ShownDirection() const;
  // The direction, when one is chosen, and the count into the model.
  void ReadDirectionAndCount();
  // The model's expression, start number, direction and count into the fields.
  void ShowFields();

  // The list widget follows the model's list.
  void OnEntryInserted(size_t index);
  void OnEntryReplaced(size_t index);
  void OnEntryRemoved(size_t index);
  void OnEntriesCleared();
  void OnSelectionChanged();

  // While a hold lives, the list widget takes the model's entries but shows
  // its selection only when the hold ends or ShowHeldSelection runs. Showing a
  // selection after each insertion lays out every row, which made an import
  // of n lines take time in n squared.
  class CSelectionHold {
   public:
    explicit CSelectionHold(CListPage& page) : m_page(page) { ++m_page.m_holds; }
    ~CSelectionHold() {
      if (--m_page.m_holds == 0) m_page.ShowHeldSelection();
    }
    CSelectionHold(const CSelectionHold&) = delete;
    CSelectionHold& operator=(const CSelectionHold&) = delete;

   private:
    CListPage& m_page;
  };
  // Shows a selection that a hold kept back (before a box, so that it shows
  // the list as it is).
  void ShowHeldSelection();

 signals:
  // A file was dropped on the list widget.
  void FileDropped(const QString& path);
  // The user changed the start number or the direction.
  void FieldsEdited();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ApplySelection();
  void OnUserSelection();
  void OnDeleteAllClicked();

  ListKind m_kind;
  CCalcModel& m_model;
  IDialogServices& m_services;
  CListUndo& m_undo;

  QLineEdit* m_expression = nullptr;
  QListWidget* m_list = nullptr;
  QPushButton* m_add = nullptr;
  QPushButton* m_update = nullptr;
  QPushButton* m_insert = nullptr;
  QPushButton* m_remove = nullptr;
  QPushButton* m_removeAll = nullptr;
  QLineEdit* m_start = nullptr;
  CTypingLimit* m_startLimit = nullptr;
  QLineEdit* m_count = nullptr;
  QButtonGroup* m_direction = nullptr;  // ids 0 Increase, 1 Unchanged, 2 Decrease

  // The expression text ShowFields last put into the field, and what the
  // field made of it.
  std::string m_shownExpression;
  QString m_shownExpressionText;

  int m_holds = 0;
  bool m_selectionPending = false;
};

}  // namespace combicalc
