/*
 * Drives the program's file dialogs with simulated keys and clicks and checks their settings, the
 * files each filter lists, the names they hand back and their Chinese texts. In the data-driven
 * tests a _data method fills the rows and its partner fetches them, mostly turning a row's Kind
 * into a dialog through Make. Tests that look into an open dialog show it without blocking and
 * poll its listing. Choose blocks until the dialog ends, so tests that call it must first queue
 * the user's steps in a CModalAnswerer. Several tests share the fixed contents of Folder, and
 * their expected lists and file counts depend on them.
 */
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "tests/ui/modalanswerer.h"
#include "ui/filedialogs.h"
#include "ui/gbkstring.h"
#include "ui/uitexts.h"

using combicalc::CFileDialogBase;
using combicalc::test::CModalAnswerer;
using combicalc::test::SeenBox;

namespace {

// Names the dialog class a data row is about. The numeric values reach the screenshot names in
// speaksChinese, so reordering the enumerators renames those pictures.
enum class Kind { Read, Save, Save1 };

// Builds a fresh dialog for each call and hands over ownership, so a test that drops the pointer
// also destroys the window, which cleanup() insists on.
std::unique_ptr<CFileDialogBase> Make(Kind kind) {
  switch (kind) {
    case Kind::Read:
      return std::make_unique<combicalc::CFileRead>();
    case Kind::Save:
      return std::make_unique<combicalc::CFileSave>();
    case Kind::Save1:
      return std::make_unique<combicalc::CFileSave1>();
  }
  // Reached only with a value outside the enumerators, since each case returns.
  return nullptr;
}

// Reaches into Qt's own widget dialog by object name. That works only while the dialog is not the
// platform's native one, which settings() checks through DontUseNativeDialog.
QLineEdit* NameEdit(QFileDialog& dialog) { return dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }
QComboBox* TypeBox(QFileDialog& dialog) { return dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo")); }

// The names the dialog lists in its current folder, sorted.
QStringList Listed(QFileDialog& dialog) {
  // Counts rows only under the view's root index, the folder on display. Qt's file system model
  // fills in the background, so a single call may see a partial list; callers therefore repeat it
  // with QTRY_COMPARE.
  auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
  QStringList names;
  const QAbstractItemModel* model = view->model();
  for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
    names << model->index(row, 0, view->rootIndex()).data().toString();
  }
  // QString sorts by character code, capitals before small letters, so "B.HTM" comes before
  // "a.htm" in every expected list.
  names.sort();
  return names;
}

// Chooses an entry of the file-type box with the arrow keys, as a user would.
void ChooseFilter(QFileDialog& dialog, int index) {
  // Each key press moves one entry, so filters on the way are selected too. The index must be an
  // entry of the box, because the loops end only when it is reached.
  QComboBox* box = TypeBox(dialog);
  while (box->currentIndex() < index) QTest::keyClick(box, Qt::Key_Down);
  while (box->currentIndex() > index) QTest::keyClick(box, Qt::Key_Up);
}

// Creates the file or empties an existing one. With the default empty bytes, write returns 0 and
// the size is 0, so an empty file counts as success.
bool Touch(const QString& path, const QByteArray& bytes = {}) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A folder with one file of each kind that the filters tell apart, and a subfolder.
struct Folder {
  // Six files and one subfolder: a full listing has 7 entries, and a count of 6 files afterwards
  // shows that a dialog created none. The first failure clears ok, and the && then skips the
  // remaining steps, so tests check ok before using the folder.
  Folder() {
    for (const char* name : {"a.htm", "B.HTM", "c.html", "d.txt", "e", "f.dat"}) ok = ok && Touch(dir.filePath(name));
    ok = ok && QDir(dir.path()).mkdir(QStringLiteral("sub"));
  }
  QTemporaryDir dir;
  // Must stay declared after dir: members are initialised in order of declaration, and this
  // initialiser reads dir.
  bool ok = dir.isValid();
};

}  // namespace

// Lets Kind travel through the QVariant-like storage of test data columns. The macro specialises a
// Qt template, so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Kind)

class FileDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup();

  void settings_data();
  void settings();
  void filtersList_data();
  void filtersList();
  void everyFilterListsWhatItNames_data();
  void everyFilterListsWhatItNames();
  void everyFileKeepsTypedName();
  void wildcardNameListsInsteadOfChoosing();
  void choose_data();
  void choose();
  void overwrite_data();
  void overwrite();
  void speaksChinese_data();
  void speaksChinese();
};

// Qt Test runs this after each data row, once the test's local dialogs are gone. topLevelWidgets
// also counts hidden windows, so a dialog that was closed but not destroyed fails here too.
void FileDialogsTest::cleanup() { QVERIFY2(QApplication::topLevelWidgets().isEmpty(), "a test left a window open"); }

// The filters column is compared in order, and its first entry doubles as the expected initial
// selection. The two list dialogs start with "*.txt" in the name field, the report dialog with an
// empty one.
void FileDialogsTest::settings_data() {
  QTest::addColumn<Kind>("kind");
  QTest::addColumn<bool>("open");
  QTest::addColumn<QString>("suffix");
  QTest::addColumn<QString>("initialName");
  QTest::addColumn<QStringList>("filters");
  QTest::addColumn<QString>("title");

  const QStringList list = {QStringLiteral("文本文件 (*.txt)"), QStringLiteral("所有的文件 (*.*)")};
  const QStringList report = {QStringLiteral("Web 页(*.htm;*.html)"), QStringLiteral("文本文件 (*.txt)"),
                              QStringLiteral("CSV 表格，逗号分隔 (*.csv)"), QStringLiteral("XLSX 工作簿 (*.xlsx)"),
                              QStringLiteral("所有的文件 (*.*)")};
  QTest::newRow("CFileRead") << Kind::Read << true << "txt"
                             << "*.txt" << list << QStringLiteral("打开");
  QTest::newRow("CFileSave") << Kind::Save << false << "txt"
                             << "*.txt" << list << QStringLiteral("另存为");
  QTest::newRow("CFileSave1") << Kind::Save1 << false << "html"
                              << "" << report << QStringLiteral("另存为");
}

// Reads the state straight after construction; the dialog is never shown.
void FileDialogsTest::settings() {
  QFETCH(Kind, kind);
  QFETCH(bool, open);
  QFETCH(QString, suffix);
  QFETCH(QString, initialName);
  QFETCH(QStringList, filters);
  QFETCH(QString, title);

  const auto dialog = Make(kind);
  QCOMPARE(dialog->acceptMode(), open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  QCOMPARE(dialog->defaultSuffix(), suffix);
  QCOMPARE(NameEdit(*dialog)->text(), initialName);
  QCOMPARE(dialog->nameFilters(), filters);
  QCOMPARE(dialog->selectedNameFilter(), filters.first());
  QCOMPARE(dialog->windowTitle(), title);
  QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
}

// The filter column is a position in the file-type box, so 4 is the last of the report's five
// filters. "sub" is in every row because folders stay visible under any filter, and "B.HTM" under
// the first report filter shows that case is ignored.
void FileDialogsTest::filtersList_data() {
  QTest::addColumn<Kind>("kind");
  QTest::addColumn<int>("filter");
  QTest::addColumn<QStringList>("listed");

  const QStringList all = {"B.HTM", "a.htm", "c.html", "d.txt", "e", "f.dat", "sub"};
  QTest::newRow("report: Web 页 lists *.htm and *.html")
      << Kind::Save1 << 0 << QStringList{"B.HTM", "a.htm", "c.html", "sub"};
  QTest::newRow("report: text files") << Kind::Save1 << 1 << QStringList{"d.txt", "sub"};
  QTest::newRow("report: every file") << Kind::Save1 << 4 << all;
  QTest::newRow("import: text files") << Kind::Read << 0 << QStringList{"d.txt", "sub"};
  QTest::newRow("import: every file") << Kind::Read << 1 << all;
  QTest::newRow("export: every file") << Kind::Save << 1 << all;
}

void FileDialogsTest::filtersList() {
  QFETCH(Kind, kind);
  QFETCH(int, filter);
  QFETCH(QStringList, listed);

  Folder folder;
  QVERIFY(folder.ok);
  const auto dialog = Make(kind);
  dialog->setDirectory(folder.dir.path());
  dialog->show();
  QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
  ChooseFilter(*dialog, filter);
  QCOMPARE(TypeBox(*dialog)->currentIndex(), filter);
  // The box changes at once, but the listing follows later, so only this comparison is retried.
  QTRY_COMPARE(Listed(*dialog), listed);
}

void FileDialogsTest::everyFilterListsWhatItNames_data() {
  QTest::addColumn<QString>("filter");
  std::vector<std::string_view> all;
  for (const auto& table : {std::span<const std::string_view>(combicalc::uitext::kListFilters),
                            std::span<const std::string_view>(combicalc::uitext::kReportFilters),
                            std::span<const std::string_view>(combicalc::uitext::kPeakFilters),
                            std::span<const std::string_view>(combicalc::uitext::kMatchFilters),
                            std::span<const std::string_view>(combicalc::uitext::kPictureFilters)}) {
    // Copies only the views; the characters stay in the constant tables.
    all.insert(all.end(), table.begin(), table.end());
  }
  all.push_back(combicalc::uitext::kCsvFilter);
  all.push_back(combicalc::uitext::kXlsxFilter);
  std::sort(all.begin(), all.end());
  // unique drops only equal neighbours, so the sort has to come first. Filters that several tables
  // share then give one row instead of several with the same name.
  all.erase(std::unique(all.begin(), all.end()), all.end());
  for (std::string_view filter : all) {
    const QString text = combicalc::UiText(filter);
    QTest::newRow(qPrintable(text)) << text;
  }
  // A filter given as its text alone lists the patterns of its parentheses.
  QTest::newRow("text alone, patterns apart by blanks") << QStringLiteral("图片 (*.png *.svg)");
  // Both separators need a row because the test splits patterns at either a semicolon or a blank.
  QTest::newRow("text alone, patterns apart by ';'") << QStringLiteral("表格 (*.csv;*.tsv)");
}

// Every filter of the program lists the files of each pattern its text names
// in parentheses, in either case, and folders; no other file.
void FileDialogsTest::everyFilterListsWhatItNames() {
  QFETCH(QString, filter);

  // Keeps the text before the first '|', the part the dialog is expected to show; a filter without
  // a bar is its own label.
  const QString label = filter.section(QLatin1Char('|'), 0, 0);
  const qsizetype open = label.lastIndexOf(QLatin1Char('('));
  // Takes what lies between the last pair of parentheses. For "表格 (*.csv;*.tsv)" the opening one
  // is at 3 and the closing one at 15, so 15 - 3 - 1 = 11 characters remain, "*.csv;*.tsv", which
  // split into two patterns.
  const QStringList named = label.mid(open + 1, label.lastIndexOf(QLatin1Char(')')) - open - 1)
                                .split(QRegularExpression(QStringLiteral("[; ]")), Qt::SkipEmptyParts);
  QVERIFY(!named.isEmpty());
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  QStringList expected = {QStringLiteral("sub")};
  const bool everything = named.contains(QStringLiteral("*.*"));
  for (const QString& pattern : named) {
    // The catch-all names no extension to build a file from; it is checked through the two extra
    // files below.
    if (pattern == QStringLiteral("*.*")) continue;
    // mid(1) drops the asterisk, so "*.png" gives "x.png" and "Y.PNG". The different first letters
    // keep them two files even where file names ignore case.
    for (const QString& name : {QStringLiteral("x") + pattern.mid(1), QStringLiteral("Y") + pattern.mid(1).toUpper()}) {
      QVERIFY(Touch(dir.filePath(name)));
      expected << name;
    }
  }
  // Present in every row, so a filter that lets too much through is caught. "noextension" is
  // expected under "*.*" although it has no dot.
  for (const char* other : {"other.dat", "noextension"}) {
    QVERIFY(Touch(dir.filePath(other)));
    if (everything) expected << other;
  }
  QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
  expected.sort();

  // Passes the filter whole, with anything after a bar, so the comparison with label below shows
  // that only the label reaches the file-type box.
  CFileDialogBase dialog(true, QStringLiteral("txt"), QString(), {filter}, nullptr);
  dialog.setDirectory(dir.path());
  dialog.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dialog));
  QCOMPARE(dialog.nameFilters(), QStringList{label});
  QTRY_COMPARE(Listed(dialog), expected);
}

// The name field starts empty for this dialog, so the typed keys are the whole name. The default
// suffix "html" must not be added, since "report.txt" already has an extension.
void FileDialogsTest::everyFileKeepsTypedName() {
  Folder folder;
  QVERIFY(folder.ok);
  combicalc::CFileSave1 dialog;
  dialog.setDirectory(folder.dir.path());
  dialog.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dialog));
  QTest::keyClicks(NameEdit(dialog), QStringLiteral("report.txt"));
  // Straight to the last entry, as a click in the list does: each filter passed
  // on the way would give the name its extension.
  QTest::keyClick(TypeBox(dialog), Qt::Key_End);
  QCOMPARE(TypeBox(dialog)->currentIndex(), 4);
  QCOMPARE(NameEdit(dialog)->text(), QStringLiteral("report.txt"));
  QCOMPARE(dialog.selectedFiles(), QStringList{folder.dir.filePath("report.txt")});
}

void FileDialogsTest::wildcardNameListsInsteadOfChoosing() {
  Folder folder;
  QVERIFY(folder.ok);
  combicalc::CFileSave dialog;
  dialog.setDirectory(folder.dir.path());
  dialog.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dialog));
  ChooseFilter(dialog, 1);
  // Waits for all six files and the subfolder. Without this the listing could still be the one of
  // the initial text filter, which equals the one expected after the accept, and the test would
  // prove nothing.
  QTRY_COMPARE(Listed(dialog).size(), 7);

  // The initial "*.txt" is still in the name field.
  combicalc::test::ClickAccept(&dialog);
  QVERIFY(dialog.isVisible());
  QTRY_COMPARE(Listed(dialog), (QStringList{"d.txt", "sub"}));

  // Patterns separated by ';' or by blanks.
  const std::pair<QString, QStringList> typings[] = {
      {QStringLiteral("*.dat;?.htm"), {"B.HTM", "a.htm", "f.dat", "sub"}},
      {QStringLiteral("*.dat ?.html"), {"c.html", "f.dat", "sub"}}};
  // "?" stands for exactly one character: "?.htm" takes "a.htm" and "B.HTM" but not "c.html". Each
  // round replaces the pattern of the one before.
  for (const auto& [typed, listed] : typings) {
    NameEdit(dialog)->clear();
    QTest::keyClicks(NameEdit(dialog), typed);
    combicalc::test::ClickAccept(&dialog);
    QVERIFY(dialog.isVisible());
    QTRY_COMPARE(Listed(dialog), listed);
  }
  // Accepting a pattern must not leave a file behind, so the six originals are still the only
  // ones.
  QCOMPARE(QDir(folder.dir.path()).entryList(QDir::Files).size(), 6);
}

// An extension is added only to a name without one: "notes.lst" stays as typed even under the text
// filter. The chosen filter decides which extension, and "*.*" names none, so the dialog's own
// default "html" applies there.
void FileDialogsTest::choose_data() {
  QTest::addColumn<Kind>("kind");
  QTest::addColumn<int>("filter");     // the entry of the file-type box chosen first
  QTest::addColumn<QString>("typed");  // empty: the user cancels; "<sub>": the subfolder's path, then "then" typed
  QTest::addColumn<QString>("then");
  QTest::addColumn<QString>("chosen");

  QTest::newRow("import an existing file") << Kind::Read << 0 << "d.txt"
                                           << ""
                                           << "d.txt";
  QTest::newRow("import: txt added to a name without extension") << Kind::Read << 0 << "d"
                                                                 << ""
                                                                 << "d.txt";
  QTest::newRow("export: txt added") << Kind::Save << 0 << "notes"
                                     << ""
                                     << "notes.txt";
  QTest::newRow("export: extension kept") << Kind::Save << 0 << "notes.lst"
                                          << ""
                                          << "notes.lst";
  QTest::newRow("export: a folder's path enters it") << Kind::Save << 0 << "<sub>"
                                                     << "notes"
                                                     << "sub/notes.txt";
  QTest::newRow("report: html added") << Kind::Save1 << 0 << "result"
                                      << ""
                                      << "result.html";
  QTest::newRow("report, CSV chosen: csv added") << Kind::Save1 << 2 << "result"
                                                 << ""
                                                 << "result.csv";
  QTest::newRow("report, XLSX chosen: xlsx added") << Kind::Save1 << 3 << "result"
                                                   << ""
                                                   << "result.xlsx";
  QTest::newRow("report, every file: the dialog's html added") << Kind::Save1 << 4 << "result"
                                                               << ""
                                                               << "result.html";
  QTest::newRow("cancel") << Kind::Save << 0 << ""
                          << ""
                          << "";
}

// The step below runs inside the blocking Choose call. It captures locals by reference, which
// holds because Choose returns before they go out of scope.
void FileDialogsTest::choose() {
  QFETCH(Kind, kind);
  QFETCH(int, filter);
  QFETCH(QString, typed);
  QFETCH(QString, then);
  QFETCH(QString, chosen);

  Folder folder;
  QVERIFY(folder.ok);
  const QString path = folder.dir.path();
  CModalAnswerer answerer({[&](CModalAnswerer& self, QWidget* widget) {
    QFileDialog* dialog = combicalc::test::AsFileDialog(self, widget);
    if (dialog == nullptr) return;
    if (typed.isEmpty()) return dialog->reject();
    ChooseFilter(*dialog, filter);
    // Accepting a folder's path opens that folder instead of ending the dialog, which is why the
    // "<sub>" row needs a second name and a second accept.
    combicalc::test::TypeFileName(dialog, path, typed == "<sub>" ? folder.dir.filePath(QStringLiteral("sub")) : typed);
    combicalc::test::ClickAccept(dialog);
    if (then.isEmpty()) return;
    // Rejects after the failure so that Choose returns and the test can report it, instead of
    // waiting in an open dialog.
    if (!dialog->isVisible() || dialog->directory() != QDir(folder.dir.filePath(QStringLiteral("sub")))) {
      self.Fail(QStringLiteral("the folder was not entered"));
      return dialog->reject();
    }
    NameEdit(*dialog)->clear();
    QTest::keyClicks(NameEdit(*dialog), then);
    combicalc::test::ClickAccept(dialog);
  }});
  // The dialog is a temporary and is destroyed at the end of this statement; the result is a value
  // of its own.
  const std::optional<QString> result = Make(kind)->Choose();

  QVERIFY2(answerer.Clean(), qPrintable(answerer.Report()));
  if (chosen.isEmpty()) {
    QVERIFY(!result.has_value());
  } else {
    QVERIFY(result.has_value());
    QCOMPARE(*result, folder.dir.filePath(chosen));
  }
  // Choose only names a file. Even a new name such as "notes.txt" must not exist afterwards, so
  // the top folder still holds six files.
  QCOMPARE(QDir(path).entryList(QDir::Files).size(), 6);
}

// The answer is the text of the button to press, with its shortcut mark, except "Escape", which
// stands for the key. The import row expects no question, since reading replaces nothing.
void FileDialogsTest::overwrite_data() {
  QTest::addColumn<Kind>("kind");
  QTest::addColumn<QString>("answer");  // empty: no question expected
  QTest::addColumn<bool>("chosen");

  QTest::newRow("report: 是 replaces") << Kind::Save1 << QStringLiteral("是(&Y)") << true;
  QTest::newRow("report: 否 returns to the dialog") << Kind::Save1 << QStringLiteral("否(&N)") << false;
  QTest::newRow("report: Escape answers 否") << Kind::Save1 << QStringLiteral("Escape") << false;
  QTest::newRow("export: 是 replaces") << Kind::Save << QStringLiteral("是(&Y)") << true;
  QTest::newRow("import: no question") << Kind::Read << QString() << true;
}

// Queues the windows in the order they appear: the file dialog with the existing "d.txt", then the
// question if one is due, then the file dialog again if the user declined.
void FileDialogsTest::overwrite() {
  QFETCH(Kind, kind);
  QFETCH(QString, answer);
  QFETCH(bool, chosen);

  Folder folder;
  QVERIFY(folder.ok);
  const QString path = folder.dir.path();
  SeenBox seen;
  std::vector<CModalAnswerer::Step> steps = {combicalc::test::ChooseFile(path, QStringLiteral("d.txt"))};
  // This branch records only the text, so title, icon and buttons are compared below only when a
  // button was pressed.
  if (answer == QStringLiteral("Escape")) {
    steps.push_back([&seen](CModalAnswerer&, QWidget* box) {
      seen.text = qobject_cast<QMessageBox*>(box)->text();
      QTest::keyClick(box, Qt::Key_Escape);
    });
  } else if (!answer.isEmpty()) {
    steps.push_back(combicalc::test::AnswerBox(seen, answer));
  }
  // Declining leads back to the file dialog, which must be cancelled for Choose to return, and
  // then without a name.
  if (!chosen) steps.push_back(combicalc::test::CancelFileDialog());
  CModalAnswerer answerer(std::move(steps));
  const auto dialog = Make(kind);
  const std::optional<QString> result = dialog->Choose();

  QVERIFY(answerer.Done());
  QCOMPARE(answerer.Failures(), QStringList());
  QCOMPARE(result.has_value(), chosen);
  if (chosen) QCOMPARE(*result, folder.dir.filePath("d.txt"));
  if (!answer.isEmpty()) QCOMPARE(seen.text, QStringLiteral("d.txt 已存在。\n要替换它吗？"));
  if (!answer.isEmpty() && answer != QStringLiteral("Escape")) {
    QCOMPARE(seen.title, QStringLiteral("另存为"));
    QCOMPARE(seen.text, QStringLiteral("d.txt 已存在。\n要替换它吗？"));
    QCOMPARE(seen.icon, QMessageBox::Warning);
    QCOMPARE(seen.buttons, (QStringList{QStringLiteral("是(&Y)"), QStringLiteral("否(&N)")}));
  }
}

// Qt's parts of the dialog read in Chinese: labels without a literal "(&I)",
// column heads, file types, the text field's menu; and a save keeps its
// save button while a folder's name is typed.
void FileDialogsTest::speaksChinese_data() {
  QTest::addColumn<Kind>("kind");
  QTest::newRow("import") << Kind::Read;
  QTest::newRow("export") << Kind::Save;
  QTest::newRow("report") << Kind::Save1;
}

void FileDialogsTest::speaksChinese() {
  QFETCH(Kind, kind);
  Folder folder;
  QVERIFY(folder.ok);
  const auto dialog = Make(kind);
  dialog->setDirectory(folder.dir.path());
  dialog->show();
  QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));

  // A label with a buddy shows its "(&I)" as the shortcut Alt+I.
  for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"}) {
    auto* label = dialog->findChild<QLabel*>(QLatin1String(name));
    QVERIFY2(label != nullptr && label->buddy() != nullptr, name);
  }
  auto* model = dialog->findChild<QFileSystemModel*>();
  QVERIFY(model != nullptr);
  QStringList heads;
  // The first four columns of Qt's file system model are name, size, type and date.
  for (int column = 0; column < 4; ++column) heads << model->headerData(column, Qt::Horizontal).toString();
  QCOMPARE(heads, (QStringList{QStringLiteral("名称"), QStringLiteral("体积"), QStringLiteral("类型"),
                               QStringLiteral("修改日期")}));
  // A file the filter lists, by its extension.
  const QString listed = folder.dir.filePath(kind == Kind::Save1 ? QStringLiteral("a.htm") : QStringLiteral("d.txt"));
  QTRY_COMPARE(model->type(model->index(folder.dir.filePath(QStringLiteral("sub")))), QStringLiteral("文件夹"));
  // The type is the extension in capitals: "a.htm" reads "HTM 文件". File details also arrive in the
  // background, hence the retry.
  QTRY_COMPARE(model->type(model->index(listed)),
               kind == Kind::Save1 ? QStringLiteral("HTM 文件") : QStringLiteral("TXT 文件"));

  // Qt leaves deleting this menu to the caller. Declared after dialog, it is destroyed first,
  // while the text field still exists.
  std::unique_ptr<QMenu> menu(NameEdit(*dialog)->createStandardContextMenu());
  QStringList actions;
  for (const QAction* action : menu->actions()) {
    // Qt puts the shortcut after a tab in the action's text; cutting there leaves the label with
    // its "&" mark, as compared below.
    if (!action->isSeparator()) actions << action->text().section(QLatin1Char('\t'), 0, 0);  // without the shortcut
  }
  QVERIFY(actions.contains(QStringLiteral("粘贴(&P)")));
  QVERIFY(!actions.contains(QStringLiteral("&Paste")));

  auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
  // The import dialog has an open button instead, so button(Save) would be null there.
  if (kind != Kind::Read) {
    QPushButton* save = buttons->button(QDialogButtonBox::Save);
    QCOMPARE(save->text(), QStringLiteral("保存(&S)"));
    NameEdit(*dialog)->clear();
    QTest::keyClicks(NameEdit(*dialog), QStringLiteral("sub"));
    QCOMPARE(save->text(), QStringLiteral("保存(&S)"));
    // The whole path of a folder is what turned it into "打开".
    NameEdit(*dialog)->clear();
    QTest::keyClicks(NameEdit(*dialog), QDir::tempPath());
    QCOMPARE(save->text(), QStringLiteral("保存(&S)"));
  }
  QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));

  // Only when the variable names a folder is a picture saved, one per kind: the import dialog
  // gives file-dialog-0.png, the report dialog file-dialog-2.png.
  if (const QByteArray shots = qgetenv("COMBICALC_SCREENSHOTS"); !shots.isEmpty()) {
    dialog->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/file-dialog-%1.png").arg(int(kind)));
  }
  dialog->reject();
}

// Supplies main with a QApplication, which the widgets need. The moc include after it is required
// because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(FileDialogsTest)
#include "filedialogs_test.moc"
