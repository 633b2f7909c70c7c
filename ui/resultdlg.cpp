#include "resultdlg.h"

#include <QFile>
#include <QFontMetrics>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <optional>
#include <string_view>
#include <utility>

#include "io/file.h"
#include "run/histogram.h"
#include "run/report.h"
#include "run/tablewriter.h"
#include "ui/captionprogressctrl.h"
#include "ui/controlids.h"
#include "ui/dialogunits.h"
#include "ui/filedialogs.h"
#include "ui/filehelper.h"
#include "ui/gbkstring.h"
#include "ui/helpwindow.h"
#include "ui/histogramwindow.h"
#include "ui/matchwindow.h"
#include "ui/reportview.h"
#include "ui/resulttable.h"
#include "ui/uitexts.h"

namespace combicalc {

CResultDlg::CResultDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMaximizeButtonHint) {
  setWindowTitle(UiText(uitext::kResultTitle));
  setFont(DialogFont());
  const DialogBaseUnits units = DialogBaseUnits::Of(font());
  // The dialog's own size is the smallest; it grows with the user's screen.
  m_baseSize = QSize(units.X(388), units.Y(295));
  setMinimumSize(m_baseSize);
  resize(m_baseSize);

  const auto place = [this](QWidget* widget, QRect rect, Anchor anchor) {
    widget->setGeometry(rect);
    m_placed.push_back({widget, rect, anchor});
  };
  const auto button = [this, &place](ResultControlId id, std::string_view text, QRect rect) {
    auto* b = new QPushButton(UiText(text), this);
    b->setObjectName(ControlName(id));
    place(b, rect, Anchor::BottomRight);
    return b;
  };
  // Created in tab order, which is the order they stand in: the view above,
  // then the buttons from left to right.
  m_view = new CReportView(this);
  m_view->setObjectName(ControlName(ResultControlId::View));
  m_view->setFont(ReportViewFont());
  place(m_view, units.Rect(7, 22, 373, 245), Anchor::Grow);
  auto* heading = new QLabel(UiText(uitext::kResultHeading), this);
  heading->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  place(heading, units.Rect(9, 6, 65, 9), Anchor::TopLeft);
  m_histogramButton = button(ResultControlId::Histogram, uitext::kHistogramButton, units.Rect(7, 275, 52, 14));
  m_histogramButton->setEnabled(false);
  m_matchButton = button(ResultControlId::Match, uitext::kMatchButton, units.Rect(61, 275, 62, 14));
  m_matchButton->setEnabled(false);
  m_saveAs = button(ResultControlId::SaveAs, uitext::kSaveAs, units.Rect(125, 275, 62, 14));
  QPushButton* selectAll = button(ResultControlId::SelectAll, uitext::kSelectAll, units.Rect(189, 275, 62, 14));
  QPushButton* copy = button(ResultControlId::Copy, uitext::kCopy, units.Rect(253, 275, 62, 14));
  QPushButton* back = button(ResultControlId::Back, uitext::kBack, units.Rect(317, 275, 62, 14));
  // Enter anywhere but on another button presses 返回: without a default of
  // its own, the dialog would keep the last button clicked (全选) as default.
  back->setDefault(true);
  // A table being written shows its progress and 取消 beside the heading.
  m_saveProgress = new CCaptionProgressCtrl(this);
  m_saveProgress->setObjectName(ControlName(ResultControlId::SaveProgress));
  place(m_saveProgress, units.Rect(200, 7, 124, 10), Anchor::TopRight);
  m_cancelSave = new QPushButton(UiText(uitext::kCancelSave), this);
  m_cancelSave->setObjectName(ControlName(ResultControlId::CancelSave));
  place(m_cancelSave, units.Rect(327, 5, 53, 14), Anchor::TopRight);
  m_saveProgress->hide();
  m_cancelSave->hide();

  connect(back, &QPushButton::clicked, this, &QDialog::reject);
  connect(selectAll, &QPushButton::clicked, this, &CResultDlg::OnSelectAll);
  connect(copy, &QPushButton::clicked, this, &CResultDlg::OnCopy);
  connect(m_saveAs, &QPushButton::clicked, this, &CResultDlg::OnSaveAs);
  connect(m_cancelSave, &QPushButton::clicked, this, &CResultDlg::OnCancelSave);
  connect(m_matchButton, &QPushButton::clicked, this, &CResultDlg::OnMatchWindow);
  connect(m_histogramButton, &QPushButton::clicked, this, &CResultDlg::OnHistogram);
  connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this, &CResultDlg::OnHelp);
  back->setFocus();
}

void CResultDlg::setVisible(bool visible) {
  // Before the first showing places the window: it is centred at its size.
  if (visible && !m_fitted) {
    m_fitted = true;
    FitToReport();
  }
  QDialog::setVisible(visible);
}

void CResultDlg::done(int result) {
  if (m_saveStop != nullptr) {
    // The worker reads the run, which goes with the dialog.
    m_saveStop->request_stop();
    m_doneAfterSave = result;
    return;
  }
  if (m_help != nullptr) m_help->close();
  QDialog::done(result);
}

void CResultDlg::FitToReport() {
  // The first view shows the report's whole width, the value column last,
  // where the screen has room for it, and a cell to spare. Not yet shown, the view is scrolled to
  // its first column; the scroll bar beside it is always there.
  constexpr std::size_t kMostColumns = 10000;
  const int needed = m_view->ColumnX(std::min(m_view->ColumnCount(), kMostColumns) + 1) + 2 * m_view->frameWidth() +
                     m_view->verticalScrollBar()->sizeHint().width();
  const int viewWidth = m_placed.front().rect.width();
  int width = m_baseSize.width() + std::max(0, needed - viewWidth);
  if (const QScreen* screen = this->screen()) {
    // The window's frame is not known before it shows: room for a usual one.
    constexpr int kFrameAllowance = 16;
    width = std::min(width, screen->availableGeometry().width() - kFrameAllowance);
  }
  resize(std::max(width, m_baseSize.width()), height());
}

void CResultDlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  const int dx = std::max(0, width() - m_baseSize.width());
  const int dy = std::max(0, height() - m_baseSize.height());
  for (const Placed& placed : m_placed) {
    switch (placed.anchor) {
      case Anchor::TopLeft:
        break;
      case Anchor::TopRight:
        placed.widget->setGeometry(placed.rect.translated(dx, 0));
        break;
      case Anchor::Grow:
        placed.widget->setGeometry(placed.rect.adjusted(0, 0, dx, dy));
        break;
      case Anchor::BottomRight:
        placed.widget->setGeometry(placed.rect.translated(dx, dy));
        break;
    }
  }
}

void CResultDlg::OnHelp() {
  // A window of this dialog's own: the main dialog's help is blocked while
  // this dialog runs modally.
  if (m_help == nullptr) m_help = new CHelpWindow(this);
  m_help->ShowTopic(kHelpResultPage);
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

void CResultDlg::SetReportLines(std::shared_ptr<const IReportLines> lines) { m_view->SetLines(std::move(lines)); }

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
  if (m_result != nullptr) {
    if (const std::optional<TableFormat> table = TableFormatOfName(QFile::encodeName(path).toStdString())) {
      return SaveTableTo(path, *table);
    }
  }
  return RunFileCommand(this, path, uitext::kCannotSave, [this](const CUserFile& file, CFileFault& fault) {
    CSafeFileWriter writer;
    const bool saved =
        writer.Open(file.name, file.write) && WriteReportTo(writer, IsHtmlReportName(file.name)) && writer.Commit();
    fault = writer.Fault();
    return saved;
  });
}

namespace {

// Counts the rows of a table being written, on the worker thread; the dialog's
// thread reads the counts for the bar.
class CCountedProgress : public IProgressNotices {
 public:
  void OnStart(int32_t rows) override { m_rows.store(rows, std::memory_order_relaxed); }
  void OnStep() override { m_done.fetch_add(1, std::memory_order_relaxed); }
  int32_t Rows() const { return m_rows.load(std::memory_order_relaxed); }
  int32_t Done() const { return m_done.load(std::memory_order_relaxed); }

 private:
  std::atomic<int32_t> m_rows = 0;
  std::atomic<int32_t> m_done = 0;
};

}  // namespace

bool CResultDlg::SaveTableTo(const QString& path, TableFormat format) {
  std::stop_source stop;
  CCountedProgress progress;
  QTimer timer;
  const auto showProgress = [this, &progress] {
    m_saveProgress->SetRange(0, progress.Rows());
    m_saveProgress->SetPosition(progress.Done());
  };
  connect(&timer, &QTimer::timeout, this, showProgress);
  m_saveStop = &stop;
  ShowSaving(true);
  timer.start(100);
  const bool saved = RunFileCommandInBackground(
      this, path, uitext::kCannotSave,
      [this, format, &progress](const CUserFile& file, CFileFault& fault, std::stop_token token) {
        return WriteTableFile(*m_result, format, file.name, fault,
                              {.wait = file.write, .progress = &progress, .stop = std::move(token)});
      },
      stop,
      [&] {
        timer.stop();
        showProgress();
        ShowSaving(false);
      });
  m_saveStop = nullptr;
  if (const std::optional<int> result = std::exchange(m_doneAfterSave, std::nullopt)) done(*result);
  return saved;
}

void CResultDlg::OnCancelSave() {
  if (m_saveStop != nullptr) m_saveStop->request_stop();
}

void CResultDlg::ShowSaving(bool on) {
  if (on) {
    m_saveProgress->SetRange(0, 0);
    m_saveProgress->SetPosition(0);
  }
  m_saveProgress->setVisible(on);
  m_cancelSave->setVisible(on);
  m_saveAs->setEnabled(!on);
}

bool CResultDlg::WriteReportTo(CSafeFileWriter& writer, bool html) const {
  if (!html) {
    // The text shown, kept or made again from the run's rows.
    bool written = true;
    m_view->Text().ForEachPiece(0, m_view->Text().Size(), [&writer, &written](std::string_view piece) {
      written = written && writer.Write(piece);
    });
    return written;
  }
  if (m_haveHtml || m_result == nullptr) return writer.Write(m_strReportHtml);
  CFileReportSink sink(writer);
  WriteReport(*m_result, nullptr, &sink);
  return sink.Ok();
}

}  // namespace combicalc
