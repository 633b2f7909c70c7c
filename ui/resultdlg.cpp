#include "resultdlg.h"

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <optional>
#include <string_view>

#include "cli/cli.h"
#include "filedialogs.h"
#include "gbkstring.h"
#include "model/listfile.h"
#include "reportview.h"
#include "run/report.h"

namespace combicalc {
namespace {

// The dialog's texts.
constexpr std::string_view kCaption = "组合结果";
constexpr std::string_view kHeading = "组合结果如下：";
constexpr std::string_view kBack = "返回";
constexpr std::string_view kSelectAll = "全选";
constexpr std::string_view kCopy = "复制";
constexpr std::string_view kSaveAs = "另存为...";
constexpr std::string_view kSaveFailed = "无法保存文件“%1”：%2";
constexpr std::string_view kErrorCaption = "错误";
constexpr std::string_view kOk = "确定";

// Control ids, which are also the controls' object names.
constexpr int kIdBack = 2;
constexpr int kIdView = 1014;
constexpr int kIdSelectAll = 1042;
constexpr int kIdCopy = 1043;
constexpr int kIdSaveAs = 1044;

// 9 pt "宋体" of the original dialog font, in a CJK font that Linux systems have.
QFont DialogFont() {
  QFont font(QStringLiteral("WenQuanYi Zen Hei"));
  font.setPointSize(9);
  return font;
}

// Dialog units to pixels, as the Windows dialog manager converts them: a
// horizontal unit is a quarter of the font's average character width, a
// vertical unit an eighth of its character height. The average width is that
// of the 52 Latin letters, as Windows measures it; QFontMetrics::averageCharWidth
// gives the font's own figure, which for a CJK font is narrower than its letters.
class CDialogUnits {
 public:
  explicit CDialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    m_baseX = (letters / 26 + 1) / 2;
    m_baseY = metrics.height();
  }

  QSize Size(int width, int height) const { return {X(width), Y(height)}; }
  // Both edges are converted, so neighbouring controls stay as far apart as in units.
  QRect Rect(int x, int y, int width, int height) const {
    return QRect(QPoint(X(x), Y(y)), QPoint(X(x + width) - 1, Y(y + height) - 1));
  }

 private:
  // MulDiv: rounded to the nearest pixel, halves upward.
  static int Scale(int units, int base, int divisor) { return (2 * units * base + divisor) / (2 * divisor); }
  int X(int units) const { return Scale(units, m_baseX, 4); }
  int Y(int units) const { return Scale(units, m_baseY, 8); }

  int m_baseX = 1;
  int m_baseY = 1;
};

// Receives the HTML report from WriteReport; after the first failed write the
// rest is dropped, and the writer keeps the reason.
class CFileSink : public IReportSink {
 public:
  explicit CFileSink(CSafeFileWriter& writer) : m_writer(writer) {}
  void Write(std::string_view bytes) override {
    if (m_ok) m_ok = m_writer.Write(bytes);
  }
  bool Ok() const { return m_ok; }

 private:
  CSafeFileWriter& m_writer;
  bool m_ok = true;
};

}  // namespace

CResultDlg::CResultDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setWindowTitle(UiText(kCaption));
  setFont(DialogFont());
  const CDialogUnits units(font());
  setFixedSize(units.Size(388, 295));

  const auto button = [this](int id, std::string_view text, QRect rect) {
    auto* b = new QPushButton(UiText(text), this);
    b->setObjectName(QString::number(id));
    b->setGeometry(rect);
    return b;
  };
  // Created in tab order, which is also the order of the focus chain.
  QPushButton* back = button(kIdBack, kBack, units.Rect(317, 275, 62, 14));
  m_view = new CReportView(this);
  m_view->setObjectName(QString::number(kIdView));
  m_view->setGeometry(units.Rect(7, 22, 373, 245));
  auto* heading = new QLabel(UiText(kHeading), this);
  heading->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  heading->setGeometry(units.Rect(9, 6, 65, 9));
  QPushButton* selectAll = button(kIdSelectAll, kSelectAll, units.Rect(189, 275, 62, 14));
  QPushButton* copy = button(kIdCopy, kCopy, units.Rect(253, 275, 62, 14));
  QPushButton* saveAs = button(kIdSaveAs, kSaveAs, units.Rect(125, 275, 62, 14));

  connect(back, &QPushButton::clicked, this, &QDialog::reject);
  connect(selectAll, &QPushButton::clicked, this, &CResultDlg::OnSelectAll);
  connect(copy, &QPushButton::clicked, this, &CResultDlg::OnCopy);
  connect(saveAs, &QPushButton::clicked, this, &CResultDlg::OnSaveAs);
  back->setFocus();
}

CResultDlg::~CResultDlg() = default;

void CResultDlg::SetResult(const CCombinationResult* result) { m_result = result; }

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
  CSafeFileWriter writer;
  const bool saved = writer.Open(name) && WriteReportTo(writer, IsHtmlReportName(name)) && writer.Commit();
  QGuiApplication::restoreOverrideCursor();
  if (!saved) ShowSaveError(path, writer.Reason());
  return saved;
}

bool CResultDlg::WriteReportTo(CSafeFileWriter& writer, bool html) const {
  if (!html) return writer.Write(m_view->Report());
  if (m_haveHtml || m_result == nullptr) return writer.Write(m_strReportHtml);
  CFileSink sink(writer);
  WriteReport(*m_result, nullptr, &sink);
  return sink.Ok();
}

void CResultDlg::ShowSaveError(const QString& path, const std::string& reason) {
  const QString text = UiText(kSaveFailed).arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(reason));
  QMessageBox box(QMessageBox::Critical, UiText(kErrorCaption), text, QMessageBox::NoButton, this);
  box.addButton(UiText(kOk), QMessageBox::AcceptRole);
  box.exec();
}

}  // namespace combicalc
