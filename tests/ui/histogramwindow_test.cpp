/*
 * Checks the histogram of product weights from its bin texts to its saved pictures, and the result
 * dialog and command line that lead to it. Expected pictures are made afresh from the same
 * histogram data and compared pixel by pixel or byte by byte. Tests that need a real run build a
 * SmallRun and give the dialog a pointer to its result, so the run is declared first and outlives
 * the dialog. Where a modal window will open, a CModalAnswerer is set up before the step that
 * opens it and questioned afterwards. Files go to a temporary folder, and several tests list it to
 * see that a save left nothing else behind.
 */
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <sstream>
#include <vector>

#include "cli/cli.h"
#include "io/gbk.h"
#include "model/headlessservices.h"
#include "model/texts.h"
#include "run/combination.h"
#include "run/histogram.h"
#include "tests/support/fakedialog.h"
#include "tests/ui/modalanswerer.h"
#include "ui/controlids.h"
#include "ui/dialogunits.h"
#include "ui/filedialogs.h"
#include "ui/gbkstring.h"
#include "ui/histogramwindow.h"
#include "ui/resultdlg.h"
#include "ui/uitexts.h"

using combicalc::CHistogram;
using combicalc::CHistogramWindow;
using combicalc::CResultDlg;
using combicalc::test::CModalAnswerer;
using combicalc::test::SeenBox;

namespace {

// Three bins of 20 g/mol from 140: 3, none and 1,234 products.
CHistogram SmallHistogram() {
  CHistogram h;
  h.binStart = 140;
  h.binWidth = 20;
  h.counts = {3, 0, 1234};
  // Set by hand to the sum of the counts, 3 + 0 + 1234 = 1237; the two products that cannot be
  // weighed stand in no bin. A change to the counts has to be carried over here.
  h.weighed = 1237;
  h.notWeighed = 2;
  h.mean = 175.25;
  h.minimum = 141;
  h.maximum = 199.5;
  return h;
}

// A numbered run with a product that cannot be weighed (CH + C + N), as "确定" makes it.
struct SmallRun {
  SmallRun() {
    dialog.Open();
    const std::vector<std::pair<combicalc::ListKind, std::vector<const char*>>> lists = {
        {combicalc::ListKind::Template, {"CH", "C2H5NO2", "CH3COOH"}},
        {combicalc::ListKind::Block1, {"C", "C3H7NO2", "GlyAla", "Trp"}},
        {combicalc::ListKind::Block2, {"N", "CH4O", "NH3"}}};
    for (const auto& [kind, entries] : lists) {
      // The entries go straight into the model, while the start number and direction go through
      // the fake dialog, which works on the same model.
      for (const char* e : entries) model.List(kind).Append(combicalc::test::Gbk(e));
      dialog.Type(combicalc::StartField(kind), "1");
      dialog.ClickDirection(kind, combicalc::NumberingDirection::Increase);
    }
    // The focus moves to the order box before the choice and on to the OK button before the run,
    // in the order of a user's own steps.
    dialog.FocusByUser(combicalc::ControlId::OrderBox);
    dialog.ChooseOrder("模板分子 + 构件一 + 构件二 —> 组合分子");
    dialog.FocusByUser(combicalc::ControlId::Ok);
    // The fake dialog also serves as the run's services. The result is optional, so a test checks
    // that it holds a value before using it.
    result = combicalc::RunCombination(model, dialog);
  }

  // The model stays declared before the dialog, because members are initialised in this order and
  // the dialog's initialiser takes the model.
  combicalc::CCalcModel model;
  combicalc::test::CFakeDialog dialog{model};
  std::optional<combicalc::CCombinationResult> result;
};

// A file that cannot be opened yields a marker with its path instead of empty bytes, so a failed
// comparison names the file. Two unreadable files with different paths still compare as different.
QByteArray ReadFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return "<cannot read " + path.toUtf8() + ">";
  return file.readAll();
}

// The centre of bin's column, half-way up the plot, found by asking the view
// where each pixel column falls.
std::optional<QPoint> PointOfBin(const QWidget& view, const CHistogram& h, int bin) {
  const QRectF rect(view.rect());
  std::vector<int> columns;
  // Two thirds of the way down the view, measured from its top: 200 in a view 300 pixels high. A
  // tall bar covers this height.
  const int y = view.height() * 2 / 3;
  for (int x = 0; x < view.width(); ++x) {
    // The bin is asked for by position and not by bar height, so a bin without products is found
    // as well.
    if (combicalc::HistogramBinAt(rect, h, QPointF(x, y)) == bin) columns.push_back(x);
  }
  // No pixel column falls in the bin; callers check for this before using the point.
  if (columns.empty()) return std::nullopt;
  // The middle one of the columns found: for x from 100 to 199 there are 100 entries, and entry 50
  // gives x = 150.
  return QPoint(columns[columns.size() / 2], y);
}

}  // namespace

// Qt Test runs the private slots as tests in the order declared. A slot ending in _data is no test
// itself but fills the table of rows for the slot it is named after.
class HistogramWindowTest : public QObject {
  Q_OBJECT
 private slots:
  // Qt Test calls this after each test and each data row, so a window left open is charged to the
  // test that left it.
  void cleanup();
  void binText();
  void hoverTellsTheBin();
  void savePicture_data();
  void savePicture();
  void saveFailureIsShown();
  void resultButtonOpensTheRunsHistogram();
  void resultSavesTables_data();
  void resultSavesTables();
  void tableSaveErrorIsShown();
  void fontShowsTheTexts();
  void plotFromTheCommandLine_data();
  void plotFromTheCommandLine();
};

void HistogramWindowTest::cleanup() {
  QVERIFY2(combicalc::test::WindowLeftOpen().isEmpty(), qPrintable(combicalc::test::WindowLeftOpen()));
}

void HistogramWindowTest::binText() {
  CHistogram h = SmallHistogram();
  // Bin 2 starts at 140 + 2 × 20 = 180 and ends at 200; the count takes a thousands separator.
  QCOMPARE(combicalc::HistogramBinText(h, 2), QStringLiteral("180 – 200 g/mol：1,234 个产物"));
  h.quantity = combicalc::ResultQuantity::Mass;
  h.binStart = 100.5;
  h.binWidth = 0.25;
  // Bin 1 runs from 100.5 + 0.25 = 100.75 to 101.00. The narrow width brings two decimals to both
  // ends, even the whole number, and the mass quantity changes the unit to Da.
  QCOMPARE(combicalc::HistogramBinText(h, 1), QStringLiteral("100.75 – 101.00 Da：0 个产物"));
}

// The bar under the mouse changes colour and the bin's text is painted on it.
void HistogramWindowTest::hoverTellsTheBin() {
  const CHistogram h = SmallHistogram();
  CHistogramWindow window(h);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QWidget* view = window.View();
  const std::optional<QPoint> bar = PointOfBin(*view, h, 2);
  const std::optional<QPoint> gap = PointOfBin(*view, h, 1);
  QVERIFY(bar && gap);
  // Taken before the mouse moves, as the colour to compare the highlighted bar with.
  const QColor before = view->grab().toImage().pixelColor(*bar);

  QTest::mouseMove(view, *bar);
  // The move reaches the view as an event, so this keeps the event loop running until the bin is
  // set or the wait times out.
  QTRY_COMPARE(window.View()->HoveredBin(), 2);
  const QImage hovered = view->grab().toImage();
  QVERIFY(hovered.pixelColor(*bar) != before);
  // The exact highlight colour is expected at this point, so the text box must not be painted over
  // it.
  QCOMPARE(hovered.pixelColor(*bar), QColor(245, 133, 24));
  // The box's text differs from the picture without a bin under the mouse.
  QImage plain(view->size(), QImage::Format_RGB32);
  {
    // The painter lives in a block of its own, so that it has finished with the image before the
    // image is compared.
    QPainter painter(&plain);
    combicalc::PaintHistogram(painter, QRectF(view->rect()), h, -1);
  }
  QImage withBox(view->size(), QImage::Format_RGB32);
  {
    QPainter painter(&withBox);
    combicalc::PaintHistogram(painter, QRectF(view->rect()), h, 2);
  }
  // Images compare equal only in the same size and format, hence the conversion. The sizes agree
  // at a device pixel ratio of 1; at 2 the grabbed image would be twice as wide as the one painted
  // here.
  QCOMPARE(hovered.convertToFormat(QImage::Format_RGB32), withBox);
  QVERIFY(withBox != plain);

  // A bin with no products answers to the mouse too.
  QTest::mouseMove(view, *gap);
  QTRY_COMPARE(window.View()->HoveredBin(), 1);
  // The corner lies in the margin outside the plot, where no bin is hovered.
  QTest::mouseMove(view, QPoint(2, 2));
  QTRY_COMPARE(window.View()->HoveredBin(), -1);

  const QString shots = qEnvironmentVariable("COMBICALC_SCREENSHOTS");
  if (!shots.isEmpty()) {
    // The last move left no bin hovered, so the mouse goes back to the bar to have its box in the
    // screenshot. This part runs only when the environment variable names a folder.
    QTest::mouseMove(view, *bar);
    QTRY_COMPARE(window.View()->HoveredBin(), 2);
    QVERIFY(window.grab().save(QDir(shots).filePath(QStringLiteral("histogram-window.png"))));
  }
}

void HistogramWindowTest::savePicture_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<bool>("svg");
  QTest::newRow("png") << "h.png" << false;
  // The ending is matched without regard to case, and the file keeps the name as given.
  QTest::newRow("SVG in capitals") << "h.SVG" << true;
  // An ending that is not SVG gives a PNG under the unchanged name.
  QTest::newRow("another ending: png") << "h.pic" << false;
}

void HistogramWindowTest::savePicture() {
  QFETCH(QString, name);
  QFETCH(bool, svg);
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  CHistogramWindow window(SmallHistogram());
  // Saving needs no visible window; this one is never shown.
  QVERIFY(window.SaveTo(folder.filePath(name)));
  const QByteArray bytes = ReadFile(folder.filePath(name));
  if (svg) {
    QVERIFY(bytes.startsWith("<?xml"));
    QVERIFY(bytes.contains("<svg"));
    // The title has to be in the SVG as readable UTF-8 text, not drawn as outlines.
    QVERIFY(bytes.contains(QStringLiteral("组合分子重量分布").toUtf8()));
  } else {
    QImage image;
    // The format is named, so the bytes themselves must be PNG whatever the file's ending says.
    QVERIFY(image.loadFromData(bytes, "PNG"));
    QCOMPARE(image.size(), QSize(combicalc::kHistogramPictureWidth, combicalc::kHistogramPictureHeight));
    // The image starts uninitialised, so the comparison holds only if PaintHistogram covers the
    // whole rectangle.
    QImage expected(image.size(), QImage::Format_RGB32);
    QPainter painter(&expected);
    combicalc::PaintHistogram(painter, QRectF(expected.rect()), SmallHistogram());
    // Ended by hand, because the painter is still in scope when the image is compared.
    painter.end();
    QCOMPARE(image.convertToFormat(QImage::Format_RGB32), expected);
  }
  // Hidden files are listed too, so a leftover temporary file would fail here.
  QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
}

// "另存为..." through the file dialog: a name without an extension takes the
// chosen type's, PNG first, SVG second; a folder that cannot be written is
// told in a box.
void HistogramWindowTest::saveFailureIsShown() {
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  CHistogramWindow window(SmallHistogram());
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  for (const bool svg : {false, true}) {
    CModalAnswerer answerer({[&](CModalAnswerer& self, QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      if (dialog == nullptr) return self.Fail(QStringLiteral("not a file dialog"));
      // The box opens on PNG, and one step down selects SVG. The object name belongs to Qt's own
      // file dialog, so a native dialog would have no such child. The type is chosen before the
      // name is given.
      if (svg) QTest::keyClick(dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")), Qt::Key_Down);
      combicalc::test::ChooseFile(folder.path(), QStringLiteral("picture"))(self, modal);
    }});
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("saveAs")), Qt::LeftButton);
    // Checked straight after the click, which returns once the dialog has been answered.
    QVERIFY(answerer.Done());
    QCOMPARE(answerer.Failures(), QStringList());
  }
  QVERIFY(ReadFile(folder.filePath(QStringLiteral("picture.png"))).startsWith("\x89PNG"));
  QVERIFY(ReadFile(folder.filePath(QStringLiteral("picture.svg"))).contains("<svg"));

  SeenBox seen;
  CModalAnswerer answerer({combicalc::test::AnswerBox(seen, QStringLiteral("确定"))});
  // The folder "missing" is never created, so the save fails on the path and not on permissions.
  const QString missing = folder.filePath(QStringLiteral("missing/h.png"));
  QVERIFY(!window.SaveTo(missing));
  QVERIFY(answerer.Done());
  QCOMPARE(seen.title, QStringLiteral("错误"));
  QCOMPARE(seen.icon, QMessageBox::Critical);
  QCOMPARE(seen.text, QStringLiteral("无法保存文件“%1”：文件或文件夹不存在").arg(QDir::toNativeSeparators(missing)));
  window.close();
}

// 分布图 waits for a run; then its window shows the counts of the run's rows.
void HistogramWindowTest::resultButtonOpensTheRunsHistogram() {
  SmallRun run;
  QVERIFY(run.result);
  CResultDlg dlg;
  auto* button = dlg.findChild<QPushButton*>(combicalc::ControlName(combicalc::ResultControlId::Histogram));
  QVERIFY(button != nullptr);
  QCOMPARE(button->text(), QStringLiteral("分布图"));
  QVERIFY(!button->isEnabled());
  // Setting the result is what enables the button; the dialog need not be visible for it.
  dlg.SetResult(&*run.result);
  QVERIFY(button->isEnabled());
  dlg.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dlg));
  const QString shots = qEnvironmentVariable("COMBICALC_SCREENSHOTS");
  if (!shots.isEmpty()) QVERIFY(dlg.grab().save(QDir(shots).filePath(QStringLiteral("result-dialog.png"))));

  // The rows are weighed and counted here independently, to be held against the histogram the
  // window shows.
  std::vector<double> values;
  int64_t notWeighed = 0;
  run.result->ForEachRow([&](const combicalc::CProductRow& row) {
    if (row.weighed) {
      values.push_back(row.value);
    } else {
      ++notWeighed;
    }
  });
  // Makes sure the run does contain an unweighable product, or the comparison of notWeighed below
  // would prove little.
  QVERIFY(notWeighed > 0);
  std::optional<CHistogram> shown;
  CModalAnswerer answerer({[&](CModalAnswerer& self, QWidget* modal) {
    auto* window = qobject_cast<CHistogramWindow*>(modal);
    if (window == nullptr) return self.Fail(QStringLiteral("not the histogram window"));
    // Kept as a value, since the window is closed in the next step and the checks come after that.
    shown = window->Histogram();
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("close")), Qt::LeftButton);
  }});
  QTest::mouseClick(button, Qt::LeftButton);
  QVERIFY(answerer.Done());
  QCOMPARE(answerer.Failures(), QStringList());
  QVERIFY(shown.has_value());
  QCOMPARE(shown->notWeighed, notWeighed);
  QCOMPARE(shown->weighed, static_cast<int64_t>(values.size()));
  std::vector<int64_t> counts(shown->counts.size(), 0);
  for (const double v : values) {
    // A value on a border belongs to the upper bin, except that the last bin keeps its upper end.
    // With bins 140–160, 160–180 and 180–200, a value of 160 goes to bin 1 and 200 stays in bin 2.
    size_t bin = 0;
    while (bin + 1 < counts.size() && v >= shown->BinHigh(bin)) ++bin;
    ++counts[bin];
  }
  QCOMPARE(counts, shown->counts);
  dlg.close();
}

void HistogramWindowTest::resultSavesTables_data() {
  // Entries count from 0. With -1 the box stays as the dialog opened it, on the Web type.
  QTest::addColumn<int>("filter");  // the file-type box's entry, -1: leave it
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("saved");
  QTest::addColumn<QByteArray>("start");

  // CSV starts with the UTF-8 byte order mark, followed by the first column titles.
  const QByteArray csv = "\xEF\xBB\xBF" + QStringLiteral("序号,组合分子编号").toUtf8();
  QTest::newRow("CSV filter, no extension") << 2 << "lib"
                                            << "lib.csv" << csv;
  // An XLSX file is a ZIP package, and these are the bytes a ZIP file starts with.
  QTest::newRow("XLSX filter, no extension") << 3 << "lib"
                                             << "lib.xlsx" << QByteArray("PK\x03\x04");
  // The text type saves the report given to SetReportText, in its GBK bytes, and not a table of
  // the rows.
  QTest::newRow("text filter, no extension") << 1 << "lib"
                                             << "lib.txt" << QByteArray::fromStdString(combicalc::test::Gbk("━━"));
  // A typed extension wins over the chosen type, in capitals too, and the name is kept as typed.
  QTest::newRow("a .csv name under the Web filter") << -1 << "LIB.CSV"
                                                    << "LIB.CSV" << csv;
  // The expected start is the title itself, so TSV is written without a byte order mark.
  QTest::newRow(".tsv under every file") << 4 << "lib.tsv"
                                         << "lib.tsv" << QStringLiteral("序号\t").toUtf8();
  QTest::newRow("Web filter: html as before") << -1 << "lib"
                                              << "lib.html" << QByteArray("<table");
}

void HistogramWindowTest::resultSavesTables() {
  QFETCH(int, filter);
  QFETCH(QString, typed);
  QFETCH(QString, saved);
  QFETCH(QByteArray, start);
  SmallRun run;
  QVERIFY(run.result);
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  CResultDlg dlg;
  dlg.SetResult(&*run.result);
  dlg.SetReportText(combicalc::test::Gbk("━━ the plain report\r\n"));
  dlg.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dlg));

  CModalAnswerer answerer({[&](CModalAnswerer& self, QWidget* modal) {
    auto* dialog = qobject_cast<combicalc::CFileSave1*>(modal);
    if (dialog == nullptr) return self.Fail(QStringLiteral("not a CFileSave1"));
    auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    // Five entries have the indexes 0 to 4. The loop below steps down until it reaches the wanted
    // one, so a filter of 5 or more would keep it from ending. A wrong count is noted without
    // returning, so that the dialog still gets its answer.
    if (types->count() != 5) self.Fail(QStringLiteral("%1 filters").arg(types->count()));
    while (filter >= 0 && types->currentIndex() < filter) QTest::keyClick(types, Qt::Key_Down);
    combicalc::test::ChooseFile(folder.path(), typed)(self, modal);
  }});
  QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("1044")), Qt::LeftButton);
  QVERIFY(answerer.Done());
  QCOMPARE(answerer.Failures(), QStringList());
  // Exactly one file, under the expected name: the extension was added once, or not at all where
  // one was typed.
  QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{saved});
  const QByteArray bytes = ReadFile(folder.filePath(saved));
  QVERIFY2(bytes.startsWith(start), bytes.left(40).constData());
  dlg.close();
}

// A table that cannot be written is told in the box of the reports' saves, and
// the file that was there stays whole.
void HistogramWindowTest::tableSaveErrorIsShown() {
  SmallRun run;
  QVERIFY(run.result);
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  const QString target = folder.filePath(QStringLiteral("lib.xlsx"));
  QFile old(target);
  QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
  old.close();
  // The folder stays writable, so the refusal has to come from the file's own permissions, even if
  // a save could replace the file by renaming another over it.
  QVERIFY(old.setPermissions(QFileDevice::ReadOwner));
  CResultDlg dlg;
  dlg.SetResult(&*run.result);
  SeenBox seen;
  CModalAnswerer answerer({combicalc::test::AnswerBox(seen, QStringLiteral("确定"))});
  QVERIFY(!dlg.SaveTo(target));
  QVERIFY(answerer.Done());
  QCOMPARE(seen.title, QStringLiteral("错误"));
  QCOMPARE(seen.icon, QMessageBox::Critical);
  QCOMPARE(seen.text, QStringLiteral("无法保存文件“%1”：没有访问权限").arg(QDir::toNativeSeparators(target)));
  // The old content must survive the failed save, and the listing after it shows that no partial
  // file remains.
  QCOMPARE(ReadFile(target), QByteArray("old"));
  QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("lib.xlsx")});
}

void HistogramWindowTest::fontShowsTheTexts() {
  const QFontMetrics metrics(combicalc::DialogFont());
  for (std::string_view text : combicalc::uitext::kExportTexts) {
    for (const QChar c : combicalc::UiText(text)) {
      // A character without a glyph in the dialog font would show as an empty box. The message
      // gives the whole text, not just the character.
      QVERIFY2(metrics.inFont(c), qPrintable(combicalc::UiText(text)));
    }
  }
}

void HistogramWindowTest::plotFromTheCommandLine_data() {
  QTest::addColumn<QString>("name");
  QTest::newRow("png") << "plot.png";
  QTest::newRow("svg") << "plot.svg";
}

// "run --plot" draws, through the renderer the desktop layer registers, the
// picture that 分布图 saves for the same library.
void HistogramWindowTest::plotFromTheCommandLine() {
  QFETCH(QString, name);
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  // Templates end their lines with CR LF and blocks with LF alone, so the command line has to read
  // both.
  const QByteArray templates = "CH\r\nC2H5NO2\r\nCH3COOH\r\n";
  const QByteArray blocks = "C\nGlyAla\nTrp\nC6H12O6\n";
  for (const auto& [file, bytes] : {std::pair{"t.txt", templates}, std::pair{"b1.txt", blocks}}) {
    // The file object ends with each pass of the loop, which closes the file before the command
    // line reads it.
    QFile f(folder.filePath(QString::fromLatin1(file)));
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
  }
  const std::string t = folder.filePath(QStringLiteral("t.txt")).toStdString();
  const std::string b1 = folder.filePath(QStringLiteral("b1.txt")).toStdString();
  const std::string plot = folder.filePath(name).toStdString();
  const std::string table = folder.filePath(QStringLiteral("t.csv")).toStdString();
  std::ostringstream out, err;
  const int status =
      combicalc::RunCli({"run", "--template", t, "--block1", b1, "--mass", "--plot", plot, "--output", table}, out, err,
                        {.plot = &combicalc::RenderHistogramFile});
  QCOMPARE(status, 0);

  combicalc::CCalcModel model;
  // Splitting at LF leaves "CH\r" and an empty last piece; trimming removes the CR, and the empty
  // piece is skipped.
  for (const QByteArray& e : templates.split('\n')) {
    if (!e.trimmed().isEmpty()) model.List(combicalc::ListKind::Template).Append(e.trimmed().toStdString());
  }
  for (const QByteArray& e : blocks.split('\n')) {
    if (!e.isEmpty()) model.List(combicalc::ListKind::Block1).Append(e.toStdString());
  }
  // Order and quantity repeat by hand what the command gets from its two lists and --mass; if they
  // differed, so would the pictures.
  model.combinationOrder = combicalc::TextGbk(combicalc::modeltext::kOrderTB1);
  model.resultQuantity = combicalc::ResultQuantity::Mass;
  combicalc::CHeadlessServices services;
  const auto result = combicalc::RunCombination(model, services);
  QVERIFY(result);
  const CHistogram h = combicalc::MakeHistogram(*result);
  // The library must give both weighed and unweighable products, so that the picture is drawn from
  // a histogram with both.
  QVERIFY(h.notWeighed > 0 && h.weighed > 0);
  combicalc::CFileFault fault;
  // The prefix keeps the ending, and with it the picture format, while leaving the command line's
  // file untouched.
  const QString expected = folder.filePath(QStringLiteral("expected-") + name);
  QVERIFY(combicalc::SaveHistogramPicture(h, expected, fault, combicalc::PipeWait::Wait));
  // Compared byte by byte, so nothing that varies between two saves, such as a time, may go into
  // the picture file.
  QCOMPARE(ReadFile(folder.filePath(name)), ReadFile(expected));
  // The same command also wrote its table, as CSV with the byte order mark.
  QVERIFY(ReadFile(folder.filePath(QStringLiteral("t.csv"))).startsWith("\xEF\xBB\xBF"));
}

// Supplies main with a QApplication. The moc file is included after it because the Q_OBJECT class
// is defined in this source file and not in a header.
QTEST_MAIN(HistogramWindowTest)
#include "histogramwindow_test.moc"
