#include "resultdlg.h"

#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <optional>
#include <string_view>

#include "io/file.h"
#include "run/histogram.h"
#include "run/report.h"
#include "run/tablewriter.h"
#include "ui/controlids.h"
#include "ui/dialogunits.h"
#include "ui/filedialogs.h"
#include "ui/filehelper.h"
#include "ui/gbkstring.h"
#include "ui/histogramwindow.h"
#include "ui/matchwindow.h"
#include "ui/reportview.h"
#include "ui/resulttable.h"
#include "ui/uitexts.h"

namespace combicalc {

CResultDlg::CResultDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setWindowTitle(UiText(uitext::kResultTitle));
  setFont(DialogFont());
  const DialogBaseUnits units = DialogBaseUnits::Of(font());
  setFixedSize(units.X(388), units.Y(295));

  const auto button = [this](ResultControlId id, std::string_view text, QRect rect) {
    auto* b = new QPushButton(UiText(text), this);
    b->setObjectName(ControlName(id));
    b->setGeometry(rect);
    return b;
  };
  // Created in tab order, which is also the order of the focus chain.
  QPushButton* back = button(ResultControlId::Back, uitext::kBack, units.Rect(317, 275, 62, 14));
  // Enter anywhere but on another button presses 返回: without a default of
  // its own, the dialog would keep the last button clicked (全选) as default.
  back->setDefault(true);
  m_view = new CReportView(this);
  m_view->setObjectName(ControlName(ResultControlId::View));
  m_view->setFont(ReportViewFont());
  m_view->setGeometry(units.Rect(7, 22, 373, 245));
  auto* heading = new QLabel(UiText(uitext::kResultHeading), this);
  heading->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  heading->setGeometry(units.Rect(9, 6, 65, 9));
  QPushButton* selectAll = button(ResultControlId::SelectAll, uitext::kSelectAll, units.Rect(189, 275, 62, 14));
  QPushButton* copy = button(ResultControlId::Copy, uitext::kCopy, units.Rect(253, 275, 62, 14));
  QPushButton* saveAs = button(ResultControlId::SaveAs, uitext::kSaveAs, units.Rect(125, 275, 62, 14));
  m_matchButton = button(ResultControlId::Match, uitext::kMatchButton, units.Rect(61, 275, 62, 14));
  m_matchButton->setEnabled(false);
  m_histogramButton = button(ResultControlId::Histogram, uitext::kHistogramButton, units.Rect(7, 275, 52, 14));
  m_histogramButton->setEnabled(false);

  connect(back, &QPushButton::clicked, this, &QDialog::reject);
  connect(selectAll, &QPushButton::clicked, this, &CResultDlg::OnSelectAll);
  connect(copy, &QPushButton::clicked, this, &CResultDlg::OnCopy);
  connect(saveAs, &QPushButton::clicked, this, &CResultDlg::OnSaveAs);
  connect(m_matchButton, &QPushButton::clicked, this, &CResultDlg::OnMatchWindow);
  connect(m_histogramButton, &QPushButton::clicked, this, &CResultDlg::OnHistogram);
  back->setFocus();
}

CResultDlg::~CResultDlg() = default;

void CResultDlg::SetResult(const CCombinationResult* result) {
  // The window weighed the products of the run it was opened for.
  delete m_matchWindow;
  m_matchWindow = nullptr;
  m_result = result;
  m_matchButton->setEnabled(result != nullptr);
  m_histogramButton->setEnabled(result != nullptr);
  if (result == nullptr) {
    m_view->SetTableSource({});
    return;
  }
  m_view->SetTableSource([result](std::size_t firstLine, std::size_t lastLine, CTableText& table) {
    AppendReportFields(*result, firstLine, lastLine, table);
  });
}

void CResultDlg::OnMatchWindow() {
  if (!m_result) return;
  if (!m_matchWindow) {
    const CWaitCursor wait;
    m_matchWindow = new CMatchWindow(
        *m_result, [this](int32_t row) { ShowProductRow(row); }, this);
  }
  m_matchWindow->show();
  m_matchWindow->raise();
  m_matchWindow->activateWindow();
}

void CResultDlg::ShowProductRow(int32_t row) {
  const size_t line = kReportHeadLines + static_cast<size_t>(row) - 1;
  m_view->SelectLines(line, line);
  m_view->SetSelectionAlwaysVisible(true);
}

void CResultDlg::OnHistogram() {
  if (m_result == nullptr) return;
  CWaitCursor wait;
  CHistogramWindow window(MakeHistogram(*m_result), this);
  wait.Restore();
  window.exec();
}

void CResultDlg::SetReportHtml(std::string htmlGbk) {
  m_strReportHtml = std::move(htmlGbk);
  m_haveHtml = true;
}

void CResultDlg::SetReportText(std::string plainGbk) { m_view->SetReport(std::move(plainGbk)); }

CReportView* CResultDlg::View() const { return m_view; }

void CResultDlg::OnSelectAll() {
  m_view->SelectAll();
  m_view->SetSelectionAlwaysVisible(true);
}

void CResultDlg::OnCopy() { m_view->Copy(); }

void CResultDlg::OnSaveAs() {
  CFileSave1 dialog(this);
  const std::optional<QString> path = dialog.Choose();
  if (path) SaveTo(*path);
}

bool CResultDlg::SaveTo(const QString& path) {
  return RunFileCommand(this, path, uitext::kCannotSave, [this](const CUserFile& file, CFileFault& fault) {
    if (const std::optional<TableFormat> table = m_result != nullptr ? TableFormatOfName(file.name) : std::nullopt) {
      return WriteTableFile(*m_result, *table, file.name, fault, {.wait = file.write});
    }
    CSafeFileWriter writer;
    const bool saved =
        writer.Open(file.name, file.write) && WriteReportTo(writer, IsHtmlReportName(file.name)) && writer.Commit();
    fault = writer.Fault();
    return saved;
  });
}

bool CResultDlg::WriteReportTo(CSafeFileWriter& writer, bool html) const {
  if (!html) return writer.Write(m_view->Report());
  if (m_haveHtml || m_result == nullptr) return writer.Write(m_strReportHtml);
  CFileReportSink sink(writer);
  WriteReport(*m_result, nullptr, &sink);
  return sink.Ok();
}

}  // namespace combicalc
