#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include "io/gbk.h"
#include "model/calcmodel.h"
#include "model/headlessservices.h"
#include "model/texts.h"
#include "ms/exactmass.h"
#include "ms/matchtable.h"
#include "run/report.h"
#include "tests/ui/modalanswerer.h"
#include "ui/controlids.h"
#include "ui/gbkstring.h"
#include "ui/matchmodel.h"
#include "ui/matchwindow.h"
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
  const char* ion;
  double ppm;
};
const Chosen kChosen[] = {{1, "T11a", "C4H8O2N2", "[M+H]+", 2.5},
                          {6, "T13b", "C12H16O2N2", "[M+Na]+", -3.5},
                          {7, "T21a", "C9H10O2N2", "[M+H]+", 1.0}};

double ChosenMz(const Chosen& c) {
  return FindIon(c.ion)->Mz(*WeighFormulaExact(c.formula, ResultQuantity::Mass)) * (1 + c.ppm * 1e-6);
}

QString Spectrum() {
  QString text = QStringLiteral("m/z\tintensity\n");
  for (const Chosen& c : kChosen)
    text += QString::fromStdString(FormatShortest(ChosenMz(c))) + QStringLiteral("\t50\n");
  return text + QStringLiteral("150.5\n777.777\t3\n");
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
  void faultyPeaksAreToldAndChangeNothing_data();
  void faultyPeaksAreToldAndChangeNothing();
  void isobarSummaryAndGroups();
  void largePeakFileIsHeldAside();
  void peakFilesAreReadAsTheyCome_data();
  void peakFilesAreReadAsTheyCome();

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
    QCOMPARE(Cell(i, 7), QString::fromUtf8(c.product));
    QCOMPARE(Cell(i, 8), QString::fromUtf8(c.formula));
    QVERIFY(std::abs(Cell(i, 5).toDouble() - c.ppm) < 0.01);
  }
  QCOMPARE(Cell(3, 0), QStringLiteral("未匹配"));
  QCOMPARE(Cell(3, 1), QStringLiteral("150.5"));
  QCOMPARE(Cell(4, 2), QStringLiteral("3"));
  QCOMPARE(ProductRow(3), 0);
  for (int i = 5; i < model->rowCount(); ++i) QCOMPARE(Cell(i, 0), QStringLiteral("未检出"));
  QCOMPARE(m_window->MatchSummary(), QStringLiteral("5 个峰：3 个匹配，2 个峰未匹配，9 个产物未检出"));
  QCOMPARE(model->headerData(10, Qt::Horizontal).toString(), QStringLiteral("组分1"));
  QCOMPARE(Cell(0, 10) + Cell(0, 11) + Cell(0, 12), QStringLiteral("C2H4O2C2H5O2NNH3"));

  if (qEnvironmentVariableIsSet("COMBICALC_SCREENSHOTS")) {
    m_window->MatchView()->resizeColumnsToContents();
    QVERIFY(m_window->grab().save(qEnvironmentVariable("COMBICALC_SCREENSHOTS") + "/matchwindow.png"));
    m_window->findChild<QTabWidget*>()->setCurrentIndex(1);
    m_window->IsobarView()->resizeColumnsToContents();
    QVERIFY(m_window->grab().save(qEnvironmentVariable("COMBICALC_SCREENSHOTS") + "/matchwindow-isobars.png"));
    QVERIFY(m_dialog->grab().save(qEnvironmentVariable("COMBICALC_SCREENSHOTS") + "/resultdlg.png"));
  }
}

void MatchWindowTest::doubleClickSelectsTheReportRow() {
  QVERIFY(Open());
  m_window->SetPeakText(Spectrum());
  QVERIFY(m_window->OnMatch());
  QTableView* view = m_window->MatchView();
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
  QTableView* view = m_window->MatchView();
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
  view->sortByColumn(6, Qt::AscendingOrder);
  int32_t last = 0;
  for (int i = 0; i < model->rowCount(); ++i) {
    if (ProductRow(i) == 0) continue;
    QVERIFY(ProductRow(i) >= last);  // 10 after 9, as numbers
    last = ProductRow(i);
  }
  QCOMPARE(last, 12);
  view->sortByColumn(8, Qt::AscendingOrder);
  QStringList formulas;
  for (int i = 0; i < model->rowCount(); ++i) formulas << Cell(i, 8);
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
  // Text that is no m/z leaves the table as it was; an empty field brings the matches back.
  QTest::keyClicks(find, QStringLiteral("x"));
  QCOMPARE(model->rowCount(), 1);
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
  QVERIFY(lines[0].startsWith(QByteArray("status") + separator + "peak_mz"));
  QVERIFY(lines[1].startsWith(QByteArray("match") + separator));
  QVERIFY(lines[1].contains(QByteArray(1, separator) + "T11a" + separator));
  QVERIFY(lines[4].startsWith(QByteArray("unmatched") + separator + "150.5"));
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
           QStringLiteral(
               "12 个产物，9 种分子式，6 个产物与其他产物分子式相同；5 ppm 内无法区分的 [M+H]+ 离子：3 组共 6 个产物"));
  QAbstractItemModel* groups = m_window->IsobarView()->model();
  QCOMPARE(groups->rowCount(), 6);
  QSet<int> rows;
  for (int i = 0; i < 6; ++i) rows << groups->index(i, 3).data().toInt();
  QCOMPARE(rows, (QSet<int>{2, 3, 5, 10, 8, 9}));
  // The first chosen ion and the tolerance of a match regroup them.
  m_window->SetPeakText(Spectrum());
  m_window->SetIons({FindIon("[M+Na]+")});
  m_window->SetTolerance(200, false);
  QVERIFY(m_window->OnMatch());
  QVERIFY2(m_window->IsobarSummary().endsWith(QStringLiteral("200 Da 内无法区分的 [M+Na]+ 离子：1 组共 12 个产物")),
           qPrintable(m_window->IsobarSummary()));
  QCOMPARE(groups->rowCount(), 12);
  // Double-clicking a group member selects its row in the report too.
  QTableView* view = m_window->IsobarView();
  const QModelIndex first = groups->index(0, 3);
  view->scrollTo(first);
  m_window->findChild<QTabWidget*>()->setCurrentWidget(view);
  DoubleClick(view, first);
  QCOMPARE(m_dialog->View()->SelectionStart().line, static_cast<size_t>(first.data().toInt() + 2));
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
  const QByteArray plain = Spectrum().toUtf8();
  QByteArray utf16("\xFF\xFE");
  for (const char c : plain) utf16.append(c).append('\0');
  QByteArray commas = plain;
  commas.replace('.', ',');
  QTest::newRow("UTF-16") << utf16 << false;
  QTest::newRow("UTF-8 with a mark") << QByteArray("\xEF\xBB\xBF") + plain << false;
  QTest::newRow("decimal commas") << commas << true;
}

void MatchWindowTest::peakFilesAreReadAsTheyCome() {
  QFETCH(QByteArray, bytes);
  QFETCH(bool, decimalComma);
  QVERIFY(Open());
  m_window->findChild<QCheckBox*>(QStringLiteral("decimalComma"))->setChecked(decimalComma);
  const QString path = m_dir.filePath(QStringLiteral("spectrum.txt"));
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  file.close();
  QVERIFY(m_window->LoadPeaks(path));
  QString shown = Spectrum();
  if (decimalComma) shown.replace('.', ',');
  QCOMPARE(m_window->findChild<QPlainTextEdit*>(QStringLiteral("peaks"))->toPlainText(), shown);
  QVERIFY(m_window->OnMatch());
  const CMatchReport& report = m_window->MatchModel()->Report();
  QCOMPARE(report.peaks.size(), size_t{5});
  QCOMPARE(report.matches.size(), size_t{3});
  for (size_t i = 0; i < 3; ++i) QCOMPARE(report.matches[i].row, kChosen[i].row);
}

QTEST_MAIN(MatchWindowTest)
#include "matchwindow_test.moc"
