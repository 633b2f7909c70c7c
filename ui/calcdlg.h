#pragma once
// The main dialog: three pages of lists that share one area, the options of
// the run, and the buttons of the commands. It provides the dialog services
// through which the editing commands, the run, import and export act on it,
// and its list widgets follow the model's lists at all times (a row shows the
// beginning of an entry of megabytes; an import shows its selection once).

#include <QDialog>
#include <QFont>
#include <QHash>
#include <QIcon>
#include <QMetaObject>
#include <QRect>
#include <QString>
#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/calcmodel.h"
#include "model/dialogservices.h"
#include "ui/dialogunits.h"
#include "ui/listpage.h"
#include "ui/statefile.h"

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace combicalc {

class CCaptionProgressCtrl;
class CHelpWindow;
class CListUndo;

class CCalcDlg : public QDialog, public IDialogServices, public IEntryListObserver {
  Q_OBJECT

 public:
  // The dialog as it opens: the Template page shown, the focus in its
  // expression field, the decimal places 4, the list buttons off.
  explicit CCalcDlg(QWidget* parent = nullptr);
  ~CCalcDlg() override;

  CCalcModel& Model() { return m_model; }
  const CCalcModel& Model() const { return m_model; }

  // The control with an id (its object name is the id in decimal); null for
  // an id the dialog does not have.
  QWidget* Control(ControlId id) const;
  CCaptionProgressCtrl* Progress() const { return m_progress; }
  // Null until help was asked for.
  CHelpWindow* HelpWindow() const { return m_help; }
  const DialogBaseUnits& Units() const { return m_units; }

  // "确定": the combination run. Drives the progress bar while the report is
  // made, shows the report in a result dialog and returns when that closes.
  void OnCombine();
  // "注入": adds the lines of a chosen list file to the current list through
  // its Add command. A file that cannot be read is reported and nothing changes.
  void OnImport();
  // The import of one file, after it was chosen.
  void ImportFile(const QString& path);
  // "导出": writes the current list to a chosen file, one entry per line. A
  // failed write is reported and leaves an existing file as it was.
  void OnExport();
  // The lists, start numbers, directions and options as the dialog shows them.
  CDialogState State() const;
  // Shows a state kept from an earlier run: its lists replace the dialog's,
  // nothing selected, the Template page shown, each page's buttons on while
  // its list has entries, and no step to undo.
  void ApplyState(const CDialogState& state);

  // The history of the lists' edits, with its 撤销 and 重做.
  CListUndo& Undo() const { return *m_undo; }

  // Asked before the dialog ends; while it answers false the dialog stays
  // open. An empty guard lets every close through.
  void SetCloseGuard(std::function<bool()> guard) { m_closeGuard = std::move(guard); }

  // "帮助": the help window with its contents page.
  void OnHelp();
  // F1: the help window with the main dialog's topic.
  void OnHelpTopic();

  // IDialogServices
  [[nodiscard]] bool ReadFields() override;
  void ShowFields() override;
  void Message(std::string_view text, std::string_view caption, MessageIcon icon) override;
  AskAnswer Ask(std::string_view text, AskButtons buttons) override;
  void FocusField(ControlId field) override;
  void SelectAllText(ControlId field) override;
  void EnableListButtons(ListKind kind, bool on) override;
  void SetDefaultButton(ControlId button) override;
  void SelectTab(ListKind kind) override;
  void ShowPage(ListKind kind) override;

  // IEntryListObserver
  void OnEntryInserted(ListKind kind, size_t index) override;
  void OnEntryReplaced(ListKind kind, size_t index) override;
  void OnEntryRemoved(ListKind kind, size_t index) override;
  void OnEntriesCleared(ListKind kind) override;
  void OnSelectionChanged(ListKind kind) override;

 signals:
  // A list, a start number, a direction or an option has changed.
  void StateChanged();

 protected:
  // Ending the dialog closes the help window as well.
  void done(int result) override;
  // The lists and the fields beside them grow with the dialog; the controls
  // below move down with its bottom and along with its width.
  void resizeEvent(QResizeEvent* event) override;
  // Ctrl+Z and Ctrl+Y in the dialog's fields act on the lists.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateSharedControls();
  void CreateUndoControls();
  // Notes where each control stands at the dialog's first size.
  void NoteAnchors();
  CListPage& Page(ListKind kind) const { return *m_pages[Index(kind)]; }

  // The focus handling of a control the focus has come to.
  void FocusArrived(QWidget* widget);
  void RebuildOrderBox();
  void OnTabChanged(int index);
  CHelpWindow* EnsureHelp();

  CCalcModel m_model;
  DialogBaseUnits m_units;
  CControlPlacer m_placer;
  std::array<CListPage*, 3> m_pages{};
  QTabWidget* m_tabs = nullptr;
  QComboBox* m_orderBox = nullptr;
  QComboBox* m_decimalsBox = nullptr;
  QButtonGroup* m_symbolDisplay = nullptr;
  QButtonGroup* m_resultQuantity = nullptr;
  QLineEdit* m_combinationCount = nullptr;
  CCaptionProgressCtrl* m_progress = nullptr;
  QPushButton* m_ok = nullptr;
  CHelpWindow* m_help = nullptr;

  std::unique_ptr<CFocusArrivals> m_focus;
  CListUndo* m_undo = nullptr;
  std::function<bool()> m_closeGuard;

  // A control as it follows the dialog's size: it grows by the growth of the
  // dialog times grow, and moves by it times shift (in quarters).
  struct CAnchor {
    QWidget* widget;
    QRect base;
    QPoint grow;   // 0 or 1 per direction
    QPoint shift;  // quarters of the growth per direction
  };
  QSize m_baseSize;
  std::vector<CAnchor> m_anchors;
};

}  // namespace combicalc
