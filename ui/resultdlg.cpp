#include "resultdlg.h"

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <optional>
#include <string_view>

#include "dialogunits.h"
#include "filedialogs.h"
#include "gbkstring.h"
#include "histogramwindow.h"
#include "messagebox.h"
#include "io/file.h"
#include "reportview.h"
#include "run/histogram.h"
#include "run/report.h"
#include "run/tablewriter.h"
#include "uitexts.h"

namespace combicalc {
namespace {

// Control ids, which are also the controls' object names.
constexpr int kIdBack = 2;
constexpr int kIdView = 1014;
constexpr int kIdSelectAll = 1042;
constexpr int kIdCopy = 1043;
constexpr int kIdSaveAs = 1044;
constexpr int kIdHistogram = 1045;

}  // namespace

CResultDlg::CResultDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setWindowTitle(UiText(uitext::kResultTitle));
  setFont(DialogFont());
  const DialogBaseUnits units = DialogBaseUnits::Of(font());
  setFixedSize(units.X(388), units.Y(295));

  const auto button = [this](int id, std::string_view text, QRect rect) {
    auto* b = new QPushButton(UiText(text), this);
    b->setObjectName(QString::number(id));
    b->setGeometry(rect);
    return b;
  };
  // Created in tab order, which is also the order of the focus chain.
  QPushButton* back = button(kIdBack, uitext::kBack, units.Rect(317, 275, 62, 14));
  m_view = new CReportView(this);
  m_view->setObjectName(QString::number(kIdView));
  m_view->setFont(ReportFont());
  m_view->setGeometry(units.Rect(7, 22, 373, 245));
  auto* heading = new QLabel(UiText(uitext::kResultHeading), this);
  heading->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  heading->setGeometry(units.Rect(9, 6, 65, 9));
  QPushButton* selectAll = button(kIdSelectAll, uitext::kSelectAll, units.Rect(189, 275, 62, 14));
  QPushButton* copy = button(kIdCopy, uitext::kCopy, units.Rect(253, 275, 62, 14));
  QPushButton* saveAs = button(kIdSaveAs, uitext::kSaveAs, units.Rect(125, 275, 62, 14));
  m_histogramButton = button(kIdHistogram, uitext::kHistogramButton, units.Rect(61, 275, 62, 14));
  m_histogramButton->setEnabled(false);

  connect(back, &QPushButton::clicked, this, &QDialog::reject);
  connect(selectAll, &QPushButton::clicked, this, &CResultDlg::OnSelectAll);
  connect(copy, &QPushButton::clicked, this, &CResultDlg::OnCopy);
  connect(saveAs, &QPushButton::clicked, this, &CResultDlg::OnSaveAs);
  connect(m_histogramButton, &QPushButton::clicked, this, &CResultDlg::OnHistogram);
  back->setFocus();
}

CResultDlg::~CResultDlg() = default;

void CResultDlg::SetResult(const CCombinationResult* result) {
  m_result = result;
  m_histogramButton->setEnabled(result != nullptr);
}

void CResultDlg::OnHistogram() {
  if (m_result == nullptr) return;
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  CHistogramWindow window(MakeHistogram(*m_result), this);
  QGuiApplication::restoreOverrideCursor();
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
  const std::string name = QFile::encodeName(path).toStdString();
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  const std::optional<TableFormat> table = m_result != nullptr ? TableFormatOfName(name) : std::nullopt;
  if (table) {
    std::string reason;
    const bool saved = WriteTableFile(*m_result, *table, name, reason);
    QGuiApplication::restoreOverrideCursor();
    if (!saved) ShowSaveError(path, reason);
    return saved;
  }
  CSafeFileWriter writer;
  const bool saved = writer.Open(name) && WriteReportTo(writer, IsHtmlReportName(name)) && writer.Commit();
  QGuiApplication::restoreOverrideCursor();
  if (!saved) ShowSaveError(path, writer.Reason());
  return saved;
}

bool CResultDlg::WriteReportTo(CSafeFileWriter& writer, bool html) const {
  if (!html) return writer.Write(m_view->Report());
  if (m_haveHtml || m_result == nullptr) return writer.Write(m_strReportHtml);
  CFileReportSink sink(writer);
  WriteReport(*m_result, nullptr, &sink);
  return sink.Ok();
}

void CResultDlg::ShowSaveError(const QString& path, const std::string& reason) {
  const QString text = UiText(uitext::kCannotSave).arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(reason));
  ShowMessageBox(this, text, UiText(uitext::kErrorCaption), MessageIcon::Error);
}

}  // namespace combicalc
