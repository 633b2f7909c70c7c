#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <optional>

#include "io/gbk.h"
#include "model/calcmodel.h"
#include "model/headlessservices.h"
#include "model/texts.h"
#include "ms/exactmass.h"
#include "ms/isotopepattern.h"
#include "ms/matchtable.h"
#include "run/report.h"
#include "tests/support/spectrumwriter.h"
#include "tests/ui/modalanswerer.h"
#include "ui/controlids.h"
#include "ui/gbkstring.h"
#include "ui/matchmodel.h"
#include "ui/matchwindow.h"
#include "ui/patternview.h"
#include "ui/reportview.h"
#include "ui/resultdlg.h"

using namespace combicalc;
using combicalc::test::AnswerBox;
using combicalc::test::CModalAnswerer;
using combicalc::test::SeenBox;

namespace {

// A double click as a user makes it: the view acts on the second press only
// when the first one was on the same cell.
void DoubleClick(QAbstractItemView* view, const QModelIndex& index) {
  const QPoint at = view->visualRect(index).center();
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

// The peaks of chosen products with a few ppm of error, and two of nothing.
struct Chosen {
  int32_t row;
  const char* product;
  const char* formula;
  const char* hill;
  const char* ion;
  double ppm;
};
const Chosen kChosen[] = {{1, "T11a", "C4H8O2N2", "C4H8N2O2", "[M+H]+", 2.5},
                          {6, "T13b", "C12H16O2N2", "C12H16N2O2", "[M+Na]+", -3.5},
                          {7, "T21a", "C9H10O2N2", "C9H10N2O2", "[M+H]+", 1.0}};

double ChosenMz(const Chosen& c) {
  return FindIon(c.ion)->Mz(*WeighFormulaExact(c.formula, ResultQuantity::Mass)) * (1 + c.ppm * 1e-6);
}

QString Spectrum() {
  QString text = QStringLiteral("m/z\tintensity\n");
  for (const Chosen& c : kChosen)
    text += QString::fromStdString(FormatShortest(ChosenMz(c))) + QStringLiteral("\t50\n");
  return text + QStringLiteral("150.5\n777.777\t3\n");
}

// Acetamide (product 1 without its amino acid) and product 7 with a Boc group.
QString SideSpectrum() {
  const CIon& ion = *FindIon("[M+H]+");
  return QString::fromStdString(FormatShortest(ion.Mz(*WeighFormulaExact("C2H5NO", ResultQuantity::Mass)))) +
         QStringLiteral("\t800\n") +
         QString::fromStdString(FormatShortest(ion.Mz(*WeighFormulaExact("C14H18N2O4", ResultQuantity::Mass)))) +
         QStringLiteral("\t500\n");
}

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class MatchWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void findsTheProductsOfASynthesisedSpectrum();
  void doubleClickSelectsTheReportRow();
  void sortsByNumbersAndTexts();
  void findShowsCandidatesAtOnce();
  void savesTheMatches_data();
  void savesTheMatches();
  void savesTheMatchesAsWorkbookOrPage();
  void faultyPeaksAreToldAndChangeNothing_data();
  void faultyPeaksAreToldAndChangeNothing();
  void isobarSummaryAndGroups();
  void ionsOfOnePolarityAndTypedIons();
  void largePeakFileIsHeldAside();
  void peakFilesAreReadAsTheyCome_data();
  void peakFilesAreReadAsTheyCome();
  void spectrumFilesAreMergedAndReadAgainWhenTheChoiceChanges();
  void faultySpectrumFilesAndChoicesAreTold_data();
  void faultySpectrumFilesAndChoicesAreTold();
  void patternFollowsTheCurrentRow();
  void productsOfAFormulaAreOneRow();
  void sideProductBoxesAddSideRows();

 private:
  CMatchWindow* Open();
  int32_t ProductRow(int viewRow) const {
    return m_window->MatchView()->model()->index(viewRow, 0).data(kProductRowRole).toInt();
  }
  QString Cell(int viewRow, int column) const {
    return m_window->MatchView()->model()->index(viewRow, column).data().toString();
  }

  std::optional<CCombinationResult> m_result;
  std::optional<CResultDlg> m_dialog;
  CMatchWindow* m_window = nullptr;
  QTemporaryDir m_dir;
};

void MatchWindowTest::init() {
  // Two templates, three amino acids, two amines, numbered T1.., 1.., a..
  CCalcModel model;
  const char* lists[3][3] = {{"C2H4O2", "C7H6O2", nullptr}, {"Gly", "Ala", "Phe"}, {"NH3", "CH5N", nullptr}};
  const char* starts[3] = {"T1", "1", "a"};
  for (ListKind kind : kAllKinds) {
    for (const char* e : lists[Index(kind)]) {
      if (e) model.List(kind).Append(e);
    }
    model.List(kind).startNumber = starts[Index(kind)];
    model.List(kind).direction = NumberingDirection::Increase;
  }
  model.combinationOrder = TextGbk(modeltext::kOrderTB1B2);
  model.resultQuantity = ResultQuantity::Mass;
  CHeadlessServices services;
  m_result = RunCombination(model, services);
  QVERIFY(m_result.has_value());
  m_dialog.emplace();
  m_dialog->SetResult(&*m_result);
  m_dialog->SetReportText(WriteReport(*m_result).plain);
  m_dialog->show();
  QVERIFY(QTest::qWaitForWindowExposed(&*m_dialog));
}

void MatchWindowTest::cleanup() {
  m_window = nullptr;
  m_dialog.reset();
  m_result.reset();
  QCOMPARE(test::WindowLeftOpen(), QString());
}

CMatchWindow* MatchWindowTest::Open() {
  auto* button = m_dialog->findChild<QPushButton*>(ControlName(ResultControlId::Match));
  if (!button || !button->isEnabled()) return nullptr;
  QTest::mouseClick(button, Qt::LeftButton);
  m_window = m_dialog->MatchWindow();
  if (m_window && !QTest::qWaitForWindowExposed(m_window)) return nullptr;
  return m_window;
}

void MatchWindowTest::findsTheProductsOfASynthesisedSpectrum() {
  QVERIFY(Open());
  QCOMPARE(m_window->windowTitle(), QStringLiteral("质谱匹配"));
  m_window->SetPeakText(Spectrum());
  m_window->SetListMissing(true);
  QVERIFY(m_window->OnMatch());
  QAbstractItemModel* model = m_window->MatchView()->model();
  // Three matches in peak order, the two unrelated peaks, then the nine missing products.
  QCOMPARE(model->rowCount(), 3 + 2 + 9);
  for (int i = 0; i < 3; ++i) {
    const Chosen& c = kChosen[i];
    QCOMPARE(Cell(i, 0), QStringLiteral("匹配"));
    QCOMPARE(ProductRow(i), c.row);
    QCOMPARE(Cell(i, 3), QString::fromUtf8(c.ion));
    QCOMPARE(Cell(i, 13), QString::fromUtf8(c.product));
    QCOMPARE(Cell(i, 14), QString::fromUtf8(c.hill));
    QVERIFY(std::abs(Cell(i, 5).toDouble() - c.ppm) < 0.01);
    QCOMPARE(Cell(i, 7), QStringLiteral("1"));  // one candidate, the first
    QCOMPARE(Cell(i, 8), QStringLiteral("1"));
    QCOMPARE(Cell(i, 9), QStringLiteral("M"));
  }
  QCOMPARE(Cell(3, 0), QStringLiteral("未匹配"));
  QCOMPARE(Cell(3, 1), QStringLiteral("150.5"));
  QCOMPARE(Cell(4, 2), QStringLiteral("3"));
  QCOMPARE(ProductRow(3), 0);
  for (int i = 5; i < model->rowCount(); ++i) QCOMPARE(Cell(i, 0), QStringLiteral("未检出"));
  QCOMPARE(m_window->MatchSummary(), QStringLiteral("5 个峰：3 个匹配，2 个峰未匹配，9 个产物未检出"));
  QCOMPARE(model->headerData(16, Qt::Horizontal).toString(), QStringLiteral("组分1"));
  QCOMPARE(Cell(0, 16) + Cell(0, 17) + Cell(0, 18), QStringLiteral("C2H4O2C2H5O2NNH3"));

  // Unticked, the products no peak matched are counted all the same.
  m_window->SetListMissing(false);
  QVERIFY(m_window->OnMatch());
  QCOMPARE(model->rowCount(), 5);
  QCOMPARE(m_window->MatchSummary(), QStringLiteral("5 个峰：3 个匹配，2 个峰未匹配，9 个产物未检出"));

  // The coverage tab: one row per product, rows 1, 6 and 7 seen.
  QCOMPARE(m_window->CoverageSummary(),
           QStringLiteral("12 个产物中检出 3 个（3 个无歧义）；9 种分子式，其中 9 种在 5 ppm 内可区分"));
  QAbstractItemModel* coverage = m_window->CoverageView()->model();
  QCOMPARE(coverage->rowCount(), 12);
  for (int i = 0; i < 12; ++i) {
    const int32_t row = coverage->index(i, 1).data().toInt();
    const bool seen = row == 1 || row == 6 || row == 7;
    QCOMPARE(coverage->index(i, 0).data().toString(), seen ? QStringLiteral("检出（唯一）") : QStringLiteral("未检出"));
    QCOMPARE(coverage->index(i, 0).data(kProductRowRole).toInt(), row);
  }
  QCOMPARE(coverage->index(5, 5).data().toString(), QStringLiteral("[M+Na]+"));
  QCOMPARE(coverage->index(1, 8).data().toString(), QStringLiteral("1"));  // rows 2 and 3 share a formula

  if (qEnvironmentVariableIsSet("COMBICALC_SCREENSHOTS")) {
    for (int c = 0; c < 16; ++c) m_window->MatchView()->resizeColumnToContents(c);
    QVERIFY(m_window->grab().save(qEnvironmentVariable("COMBICALC_SCREENSHOTS") + "/matchwindow.png"));
    m_window->findChild<QTabWidget*>()->setCurrentIndex(1);
    QVERIFY(m_window->grab().save(qEnvironmentVariable("COMBICALC_SCREENSHOTS") + "/matchwindow-coverage.png"));
    m_window->findChild<QTabWidget*>()->setCurrentIndex(2);
    m_window->IsobarView()->resizeColumnsToContents();
    QVERIFY(m_window->grab().save(qEnvironmentVariable("COMBICALC_SCREENSHOTS") + "/matchwindow-isobars.png"));
    QVERIFY(m_dialog->grab().save(qEnvironmentVariable("COMBICALC_SCREENSHOTS") + "/resultdlg.png"));
  }
}

void MatchWindowTest::doubleClickSelectsTheReportRow() {
  QVERIFY(Open());
  m_window->SetPeakText(Spectrum());
  QVERIFY(m_window->OnMatch());
  QTreeView* view = m_window->MatchView();
  for (int i : {2, 0, 1}) {
    DoubleClick(view, view->model()->index(i, 7));
    const std::string selected = m_dialog->View()->SelectedBytes();
    const QString line = GbkToQString(selected);
    // The whole report line of the product: its row number, its number, its line end.
    QVERIFY2(line.startsWith(QStringLiteral("%1 ").arg(kChosen[i].row, 3)), qPrintable(line));
    QVERIFY2(line.contains(QString::fromUtf8(kChosen[i].product)), qPrintable(line));
    QVERIFY(line.endsWith(QStringLiteral("\r\n")));
    QCOMPARE(m_dialog->View()->SelectionStart().line, static_cast<size_t>(kChosen[i].row + 2));
  }
  // The report comes to the front, the match window goes behind it.
  QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&*m_dialog));
  // An unmatched peak has no product: the selection stays.
  const std::string before = m_dialog->View()->SelectedBytes();
  DoubleClick(view, view->model()->index(3, 0));
  QCOMPARE(m_dialog->View()->SelectedBytes(), before);
}

void MatchWindowTest::sortsByNumbersAndTexts() {
  QVERIFY(Open());
  m_window->SetPeakText(Spectrum());
  m_window->SetListMissing(true);
  QVERIFY(m_window->OnMatch());
  QTreeView* view = m_window->MatchView();
  QAbstractItemModel* model = view->model();
  // The peak m/z column by value: 777.777 sorts after 150.5 and after the
  // products' peaks of a hundred and more, which text order would not do.
  view->sortByColumn(1, Qt::DescendingOrder);
  QCOMPARE(Cell(0, 1), QStringLiteral("777.777"));
  double previous = 1e9;
  for (int i = 0; i < 5; ++i) {
    const double mz = Cell(i, 1).toDouble();
    QVERIFY(mz <= previous);
    previous = mz;
  }
  view->sortByColumn(12, Qt::AscendingOrder);
  int32_t last = 0;
  for (int i = 0; i < model->rowCount(); ++i) {
    if (ProductRow(i) == 0) continue;
    QVERIFY(ProductRow(i) >= last);  // 10 after 9, as numbers
    last = ProductRow(i);
  }
  QCOMPARE(last, 12);
  view->sortByColumn(14, Qt::AscendingOrder);
  QStringList formulas;
  for (int i = 0; i < model->rowCount(); ++i) formulas << Cell(i, 14);
  QStringList sorted = formulas;
  std::sort(sorted.begin(), sorted.end());
  QCOMPARE(formulas, sorted);
}

void MatchWindowTest::findShowsCandidatesAtOnce() {
  QVERIFY(Open());
  m_window->SetPeakText(Spectrum());
  QVERIFY(m_window->OnMatch());
  auto* find = m_window->findChild<QLineEdit*>(QStringLiteral("find"));
  QVERIFY(find);
  const QString mz = QString::fromStdString(FormatFixed(ChosenMz(kChosen[1]), 4));
  QTest::keyClicks(find, mz);
  QAbstractItemModel* model = m_window->MatchView()->model();
  QCOMPARE(model->rowCount(), 1);
  QCOMPARE(ProductRow(0), kChosen[1].row);
  QCOMPARE(m_window->MatchSummary(), QStringLiteral("m/z %1 的候选：1 个").arg(mz));
  // Text that is no m/z, or an m/z of 0 or below, leaves the table as it was;
  // an empty field brings the matches back.
  const QString summary = m_window->MatchSummary();
  for (const char* typed : {"x", "0", "0.0", "-150.5", "nan", "inf"}) {
    find->setText(QLatin1String(typed));
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(ProductRow(0), kChosen[1].row);
    QCOMPARE(m_window->MatchSummary(), summary);
  }
  find->clear();
  QCOMPARE(model->rowCount(), 5);
  QTest::keyClicks(find, QStringLiteral("150.5"));
  QCOMPARE(model->rowCount(), 1);
  QCOMPARE(Cell(0, 0), QStringLiteral("未匹配"));
}

void MatchWindowTest::savesTheMatches_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<char>("separator");
  QTest::newRow("tsv") << "m.tsv" << '\t';
  QTest::newRow("csv") << "m.csv" << ',';
  QTest::newRow("no ending") << "m" << '\t';
}

void MatchWindowTest::savesTheMatches() {
  QFETCH(QString, name);
  QFETCH(char, separator);
  QVERIFY(Open());
  m_window->SetPeakText(Spectrum());
  QVERIFY(m_window->OnMatch());
  // A find in progress does not change what is saved.
  m_window->findChild<QLineEdit*>(QStringLiteral("find"))->setText(QStringLiteral("150.5"));
  const QString path = m_dir.filePath(name);
  QVERIFY(m_window->SaveTo(path));
  const QByteArray bytes = ReadAll(path);
  const QList<QByteArray> lines = bytes.split('\n');
  QCOMPARE(lines.size(), 1 + 5 + 1);  // header, five rows, nothing after the last line end
  // The window's table: Chinese headings and words in its column order, a
  // byte-order mark before a CSV.
  const QByteArray bom = separator == ',' ? QByteArray("\xEF\xBB\xBF") : QByteArray();
  QByteArray header = bom;
  QAbstractItemModel* model = m_window->MatchView()->model();
  for (int c = 0; c < model->columnCount(); ++c)
    header += (c ? QByteArray(1, separator) : QByteArray()) + model->headerData(c, Qt::Horizontal).toString().toUtf8();
  QCOMPARE(lines[0], header);
  QVERIFY(lines[0].startsWith(bom + "状态" + separator + "峰 m/z"));
  // A CSV is for a spreadsheet: texts that do not start with a letter (the
  // words, the ions) are written as ="text", so that it shows them as they are.
  const auto text = [separator](const QByteArray& t) { return separator == ',' ? "\"=\"\"" + t + "\"\"\"" : t; };
  QVERIFY(lines[1].startsWith(text("匹配") + separator));
  QVERIFY(lines[1].contains(separator + text("[M+H]+") + separator));
  QVERIFY(lines[1].contains(QByteArray(1, separator) + "T11a" + separator));
  QVERIFY(lines[4].startsWith(text("未匹配") + separator + "150.5"));
}

// A workbook or a page is written as its name asks, with the window's
// headings, numbers as numbers and the product numbers as text.
void MatchWindowTest::savesTheMatchesAsWorkbookOrPage() {
  QVERIFY(Open());
  m_window->SetPeakText(Spectrum());
  QVERIFY(m_window->OnMatch());
  const QString page = m_dir.filePath(QStringLiteral("m.html"));
  QVERIFY(m_window->SaveTo(page));
  const QByteArray html = ReadAll(page);
  QVERIFY(html.startsWith("<!DOCTYPE html>"));
  QVERIFY(html.contains("<th>状态</th><th>峰 m/z</th>"));
  QVERIFY(html.contains("<td>未匹配</td><td class=\"n\">150.5</td>"));
  QVERIFY(html.contains("<td>T11a</td>"));
  QVERIFY(html.endsWith("</html>\n"));

  const QString workbook = m_dir.filePath(QStringLiteral("m.xlsx"));
  QVERIFY(m_window->SaveTo(workbook));
  QProcess unzip;
  unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), workbook, QStringLiteral("xl/worksheets/sheet1.xml")});
  QVERIFY(unzip.waitForFinished(30000));
  QCOMPARE(unzip.exitCode(), 0);
  const QByteArray sheet = unzip.readAllStandardOutput();
  QVERIFY2(sheet.contains("<v>150.5</v>"), sheet.left(400).constData());
  QVERIFY(sheet.contains("T11a"));
  QVERIFY(!sheet.contains("<v>T11a</v>"));
}

void MatchWindowTest::faultyPeaksAreToldAndChangeNothing_data() {
  QTest::addColumn<QString>("peaks");
  QTest::addColumn<bool>("fromFile");
  QTest::addColumn<QString>("message");  // %1: the list's name
  QTest::newRow("pasted text") << "200.1\nsample 4 in methanol\n" << false << "峰列表“%1”第 2 行：“sample”不是数字";
  QTest::newRow("pasted negative") << "200.1\n-3\n" << false << "峰列表“%1”第 2 行：m/z“-3”不大于零";
  QTest::newRow("pasted nothing") << "" << false << "峰列表“%1”中没有峰（每行一个 m/z）";
  QTest::newRow("file NaN") << "200.1\t5\n300\tnan\n" << true << "峰列表“%1”第 2 行：“nan”不是有限的数";
  QTest::newRow("file zero") << "0\n" << true << "峰列表“%1”第 1 行：m/z“0”不大于零";
  QTest::newRow("file empty") << "" << true << "峰列表“%1”中没有峰（每行一个 m/z）";
  QTest::newRow("pasted trailing comma") << "195.0877,\n" << false << "峰列表“%1”第 1 行：“195.0877,”不是数字";
  QTest::newRow("file decimal commas") << "160,10834\t5\n175,11899\t7\n"
                                       << true
                                       << "峰列表“%1”第 1 行：“160,10834”像是用逗号作小数点（所有 m/z "
                                          "都是整数）：请勾选“小数逗号”，或用空格或制表符分隔 "
                                          "m/z 和强度";
  QTest::newRow("file MGF without PEPMASS") << "BEGIN IONS\nTITLE=x\n100.1 5\nEND IONS\n"
                                            << true << "峰列表“%1”第 1 行：谱块没有 PEPMASS（母离子的 m/z）";
  QTest::newRow("file MGF cut short") << "BEGIN IONS\nPEPMASS=195.1\n100.1 5\n"
                                      << true << "峰列表“%1”第 1 行：BEGIN IONS 没有对应的 END IONS（文件不完整？）";
  QTest::newRow("file CSV without m/z")
      << "id,rt,area\n1,5.2,1000\n"
      << true << "峰列表“%1”第 1 行：表头“id,rt,area”中没有 m/z 列（列名为 m/z、mz 或 row m/z）";
  QTest::newRow("pasted table row short") << "rt\tmz\n5.2\n" << false << "峰列表“%1”第 2 行：“mz”列没有值";
  // Read as nothing is written: the name of a file that is not there, and a folder.
  QTest::newRow("file missing") << "<missing>" << true << "无法读取峰列表“%1”：文件或文件夹不存在";
  QTest::newRow("folder") << "<folder>" << true << "无法读取峰列表“%1”：这是一个文件夹，不是文件";
}

void MatchWindowTest::faultyPeaksAreToldAndChangeNothing() {
  QFETCH(QString, peaks);
  QFETCH(bool, fromFile);
  QFETCH(QString, message);
  QVERIFY(Open());
  m_window->SetPeakText(Spectrum());
  QVERIFY(m_window->OnMatch());
  const int rows = m_window->MatchView()->model()->rowCount();
  const QString summary = m_window->MatchSummary();

  SeenBox seen;
  CModalAnswerer answerer({AnswerBox(seen, QStringLiteral("确定"))});
  QString source = QStringLiteral("粘贴的峰列表");
  if (fromFile) {
    QString path = m_dir.filePath(QStringLiteral("bad.txt"));
    if (peaks == QStringLiteral("<folder>")) {
      path = m_dir.path();
    } else if (peaks == QStringLiteral("<missing>")) {
      path = m_dir.filePath(QStringLiteral("absent.txt"));
    } else {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(peaks.toUtf8());
      file.close();
    }
    source = QDir::toNativeSeparators(path);
    QVERIFY(!m_window->LoadPeaks(path));
  } else {
    m_window->SetPeakText(peaks);
    QVERIFY(!m_window->OnMatch());
  }
  QTRY_VERIFY(answerer.Done());
  QVERIFY2(answerer.Failures().isEmpty(), qPrintable(answerer.Failures().join('\n')));
  QCOMPARE(seen.text, message.arg(source));
  QCOMPARE(seen.title, QStringLiteral("错误"));
  QCOMPARE(m_window->MatchView()->model()->rowCount(), rows);
  QCOMPARE(m_window->MatchSummary(), summary);
}

void MatchWindowTest::isobarSummaryAndGroups() {
  QVERIFY(Open());
  // Opened: [M+H]+ at 5 ppm. Rows 2 and 3, 5 and 10, 8 and 9 share their formulas.
  QCOMPARE(m_window->IsobarSummary(),
           QStringLiteral("12 个产物，9 种分子式，其中 9 种在 5 ppm 内可区分（[M+H]+ 离子）；6 个产物共用 3 种分子式"));
  QAbstractItemModel* groups = m_window->IsobarView()->model();
  QCOMPARE(groups->rowCount(), 6);
  QSet<int> rows;
  for (int i = 0; i < 6; ++i) rows << groups->index(i, 7).data().toInt();
  QCOMPARE(rows, (QSet<int>{2, 3, 5, 10, 8, 9}));
  // The first chosen ion and the tolerance of a match: at 15 Da the formulas
  // a CH2 apart are neighbours, each of its own, never a chain.
  m_window->SetPeakText(Spectrum());
  m_window->SetIons({FindIon("[M+Na]+")});
  m_window->SetTolerance(15, false);
  QVERIFY(m_window->OnMatch());
  QVERIFY2(m_window->IsobarSummary().contains(QStringLiteral("15 Da 内可区分（[M+Na]+ 离子）")),
           qPrintable(m_window->IsobarSummary()));
  QVERIFY2(m_window->IsobarSummary().endsWith(QStringLiteral("最多相差 28.031300 Da")),
           qPrintable(m_window->IsobarSummary()));
  QVERIFY(groups->rowCount() > 6);
  for (int i = 0; i < groups->rowCount(); ++i) {
    if (groups->index(i, 3).data().toInt() == 0) continue;
    QVERIFY(groups->index(i, 6).data(kSortRole).toDouble() * groups->index(i, 1).data(kSortRole).toDouble() * 1e-6 <=
            30);
  }
  // Double-clicking a group member selects its row in the report too.
  QTableView* view = m_window->IsobarView();
  const QModelIndex first = groups->index(0, 7);
  view->scrollTo(first);
  m_window->findChild<QTabWidget*>()->setCurrentWidget(view);
  DoubleClick(view, first);
  QCOMPARE(m_dialog->View()->SelectionStart().line, static_cast<size_t>(first.data().toInt() + 2));
}

// The window offers the ions of one polarity at a time; an ion typed in its
// notation is offered, chosen and matched; a notation that is no ion is told.
void MatchWindowTest::ionsOfOnePolarityAndTypedIons() {
  QVERIFY(Open());
  const auto shown = [this] {
    QStringList names;
    for (QCheckBox* box : m_window->findChildren<QCheckBox*>()) {
      if (box->isVisibleTo(m_window) && box->text().startsWith('['))
        names << box->text() + (box->isChecked() ? "*" : "");
    }
    return names;
  };
  QCOMPARE(shown(),
           (QStringList{"[M]+•", "[M+H]+*", "[M+Na]+*", "[M+K]+", "[M+NH4]+", "[M+2H]2+", "[M+3H]3+", "[M−H2O+H]+"}));
  auto* polarity = m_window->findChild<QComboBox*>(QStringLiteral("polarity"));
  QVERIFY(polarity);
  polarity->setCurrentIndex(1);
  QCOMPARE(shown(), (QStringList{"[M−H]−", "[M+Cl]−", "[M+HCOO]−"}));
  polarity->setCurrentIndex(0);

  // Row 1 as [M+ACN+H]+ and row 6 as [M-H]-.
  const double acn = FindIon("[M+ACN+H]+")->Mz(*WeighFormulaExact("C4H8O2N2", ResultQuantity::Mass));
  const double deprotonated = FindIon("[M-H]-")->Mz(*WeighFormulaExact("C12H16O2N2", ResultQuantity::Mass));
  m_window->SetPeakText(QString::fromStdString(FormatShortest(acn) + "\n" + FormatShortest(deprotonated) + "\n"));
  struct Step {
    QString typed;
    QString ion;  // the ion of the one match
    int32_t row;
  } steps[] = {{QStringLiteral("M+ACN+H"), QStringLiteral("[M+ACN+H]+"), 1},
               {QStringLiteral("[M−H]−"), QStringLiteral("[M−H]−"), 6}};
  for (const Step& step : steps) {
    m_window->findChild<QLineEdit*>(QStringLiteral("ionNotation"))->setText(step.typed);
    QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("addIon")), Qt::LeftButton);
    QVERIFY2(shown().contains(step.ion + "*"), qPrintable(shown().join(' ')));
    QVERIFY(m_window->OnMatch());
    QAbstractItemModel* model = m_window->MatchView()->model();
    QCOMPARE(model->rowCount(), 2);
    const int matched = Cell(0, 0) == QStringLiteral("匹配") ? 0 : 1;
    QCOMPARE(Cell(1 - matched, 0), QStringLiteral("未匹配"));
    QCOMPARE(Cell(matched, 3), step.ion);
    QCOMPARE(ProductRow(matched), step.row);
  }
  QCOMPARE(polarity->currentIndex(), 1);

  const QStringList before = shown();
  SeenBox seen;
  CModalAnswerer answerer({AnswerBox(seen, QStringLiteral("确定"))});
  QVERIFY(!m_window->AddTypedIon(QStringLiteral("[M+Xy]+")));
  QTRY_VERIFY(answerer.Done());
  QVERIFY2(answerer.Failures().isEmpty(), qPrintable(answerer.Failures().join('\n')));
  QVERIFY2(seen.text.startsWith(QStringLiteral("“[M+Xy]+”不是可识别的离子。")), qPrintable(seen.text));
  QCOMPARE(shown(), before);
}

// A peak file of megabytes is not put into the text field: it is held and
// matched as loaded, until the user types peaks of their own.
void MatchWindowTest::largePeakFileIsHeldAside() {
  QVERIFY(Open());
  QByteArray bytes = Spectrum().toUtf8();
  int peaks = 5;
  while (bytes.size() < (3 << 20)) {
    bytes += "999.5\t1\n";
    ++peaks;
  }
  const QString path = m_dir.filePath(QStringLiteral("large.txt"));
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  file.close();
  QVERIFY(m_window->LoadPeaks(path));
  auto* edit = m_window->findChild<QPlainTextEdit*>(QStringLiteral("peaks"));
  QVERIFY(edit->toPlainText().isEmpty());
  bool labelled = false;
  for (QLabel* label : m_window->findChildren<QLabel*>()) {
    labelled = labelled || label->text() == QStringLiteral("已载入“large.txt”：%1 个峰").arg(peaks);
  }
  QVERIFY(labelled);
  QVERIFY(m_window->OnMatch());
  QCOMPARE(m_window->MatchModel()->Report().peaks.size(), static_cast<size_t>(peaks));
  QCOMPARE(m_window->MatchModel()->Report().matches.size(), size_t{3});
  // Typed peaks take over.
  m_window->SetPeakText(QStringLiteral("150.5\n"));
  QVERIFY(m_window->OnMatch());
  QCOMPARE(m_window->MatchModel()->Report().peaks.size(), size_t{1});
}

// A peak file as other machines write it is shown as its text and matched.
void MatchWindowTest::peakFilesAreReadAsTheyCome_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<bool>("decimalComma");
  QTest::addColumn<QString>("shown");  // in the text field
  const QByteArray plain = Spectrum().toUtf8();
  QByteArray utf16("\xFF\xFE");
  for (const char c : plain) utf16.append(c).append('\0');
  QByteArray commas = plain;
  commas.replace('.', ',');
  QTest::newRow("UTF-16") << utf16 << false << Spectrum();
  QTest::newRow("UTF-8 with a mark") << QByteArray("\xEF\xBB\xBF") + plain << false << Spectrum();
  QTest::newRow("decimal commas") << commas << true << QString::fromUtf8(commas);
  QByteArray table = "row ID,row m/z,row retention time,area\n";
  QByteArray mgf;
  int id = 0;
  for (const QByteArray& line : plain.split('\n')) {
    const QList<QByteArray> values = line.split('\t');
    if (line.isEmpty() || line.startsWith("m/z")) continue;
    const QByteArray intensity = values.size() > 1 ? values[1] : QByteArray();
    table += QByteArray::number(++id) + "," + values[0] + ",5.0," + intensity + "\n";
    mgf += "BEGIN IONS\nPEPMASS=" + values[0] + " " + intensity + "\n50.1 3\nEND IONS\n";
  }
  QTest::newRow("table") << table << false << QString::fromUtf8(table);
  QTest::newRow("MGF") << mgf << false << QString::fromUtf8(mgf);
}

void MatchWindowTest::peakFilesAreReadAsTheyCome() {
  QFETCH(QByteArray, bytes);
  QFETCH(bool, decimalComma);
  QFETCH(QString, shown);
  QVERIFY(Open());
  m_window->findChild<QCheckBox*>(QStringLiteral("decimalComma"))->setChecked(decimalComma);
  const QString path = m_dir.filePath(QStringLiteral("spectrum.txt"));
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  file.close();
  QVERIFY(m_window->LoadPeaks(path));
  QCOMPARE(m_window->findChild<QPlainTextEdit*>(QStringLiteral("peaks"))->toPlainText(), shown);
  QVERIFY(m_window->OnMatch());
  const CMatchReport& report = m_window->MatchModel()->Report();
  QCOMPARE(report.peaks.size(), size_t{5});
  QCOMPARE(report.matches.size(), size_t{3});
  for (size_t i = 0; i < 3; ++i) QCOMPARE(report.matches[i].row, kChosen[i].row);
}

// An mzML file is held aside with its scans merged; a changed choice of scans
// or retention times reads it again at 匹配.
void MatchWindowTest::spectrumFilesAreMergedAndReadAgainWhenTheChoiceChanges() {
  QVERIFY(Open());
  std::vector<double> mz;
  for (const Chosen& c : kChosen) mz.push_back(ChosenMz(c));
  std::vector<double> late = {150.5, ChosenMz(kChosen[0])};
  const std::vector<test::CTestScan> scans = {
      {1, 1, 1.0, false, mz, {10, 20, 30}}, {2, 1, 1.2, false, mz, {10, 20, 30}}, {3, 1, 8.0, false, late, {5, 5}}};
  const QString path = m_dir.filePath(QStringLiteral("run.mzML"));
  std::string error;
  QVERIFY2(
      test::WriteTestSpectrumFile(QFile::encodeName(path).toStdString(), scans, test::TestSpectrumFormat::MzML, error),
      error.c_str());
  QVERIFY(m_window->LoadPeaks(path));
  QVERIFY(m_window->findChild<QPlainTextEdit*>(QStringLiteral("peaks"))->toPlainText().isEmpty());
  bool labelled = false;
  for (QLabel* label : m_window->findChildren<QLabel*>()) {
    labelled = labelled || label->text() == QStringLiteral("已载入“run.mzML”：3 个 MS1 扫描合并为 4 个峰");
  }
  QVERIFY(labelled);
  QVERIFY(m_window->OnMatch());
  const CMatchReport* report = &m_window->MatchModel()->Report();
  QCOMPARE(report->peaks.size(), size_t{4});
  QCOMPARE(report->peaks[0].intensity, 25.0);  // row 1's ion, the lowest m/z, in all three scans
  QCOMPARE(report->matches.size(), size_t{3});
  // The first two scans only: the late ones' 150.5 is gone.
  m_window->findChild<QLineEdit*>(QStringLiteral("rt"))->setText(QStringLiteral("0-2"));
  QVERIFY(m_window->OnMatch());
  report = &m_window->MatchModel()->Report();
  QCOMPARE(report->peaks.size(), size_t{3});
  QCOMPARE(report->peaks[0].intensity, 20.0);
  QCOMPARE(report->matches.size(), size_t{3});
  m_window->findChild<QLineEdit*>(QStringLiteral("rt"))->clear();
  m_window->findChild<QLineEdit*>(QStringLiteral("scan"))->setText(QStringLiteral("3"));
  QVERIFY(m_window->OnMatch());
  QCOMPARE(m_window->MatchModel()->Report().peaks.size(), size_t{2});
  QCOMPARE(m_window->MatchModel()->Report().matches.size(), size_t{1});
}

void MatchWindowTest::faultySpectrumFilesAndChoicesAreTold_data() {
  QTest::addColumn<QString>("file");  // written: profile.mzML, cut.mzML or list.txt
  QTest::addColumn<QString>("scan");
  QTest::addColumn<QString>("rt");
  QTest::addColumn<QString>("message");  // its start; %1 for the file
  QTest::newRow("profile") << "profile.mzML"
                           << ""
                           << ""
                           << "峰列表“%1”：扫描 4 是轮廓（profile）谱图：请先进行质心化（峰提取）";
  QTest::newRow("cut short") << "cut.mzML"
                             << ""
                             << ""
                             << "峰列表“%1”：不是可读的 mzML 文件（";
  QTest::newRow("no such scan") << "profile.mzML"
                                << "5"
                                << ""
                                << "峰列表“%1”：没有编号为 5 的 MS1 扫描";
  QTest::newRow("nothing in the window") << "profile.mzML"
                                         << ""
                                         << "10-20"
                                         << "峰列表“%1”：保留时间 10-20 分钟内没有峰或 MS1 扫描";
  QTest::newRow("a scan of a list") << "list.txt"
                                    << "4"
                                    << ""
                                    << "峰列表“%1”：扫描号只适用于 mzML 和 mzXML 文件";
  QTest::newRow("a window of a list") << "list.txt"
                                      << ""
                                      << "1-2"
                                      << "峰列表“%1”：没有保留时间，无法按保留时间选择（需要带 rt 列的表格";
  QTest::newRow("a window typed wrong") << "list.txt"
                                        << ""
                                        << "2-1"
                                        << "保留时间“2-1”应写作“从-到”（分钟），例如 5-6.5";
  QTest::newRow("a scan typed wrong") << "list.txt"
                                      << "4a"
                                      << ""
                                      << "扫描号“4a”不是整数";
  QTest::newRow("both") << "list.txt"
                        << "4"
                        << "1-2"
                        << "扫描号和保留时间只能选择其一";
}

void MatchWindowTest::faultySpectrumFilesAndChoicesAreTold() {
  QFETCH(QString, file);
  QFETCH(QString, scan);
  QFETCH(QString, rt);
  QFETCH(QString, message);
  QVERIFY(Open());
  std::string error;
  const std::string good = QFile::encodeName(m_dir.filePath(QStringLiteral("good.mzML"))).toStdString();
  QVERIFY(
      test::WriteTestSpectrumFile(good, {{1, 1, 1.0, false, {195.0877}, {1}}}, test::TestSpectrumFormat::MzML, error));
  QVERIFY(test::WriteTestSpectrumFile(QFile::encodeName(m_dir.filePath(QStringLiteral("profile.mzML"))).toStdString(),
                                      {{4, 1, 1.0, true, {195.0, 195.01}, {1, 9}}}, test::TestSpectrumFormat::MzML,
                                      error));
  const QByteArray whole = ReadAll(QString::fromStdString(good));
  QFile cut(m_dir.filePath(QStringLiteral("cut.mzML")));
  QVERIFY(cut.open(QIODevice::WriteOnly));
  cut.write(whole.left(whole.size() / 2));
  cut.close();
  QFile list(m_dir.filePath(QStringLiteral("list.txt")));
  QVERIFY(list.open(QIODevice::WriteOnly));
  list.write("195.0877\n");
  list.close();

  m_window->findChild<QLineEdit*>(QStringLiteral("scan"))->setText(scan);
  m_window->findChild<QLineEdit*>(QStringLiteral("rt"))->setText(rt);
  SeenBox seen;
  CModalAnswerer answerer({AnswerBox(seen, QStringLiteral("确定"))});
  const QString path = m_dir.filePath(file);
  QVERIFY(!m_window->LoadPeaks(path));
  QTRY_VERIFY(answerer.Done());
  QVERIFY2(answerer.Failures().isEmpty(), qPrintable(answerer.Failures().join('\n')));
  // A choice typed wrong is told without the file.
  const QString expected =
      message.contains(QStringLiteral("%1")) ? message.arg(QDir::toNativeSeparators(path)) : message;
  QVERIFY2(seen.text.startsWith(expected), qPrintable(seen.text));
  QCOMPARE(seen.title, QStringLiteral("错误"));
  QVERIFY(m_window->findChild<QPlainTextEdit*>(QStringLiteral("peaks"))->toPlainText().isEmpty());
}

// The pattern view shows the product of the current row of the match table,
// sorted or not: the pattern of its ion, the peaks near it, and which of them
// lie on the pattern; an isotope row shows its product's, other rows nothing.
void MatchWindowTest::patternFollowsTheCurrentRow() {
  QVERIFY(Open());
  const Chosen& c = kChosen[2];  // row 7, [M+H]+
  ElementCounts counts;
  QVERIFY(ReadElementFormula(c.formula, counts));
  const std::vector<CIsotopePeak> pattern = IsotopePattern(counts, *FindIon(c.ion), 1e-3);
  QVERIFY(pattern.size() >= 3);
  const double mz = ChosenMz(c);
  // Its M at 100, its M+1 as the pattern says, a peak between M+1 and M+2
  // that is none of them, and one well away.
  const double between = (pattern[1].mz + pattern[2].mz) / 2;
  QString text = QStringLiteral("m/z\tintensity\n");
  text += QString::fromStdString(FormatShortest(mz)) + QStringLiteral("\t100\n");
  text += QString::fromStdString(FormatShortest(pattern[1].mz)) + '\t' +
          QString::fromStdString(FormatShortest(100 * pattern[1].relative)) + '\n';
  text += QString::fromStdString(FormatShortest(between)) + QStringLiteral("\t7\n");
  text += QString::fromStdString(FormatShortest(mz + 30)) + QStringLiteral("\t40\n");
  m_window->SetPeakText(text);
  QVERIFY(m_window->OnMatch());
  CPatternView* view = m_window->PatternView();
  QVERIFY(view);
  QVERIFY(view->Plot().pattern.empty());
  QVERIFY(!m_window->MatchView()->rootIsDecorated());  // no formula of two products: a plain table

  QTreeView* table = m_window->MatchView();
  QAbstractItemModel* model = table->model();
  const auto rowOf = [&](const QString& status) {
    for (int i = 0; i < model->rowCount(); ++i) {
      if (model->index(i, 0).data().toString() == status && ProductRow(i) == c.row) return i;
    }
    return -1;
  };
  const int match = rowOf(QStringLiteral("匹配"));
  const int isotope = rowOf(QStringLiteral("同位素峰"));
  QVERIFY(match >= 0);
  QVERIFY(isotope >= 0);
  for (const int at : {match, isotope}) {
    table->setCurrentIndex(model->index(at, 3));
    const CPatternPlot& plot = view->Plot();
    QVERIFY2(plot.title.contains(QString::fromUtf8(c.hill)) && plot.title.contains(QString::fromUtf8(c.ion)),
             qPrintable(plot.title));
    QCOMPARE(plot.pattern.size(), pattern.size());
    for (size_t k = 0; k < pattern.size(); ++k) {
      QCOMPARE(plot.pattern[k].shift, pattern[k].shift);
      QCOMPARE(plot.pattern[k].mz, pattern[k].mz);
      QCOMPARE(plot.pattern[k].relative, pattern[k].relative);
    }
    QVERIFY(plot.low < mz && plot.high > pattern.back().mz && plot.high < mz + 30);
    // The three peaks near the pattern, by m/z; the far one is left out.
    QCOMPARE(plot.observed.size(), size_t{3});
    QVERIFY(plot.observed[0].onPattern);
    QCOMPARE(plot.observed[0].shift, 0);
    QCOMPARE(plot.observed[0].relative, 1.0);
    QVERIFY(plot.observed[1].onPattern);
    QCOMPARE(plot.observed[1].shift, 1);
    QVERIFY(std::abs(plot.observed[1].relative - pattern[1].relative) < 1e-9);
    QVERIFY(!plot.observed[2].onPattern);
    QCOMPARE(plot.observed[2].mz, between);
    QVERIFY(std::abs(plot.observed[2].relative - 0.07) < 1e-12);
  }
  // Everything drawn stays inside the area: the last bar's share above it
  // and its labels below it, half a spacing from the right edge. A margin
  // in a brighter colour around the area shows what spills.
  for (const QSize size : {QSize(320, 260), QSize(220, 170), QSize(900, 400)}) {
    QImage image(size + QSize(80, 80), QImage::Format_RGB32);
    image.fill(Qt::green);
    {
      QPainter painter(&image);
      PaintPattern(painter, QRectF(QPointF(40, 40), QSizeF(size)), view->Plot());
    }
    for (int py = 0; py < image.height(); ++py) {
      for (int px = 0; px < image.width(); ++px) {
        const bool inside = px >= 40 && py >= 40 && px < 40 + size.width() && py < 40 + size.height();
        if (!inside && image.pixel(px, py) != QColor(Qt::green).rgb()) {
          QFAIL(qPrintable(QStringLiteral("drawn outside a %1x%2 area at %3,%4")
                               .arg(size.width())
                               .arg(size.height())
                               .arg(px)
                               .arg(py)));
        }
      }
    }
  }
  if (qEnvironmentVariableIsSet("COMBICALC_SCREENSHOTS")) {
    for (int column = 0; column < 16; ++column) table->resizeColumnToContents(column);
    QVERIFY(m_window->grab().save(qEnvironmentVariable("COMBICALC_SCREENSHOTS") + "/matchwindow-pattern.png"));
    QVERIFY(view->grab().save(qEnvironmentVariable("COMBICALC_SCREENSHOTS") + "/patternview.png"));
  }

  // The unrelated peak's row shows nothing.
  table->setCurrentIndex(model->index(rowOf(QStringLiteral("匹配")) + 2, 0));
  QCOMPARE(ProductRow(table->currentIndex().row()), 0);
  QVERIFY(view->Plot().pattern.empty());
  QVERIFY(view->Plot().title.isEmpty());

  // Sorted the other way, the current row still names its own product.
  table->sortByColumn(0, Qt::DescendingOrder);
  for (int i = 0; i < model->rowCount(); ++i) {
    table->setCurrentIndex(model->index(i, 0));
    const QString status = model->index(i, 0).data().toString();
    const bool shows = status == QStringLiteral("匹配") || status == QStringLiteral("同位素峰");
    QCOMPARE(view->Plot().pattern.empty(), !shows);
    if (shows) QVERIFY(view->Plot().title.contains(Cell(i, 14)));
  }

  // A find shows other rows: the view is emptied with them, and a candidate
  // of the typed m/z shows the typed peak without an intensity.
  table->setCurrentIndex(model->index(0, 0));
  m_window->OnFind(QString::fromStdString(FormatShortest(mz)));
  QVERIFY(view->Plot().pattern.empty());
  table->setCurrentIndex(model->index(0, 0));
  QCOMPARE(view->Plot().observed.size(), size_t{1});
  QVERIFY(view->Plot().observed[0].onPattern);
  QVERIFY(view->Plot().observed[0].relative < 0);
}

// Candidates of one peak that share a formula are one row: the formula, the
// number of products, and under it the products by row, which sort, select
// and show in the report as any match; a saved table lists every product.
void MatchWindowTest::productsOfAFormulaAreOneRow() {
  QVERIFY(Open());
  // T11b (row 2) and T12a (row 3) are both C5H10N2O2.
  const double mz = FindIon("[M+H]+")->Mz(*WeighFormulaExact("C5H10N2O2", ResultQuantity::Mass));
  const QString text = QString::fromStdString(FormatShortest(mz)) + QStringLiteral("\t80\n") +
                       QString::fromStdString(FormatShortest(ChosenMz(kChosen[0]))) + QStringLiteral("\t50\n");
  m_window->SetPeakText(text);
  QVERIFY(m_window->OnMatch());
  QTreeView* view = m_window->MatchView();
  QAbstractItemModel* model = view->model();
  QCOMPARE(model->rowCount(), 2);
  const QModelIndex group = model->index(0, 0);
  QCOMPARE(group.data().toString(), QStringLiteral("匹配"));
  QCOMPARE(Cell(0, 3), QStringLiteral("[M+H]+"));
  QCOMPARE(Cell(0, 7), QStringLiteral("2"));
  QCOMPARE(Cell(0, 12), QString());
  QCOMPARE(Cell(0, 13), QStringLiteral("2 个产物"));
  QCOMPARE(Cell(0, 14), QStringLiteral("C5H10N2O2"));
  QCOMPARE(Cell(0, 16), QString());
  QCOMPARE(ProductRow(0), 0);
  QCOMPARE(model->rowCount(group), 2);
  QCOMPARE(model->rowCount(model->index(1, 0)), 0);  // the single product of its formula
  QVERIFY(view->rootIsDecorated());
  QCOMPARE(ProductRow(1), 1);
  const auto child = [&](int row, int column) { return model->index(row, column, model->index(0, 0)); };
  QCOMPARE(child(0, 12).data(kProductRowRole).toInt(), 2);
  QCOMPARE(child(0, 13).data().toString(), QStringLiteral("T11b"));
  QCOMPARE(child(1, 13).data().toString(), QStringLiteral("T12a"));
  QCOMPARE(child(1, 14).data().toString(), QStringLiteral("C5H10N2O2"));
  QCOMPARE(child(1, 16).data().toString() + child(1, 17).data().toString() + child(1, 18).data().toString(),
           QStringLiteral("C2H4O2C3H7O2NNH3"));
  // The group shows the pattern of its formula.
  view->setCurrentIndex(group);
  QVERIFY(m_window->PatternView()->Plot().title.startsWith(QStringLiteral("C5H10N2O2 [M+H]+")));

  // Sorted by row the other way, the products turn within their group.
  view->sortByColumn(12, Qt::DescendingOrder);
  QCOMPARE(model->rowCount(), 2);
  const QModelIndex sortedGroup = model->index(model->index(0, 0).data(kProductRowRole).toInt() == 0 ? 0 : 1, 0);
  QCOMPARE(model->index(0, 12, sortedGroup).data(kProductRowRole).toInt(), 3);
  QCOMPARE(model->index(1, 12, sortedGroup).data(kProductRowRole).toInt(), 2);

  // Expanded, a product is double-clicked as any match: the report selects its line.
  view->expand(sortedGroup);
  if (qEnvironmentVariableIsSet("COMBICALC_SCREENSHOTS")) {
    for (int column = 0; column < 16; ++column) view->resizeColumnToContents(column);
    QVERIFY(m_window->grab().save(qEnvironmentVariable("COMBICALC_SCREENSHOTS") + "/matchwindow-grouped.png"));
  }
  DoubleClick(view, model->index(0, 7, sortedGroup));
  const QString line = GbkToQString(m_dialog->View()->SelectedBytes());
  QVERIFY2(line.startsWith(QStringLiteral("%1 ").arg(3, 3)) && line.contains(QStringLiteral("T12a")), qPrintable(line));

  // Saved, the table has a row per product as the command line writes it.
  const QString path = m_dir.filePath(QStringLiteral("grouped.tsv"));
  QVERIFY(m_window->SaveTo(path));
  const QString saved = QString::fromUtf8(ReadAll(path));
  QCOMPARE(saved.count('\n'), 1 + 3);
  QVERIFY(saved.contains(QStringLiteral("T11b")) && saved.contains(QStringLiteral("T12a")));
  QVERIFY(!saved.contains(QStringLiteral("个产物")));
}

// The boxes of side products: ticked, their rows follow the products' with
// what was changed and the parent's row; unticked, the table is as before.
void MatchWindowTest::sideProductBoxesAddSideRows() {
  QVERIFY(Open());
  const struct {
    const char* name;
    const char* label;
  } boxes[] = {{"sideDeletions", "缺一个组分"},
               {"shiftBoc", "+Boc"},
               {"shiftFmoc", "+Fmoc"},
               {"shifttBu", "+tBu"},
               {"shiftTrt", "+Trt"},
               {"shiftOx", "+Ox"},
               {"shift-H2O", "-H2O"}};
  for (const auto& b : boxes) {
    auto* box = m_window->findChild<QCheckBox*>(QLatin1String(b.name));
    QVERIFY2(box, b.name);
    QCOMPARE(box->text(), QString::fromUtf8(b.label));
    QVERIFY(!box->isChecked());
  }
  m_window->SetPeakText(SideSpectrum());
  QVERIFY(m_window->OnMatch());
  QAbstractItemModel* model = m_window->MatchView()->model();
  QCOMPARE(model->rowCount(), 2);
  QCOMPARE(model->columnCount(), 19);
  QCOMPARE(Cell(0, 0), QStringLiteral("未匹配"));

  m_window->findChild<QCheckBox*>(QStringLiteral("sideDeletions"))->click();
  m_window->findChild<QCheckBox*>(QStringLiteral("shiftBoc"))->click();
  QVERIFY(m_window->OnMatch());
  QCOMPARE(model->columnCount(), 21);
  QCOMPARE(model->headerData(19, Qt::Horizontal).toString(), QStringLiteral("变化"));
  QCOMPARE(model->headerData(20, Qt::Horizontal).toString(), QStringLiteral("母体序号"));
  const struct {
    int32_t parent;
    const char* change;
    const char* product;
    const char* formula;
    const char* parts;
  } rows[] = {{1, "-C2H5O2N", "T1a", "C2H5NO", "C2H4O2||NH3"},
              {3, "-C3H7O2N", "T1a", "C2H5NO", "C2H4O2||NH3"},
              {5, "-C9H11O2N", "T1a", "C2H5NO", "C2H4O2||NH3"},
              {7, "+Boc", "T21a", "C14H18N2O4", "C7H6O2|C2H5O2N|NH3"}};
  // The partial combination T1a of three parents is one row of its formula
  // with the three under it; the Boc product a row of its own.
  QCOMPARE(model->rowCount(), 2);
  const QModelIndex group = model->index(0, 0);
  QCOMPARE(model->rowCount(group), 3);
  QCOMPARE(Cell(0, 0), QStringLiteral("副产物"));
  QCOMPARE(Cell(0, 13), QStringLiteral("3 个副产物"));
  QCOMPARE(Cell(0, 14), QStringLiteral("C2H5NO"));
  for (const int column : {12, 16, 19, 20}) QCOMPARE(Cell(0, column), QString());
  QVERIFY(m_window->MatchView()->rootIsDecorated());
  QCOMPARE(model->rowCount(model->index(1, 0)), 0);
  for (int i = 0; i < 4; ++i) {
    const auto at = [&](int column) { return i < 3 ? model->index(i, column, group) : model->index(1, column); };
    QCOMPARE(at(0).data().toString(), QStringLiteral("副产物"));
    QCOMPARE(at(12).data().toString(), QString());
    QCOMPARE(at(13).data().toString(), QString::fromUtf8(rows[i].product));
    QCOMPARE(at(14).data().toString(), QString::fromUtf8(rows[i].formula));
    QCOMPARE(at(16).data().toString() + "|" + at(17).data().toString() + "|" + at(18).data().toString(),
             QString::fromUtf8(rows[i].parts));
    QCOMPARE(at(19).data().toString(), QString::fromUtf8(rows[i].change));
    QCOMPARE(at(20).data().toString(), QString::number(rows[i].parent));
    // A double click shows the parent in the report.
    QCOMPARE(at(0).data(kProductRowRole).toInt(), rows[i].parent);
    // The pattern view draws the side product's own formula.
    m_window->MatchView()->setCurrentIndex(at(0));
    QVERIFY2(m_window->PatternView()->Plot().title.startsWith(QString::fromUtf8(rows[i].formula) + ' '),
             qPrintable(m_window->PatternView()->Plot().title));
  }
  m_window->MatchView()->expand(group);
  if (qEnvironmentVariableIsSet("COMBICALC_SCREENSHOTS")) {
    for (int column = 0; column < 21; ++column) m_window->MatchView()->resizeColumnToContents(column);
    QVERIFY(m_window->grab().save(qEnvironmentVariable("COMBICALC_SCREENSHOTS") + "/matchwindow-side.png"));
  }
  // No product is seen by its side products.
  QVERIFY(m_window->CoverageSummary().startsWith(QStringLiteral("12 个产物中检出 0 个")));
  // A typed m/z shows the side products too.
  auto* find = m_window->findChild<QLineEdit*>(QStringLiteral("find"));
  find->setText(SideSpectrum().section('\t', 0, 0));
  QCOMPARE(model->rowCount(), 1);
  QCOMPARE(Cell(0, 0), QStringLiteral("副产物"));
  QCOMPARE(model->rowCount(model->index(0, 0)), 3);
  find->clear();

  m_window->findChild<QCheckBox*>(QStringLiteral("sideDeletions"))->click();
  m_window->findChild<QCheckBox*>(QStringLiteral("shiftBoc"))->click();
  QVERIFY(m_window->OnMatch());
  QCOMPARE(model->rowCount(), 2);
  QCOMPARE(model->columnCount(), 19);
}

QTEST_MAIN(MatchWindowTest)
#include "matchwindow_test.moc"
