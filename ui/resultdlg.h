#pragma once
// The result dialog: shows the plain-text report of one run, selects all of it,
// copies the selection to the clipboard as plain text (or, from the view's menu
// and Ctrl+Shift+C, as a table), and saves the HTML or the plain report, chosen
// by the file name's ending. Its controls are named by ResultControlId.

#include <QDialog>
#include <string>

#include "run/combination.h"

class QPushButton;

namespace combicalc {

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
  // Returns whether it was saved.
  bool SaveTo(const QString& path);

 private:
  // Writes the HTML or the plain report; false when a write failed.
  [[nodiscard]] bool WriteReportTo(CSafeFileWriter& writer, bool html) const;

  CReportView* m_view = nullptr;
  QPushButton* m_matchButton = nullptr;
  CMatchWindow* m_matchWindow = nullptr;
  QPushButton* m_histogramButton = nullptr;
  const CCombinationResult* m_result = nullptr;
  std::string m_strReportHtml;
  bool m_haveHtml = false;
};

}  // namespace combicalc
