#pragma once
// The result dialog: shows the plain-text report of one run, selects all of it,
// copies the selection to the clipboard as plain text (or, from the view's menu
// and Ctrl+Shift+C, as a table), and saves the HTML or the plain report, chosen
// by the file name's ending. Its controls are named by ResultControlId.

#include <QDialog>
#include <QRect>
#include <QSize>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "run/combination.h"
#include "run/tablewriter.h"

class QPushButton;

namespace combicalc {

class CCaptionProgressCtrl;
class CHelpWindow;
class IReportLines;
class CMatchWindow;
class CReportView;
class CSafeFileWriter;

class CResultDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CResultDlg(QWidget* parent = nullptr);
  ~CResultDlg() override;

  // The HTML report is written from the run's rows when it is saved, and
  // "复制为表格" takes its fields from them; result must outlive the dialog, and
  // the text given to SetReportText must be its plain report. (A report given
  // with SetReportHtml is saved as it is.)
  void SetResult(const CCombinationResult* result);
  void SetReportHtml(std::string htmlGbk);
  // The plain-text report (GBK), shown in the view.
  void SetReportText(std::string plainGbk);
  // The plain-text report as lines made on demand (see CReportLines).
  void SetReportLines(std::shared_ptr<const IReportLines> lines);

  CReportView* View() const;

  // "全选": selects the whole report and keeps the selection highlighted.
  void OnSelectAll();
  // "复制": copies the selection as plain text; nothing selected, nothing copied.
  void OnCopy();
  // "质谱匹配...": opens the mass-spectrum window of the run (or brings it to
  // the front); double-clicking a product there selects its row here. Does
  // nothing without a run (SetResult).
  void OnMatchWindow();
  CMatchWindow* MatchWindow() const { return m_matchWindow; }
  // Selects the report line of a product row (1 for the first) and scrolls to it.
  void ShowProductRow(int32_t row);

  // "另存为...": asks for a file name and saves.
  void OnSaveAs();
  // "分布图": opens the histogram of the run's values (needs SetResult).
  void OnHistogram();
  // Saves to path without asking: with a run set, the spreadsheet table when the
  // name ends in ".csv", ".tsv" or ".xlsx" (any case); otherwise the HTML report
  // when the name, in lower case, ends in "html" or "htm", otherwise the plain
  // report; lines end in CR LF as in the report. A failure is shown in a
  // message box naming the file and the reason, and the old file stays whole.
  // A table is written on a worker thread while the dialog goes on working,
  // with its progress and 取消 above the view (另存为... off meanwhile); 取消,
  // and closing the dialog, stop it with the old file whole and no box.
  // Returns whether it was saved.
  bool SaveTo(const QString& path);
  // Whether a table is being written.
  bool IsSaving() const { return m_saveStop != nullptr; }
  // "取消" of a table being written.
  void OnCancelSave();

  // F1: the help on the result and its files, in a window of the dialog's own.
  void OnHelp();
  CHelpWindow* HelpWindow() const { return m_help; }

  // The first showing sizes the dialog to the report's width (see FitToReport).
  void setVisible(bool visible) override;
  // Closing the dialog closes its help window too. While a table is being
  // written, the writing is stopped first and the dialog closes once it has.
  void done(int result) override;

 protected:
  // The view follows the dialog's size; the buttons keep their distance from
  // the bottom right corner.
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Where a control stays when the dialog grows beyond its own size.
  enum class Anchor { TopLeft, TopRight, Grow, BottomRight };
  struct Placed {
    QWidget* widget;
    QRect rect;  // at the dialog's own size
    Anchor anchor;
  };
  // As wide as the report's longest line, where the screen has room (never
  // narrower than the dialog's own size).
  void FitToReport();

  // Writes the table on a worker thread (see SaveTo).
  bool SaveTableTo(const QString& path, TableFormat format);
  // Shows the progress and 取消 of a table being written, or takes them away.
  void ShowSaving(bool on);
  // Writes the HTML or the plain report; false when a write failed.
  [[nodiscard]] bool WriteReportTo(CSafeFileWriter& writer, bool html) const;

  QSize m_baseSize;
  std::vector<Placed> m_placed;  // the view first
  bool m_fitted = false;
  CHelpWindow* m_help = nullptr;
  CReportView* m_view = nullptr;
  QPushButton* m_saveAs = nullptr;
  CCaptionProgressCtrl* m_saveProgress = nullptr;
  QPushButton* m_cancelSave = nullptr;
  std::stop_source* m_saveStop = nullptr;  // while a table is being written
  std::optional<int> m_doneAfterSave;      // the dialog was closed meanwhile
  QPushButton* m_matchButton = nullptr;
  CMatchWindow* m_matchWindow = nullptr;
  QPushButton* m_histogramButton = nullptr;
  const CCombinationResult* m_result = nullptr;
  std::string m_strReportHtml;
  bool m_haveHtml = false;
};

}  // namespace combicalc
