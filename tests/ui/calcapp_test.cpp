/*
 * Drives the calculator's application object, its dialog and the keeper that saves the dialog's
 * state, checking the state file from its JSON text up to whole processes sharing one folder. main
 * either runs the tests inside a real CCalcApp or, when COMBICALC_TEST_CHILD is set, turns the
 * same binary into a child that tests start and talk to over stdin and stdout. Tests within the
 * process build a dialog, give it to a CStateKeeper, call Restore and then show it, in that order.
 * Since a modal box or Run blocks its caller, whatever answers it (a CModalAnswerer or a polling
 * timer) has to be in place beforehand. Two keepers alive on one path do not share the file, so a
 * test that reopens a state must first destroy the earlier keeper.
 */
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSocketNotifier>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "io/file.h"
#include "io/gbk.h"
#include "model/dialogservices.h"
#include "model/texts.h"
#include "tests/ui/modalanswerer.h"
#include "ui/calcapp.h"
#include "ui/calcdlg.h"
#include "ui/gbkstring.h"
#include "ui/statefile.h"
#include "ui/uitexts.h"

// Lets QTest keep a CDialogState in a data column (addColumn and QFETCH in stateValuesSetAside).
// The macro specializes a Qt template, so it stands at global scope, outside the namespace, and
// ahead of the first use.
Q_DECLARE_METATYPE(combicalc::CDialogState)

namespace combicalc {

// Runs inside the application object of the program itself (see main below).
class CalcAppTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test finds these slots by reflection and calls them in this order. A slot ending in _data
  // is no test: it runs before the slot of the same name without the ending, which is then called
  // once for each row it added.
  void application();
  void runEndsWithTheDialog_data();
  void runEndsWithTheDialog();
  void stateFileRoundTrip();
  void stateFileRefusals_data();
  void stateFileRefusals();
  void stateValuesSetAside_data();
  void stateValuesSetAside();
  void stateFilePath_data();
  void stateFilePath();
  void stateWrittenAfterEditsAndAtClose();
  void damagedStateStartsEmptyWithANote_data();
  void damagedStateStartsEmptyWithANote();
  void setAsideValuesToldAndTheRestShown();
  void danglingLinkLeftAndWrittenThrough();
  void staleTemporaryFilesRemoved_data();
  void staleTemporaryFilesRemoved();
  void failedSaveToldOnceAndRetried();
  void saveIntoAPipeDoesNotWait();
  void twoWindowsLoseNoEntry();
  void listsSurviveSigkill();
  void outOfMemoryInACommandIsToldAndTheProgramGoesOn();
  void noDisplayIsToldNotAborted_data();
  void noDisplayIsToldNotAborted();
};

// Checks what constructing CCalcApp in main has set up, so it needs no dialog. QFontInfo reports
// the font really in use, not the one asked for, so a silent fallback to another family fails
// here.
void CalcAppTest::application() {
  QCOMPARE(QApplication::applicationName(), QStringLiteral("combicalc"));
  QVERIFY(!QApplication::windowIcon().isNull());
  QCOMPARE(QApplication::font().pointSize(), 9);
  // The CJK font is installed on every machine the program supports.
  QCOMPARE(QFontInfo(QApplication::font()).family(), QStringLiteral("WenQuanYi Zen Hei"));
}

// Stored in the data table as an int, which QTest handles without a metatype declaration, and cast
// back in the test.
enum class Ending { CloseButton, Escape, CloseBox };

void CalcAppTest::runEndsWithTheDialog_data() {
  QTest::addColumn<int>("ending");
  QTest::newRow("close button") << int(Ending::CloseButton);
  QTest::newRow("escape") << int(Ending::Escape);
  QTest::newRow("close box") << int(Ending::CloseBox);
}

// Run does not return until the dialog has ended, so the closing step is carried out by a timer
// that ticks inside Run's event loop.
void CalcAppTest::runEndsWithTheDialog() {
  QFETCH(int, ending);
  QPointer<CCalcDlg> seen;
  bool active = false;
  QTimer poll;
  connect(&poll, &QTimer::timeout, this, [&] {
    auto* dialog = qobject_cast<CCalcDlg*>(QApplication::activeModalWidget());
    // The wait below runs the event loop, so the timer can tick again while this handler is still
    // active. Setting seen before the wait makes those nested ticks return here, and the dialog is
    // closed once.
    if (dialog == nullptr || seen == dialog) return;
    seen = dialog;
    // Kept in a variable and checked after Run. A failing QVERIFY here would leave just the
    // lambda, with the dialog still open and already marked as seen, and Run would never end.
    active = QTest::qWaitForWindowActive(dialog);
    switch (static_cast<Ending>(ending)) {
      case Ending::CloseButton:
        QTest::mouseClick(qobject_cast<QPushButton*>(dialog->Control(ControlId::Close)), Qt::LeftButton);
        break;
      case Ending::Escape:
        // The key goes to the entry field, not to the dialog, so the row also covers its way up
        // from a child control that might have kept it.
        QTest::keyClick(dialog->Control(ControlId::TemplateExpression), Qt::Key_Escape);
        break;
      case Ending::CloseBox:
        dialog->close();
        break;
    }
  });
  poll.start(5);
  // The cast holds because main creates a CCalcApp as the application object before it runs the
  // tests.
  QCOMPARE(static_cast<CCalcApp*>(qApp)->Run(), 0);
  QVERIFY(active);
  // The dialog was a local object of Run and is gone with it.
  QVERIFY(seen.isNull());
}

namespace {

// The path the program uses when XDG_STATE_HOME is the given folder (compare the "set" row of
// stateFilePath), so a test can read what a child started with that folder has saved.
QString StatePath(const QTemporaryDir& dir) { return dir.path() + QStringLiteral("/combicalc/state.json"); }

// A file that cannot be opened reads as empty, which StateFromJson refuses. The polling checks
// rely on this: they can call it before the first save has made the file.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the folders above the file and replaces what the file held. A folder that cannot be made
// shows as a failing open, and a short write also gives false.
bool WriteAll(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A state with something different from the empty dialog in every field.
CDialogState SampleState() {
  // The refusal and set-aside tables edit the JSON text of this state, so a changed value here
  // must be changed in their search strings too. The explicit length 5 in the last entry covers
  // the three letters of H2O and the two bytes 80 and ff.
  CDialogState state;
  state.lists[0].entries = {"H2O", TextGbk("甘氨酸"), "CH3COOH"};
  state.lists[0].start = "P1";
  state.lists[0].direction = NumberingDirection::Increase;
  state.lists[1].entries = {"NH3"};
  state.lists[1].start = "1";
  state.lists[1].direction = NumberingDirection::Decrease;
  state.lists[2].entries = {"GlyAla", std::string("H2O\x80\xff", 5)};  // the last is no GBK text
  state.order = TextGbk(modeltext::kOrderB1TB2);
  state.symbols = SymbolDisplay::Symbol;
  state.quantity = ResultQuantity::Mass;
  state.decimals = 2;
  return state;
}

// The test program run again as a child process in one of its child modes
// (see main), with its own state folder.
QProcess* StartChild(const QString& mode, const QString& stateHome, const QStringList& arguments = {},
                     QProcessEnvironment env = QProcessEnvironment::systemEnvironment()) {
  // The process gets no parent, so the caller owns it and has to delete it. env is a copy: a
  // caller may hand in a reduced environment, and the two variables set here replace inherited
  // ones.
  auto* child = new QProcess;
  env.insert(QStringLiteral("COMBICALC_TEST_CHILD"), mode);
  env.insert(QStringLiteral("XDG_STATE_HOME"), stateHome);
  child->setProcessEnvironment(env);
  // Returns without waiting for the child to start. The mode travels in the environment, which
  // leaves the arguments free for the program's own, such as --fresh.
  child->start(QCoreApplication::applicationFilePath(), arguments);
  return child;
}

}  // namespace

// Comparing the two states proves that nothing is lost, but would also pass for an unreadable
// encoding, so the text itself is checked as well.
void CalcAppTest::stateFileRoundTrip() {
  const CDialogState state = SampleState();
  const QByteArray json = StateToJson(state);
  CDialogState back;
  QString reason;
  QVERIFY2(StateFromJson(json, back, reason), qPrintable(reason));
  QVERIFY(back == state);
  // Readable: the texts are UTF-8, bytes that are no GBK are spelt out.
  QVERIFY(json.contains("\"甘氨酸\""));
  // An entry with bytes outside GBK is written in hex as a whole, not just its bad bytes: 48 32 4f
  // is H2O, then come 80 and ff.
  QVERIFY(json.contains("\"gbk-hex\": \"48324f80ff\""));
  QVERIFY(json.contains("\"direction\": \"decrease\""));
}

// These rows break the structure of the file or the JSON type of a value, and then the whole file
// is refused. A value of the right type that is merely not acceptable belongs in
// stateValuesSetAside_data: decimals "2" as text is refused here, while the number 12 is set aside
// there.
void CalcAppTest::stateFileRefusals_data() {
  QTest::addColumn<QByteArray>("json");
  const QByteArray good = StateToJson(SampleState());
  // Each changed file differs from a good one by one replacement. A search text that no longer
  // occurs leaves the file unchanged, which the test reports instead of passing on a good file.
  const auto with = [&](const char* from, const char* to) {
    QByteArray changed = good;
    changed.replace(from, to);
    return changed;
  };
  QTest::newRow("not JSON") << QByteArray("H2O\nNH3\n");
  QTest::newRow("cut short") << good.left(good.size() / 2);
  QTest::newRow("empty") << QByteArray();
  QTest::newRow("another format") << with("combicalc-state", "something-else");
  QTest::newRow("later version") << with("\"version\": 1", "\"version\": 2");
  QTest::newRow("version as text") << with("\"version\": 1", "\"version\": \"1\"");
  QTest::newRow("an array") << QByteArray("[1, 2]");
  QTest::newRow("a list missing") << with("\"block2\"", "\"block3\"");
  // The old object moves to a key "x", so the braces still balance. The text stays valid JSON and
  // has to be refused for the type of block1, not as a syntax error.
  QTest::newRow("a list no object") << with("\"block1\": {", "\"block1\": 1, \"x\": {");
  // The search text includes the writer's line breaks and indentation, so a change in the layout
  // of the JSON has to be followed here.
  QTest::newRow("entries no array") << with("[\n                \"NH3\"\n            ]", "\"NH3\"");
  QTest::newRow("entry a number") << with("\"NH3\"", "3");
  // Nine hex digits, so the last byte is half there.
  QTest::newRow("bad hex") << with("48324f80ff", "48324f80f");
  QTest::newRow("hex no text") << with("\"gbk-hex\": \"48324f80ff\"", "\"gbk-hex\": 5");
  QTest::newRow("start a number") << with("\"start\": \"P1\"", "\"start\": 1");
  QTest::newRow("direction a number") << with("\"direction\": \"increase\"", "\"direction\": 0");
  QTest::newRow("order a number") << with("\"order\": \"构件一 + 模板分子 + 构件二 —> 组合分子\"", "\"order\": 1");
  QTest::newRow("symbols as text") << with("\"symbols\": true", "\"symbols\": \"true\"");
  QTest::newRow("quantity a number") << with("\"quantity\": \"mass\"", "\"quantity\": 1");
  QTest::newRow("decimals as text") << with("\"decimals\": 2", "\"decimals\": \"2\"");
}

void CalcAppTest::stateFileRefusals() {
  QFETCH(QByteArray, json);
  QVERIFY2(json != StateToJson(SampleState()), "the row changes nothing");
  // The outputs start with recognisable contents, not empty ones, so that a reader which fills
  // them in part before it refuses the file is caught: on failure, state and setAside must be as
  // they were.
  CDialogState state = SampleState();
  const CDialogState before = state;
  QString reason;
  QStringList setAside{QStringLiteral("untouched")};
  QVERIFY(!StateFromJson(json, state, reason, &setAside));
  QVERIFY(!reason.isEmpty());
  QVERIFY(state == before);
  QCOMPARE(setAside, QStringList{QStringLiteral("untouched")});
}

// A value the dialog would not take is left out and named; the rest is read.
void CalcAppTest::stateValuesSetAside_data() {
  // Each row holds the changed file, the exact messages expected for it, and the state that should
  // result. An empty message list means that the changed value is accepted without a word.
  QTest::addColumn<QByteArray>("json");
  QTest::addColumn<QStringList>("named");
  QTest::addColumn<CDialogState>("expected");
  const QByteArray good = StateToJson(SampleState());
  const auto with = [&](const char* from, const QString& to) {
    QByteArray changed = good;
    changed.replace(from, to.toUtf8());
    return changed;
  };
  // Builds the expected message from the same texts as the program. Starts, entries and directions
  // belong to a list, whose tab name goes into the place; order, quantity and decimals pass an
  // empty list and use the place text as it is. The arg call with three values fills them in one
  // pass, so a percent sign in a value is not taken for a placeholder.
  const auto named = [](std::string_view where, const QString& list, const QString& value, const QString& why) {
    const QString place = list.isEmpty() ? UiText(where) : UiText(where).arg(list);
    return QStringList{UiText(uitext::kAsideValue).arg(place, value, why)};
  };
  const QString notGbk = UiText(uitext::kAsideNotGbk);
  // The limit of 7 counts GBK bytes, not characters, as the rows of 8 and 7 bytes below show.
  const QString tooLong = UiText(uitext::kAsideTooLong).arg(7);
  const QString notOffered = UiText(uitext::kAsideNotOffered);
  const QString notDecimals = UiText(uitext::kAsideNotDecimals);
  const QString templ = UiText(modeltext::kTabTemplate);
  const QString block1 = UiText(modeltext::kTabBlock1);
  // The expected state is the sample with one change, so a row also proves that the other fields
  // are still read.
  const auto state = [](const std::function<void(CDialogState&)>& change) {
    CDialogState changed = SampleState();
    change(changed);
    return changed;
  };
  const QString longStart(1000, QLatin1Char('A'));

  // A message quotes at most a short piece of the value: of the 1,000 letters it shows 30 and an
  // ellipsis.
  QTest::newRow("start of 1,000 characters")
      << with("\"start\": \"P1\"", QStringLiteral("\"start\": \"%1\"").arg(longStart))
      << named(uitext::kAsideStart, templ, QString(30, QLatin1Char('A')) + QChar(0x2026), tooLong)
      << state([](CDialogState& s) { s.lists[0].start.clear(); });
  // Four Chinese characters of two bytes each make 8 bytes, one over the limit, although they are
  // just four characters.
  QTest::newRow("start of 8 bytes") << with("\"start\": \"P1\"", QStringLiteral("\"start\": \"甲乙丙丁\""))
                                    << named(uitext::kAsideStart, templ, QStringLiteral("甲乙丙丁"), tooLong)
                                    << state([](CDialogState& s) { s.lists[0].start.clear(); });
  // Three Chinese characters and a digit make 2 + 2 + 2 + 1 = 7 bytes, which is still accepted.
  QTest::newRow("start of 7 bytes") << with("\"start\": \"P1\"", QStringLiteral("\"start\": \"甲乙丙1\""))
                                    << QStringList()
                                    << state([](CDialogState& s) { s.lists[0].start = TextGbk("甲乙丙1"); });
  QTest::newRow("start GBK lacks") << with("\"start\": \"1\"", QStringLiteral("\"start\": \"A😀\""))
                                   << named(uitext::kAsideStart, block1, QStringLiteral("A😀"), notGbk)
                                   << state([](CDialogState& s) { s.lists[1].start.clear(); });
  // Bytes that are no GBK text are treated differently by field: an entry keeps them, as the
  // sample's last entry shows, but a start value is set aside. The message shows 41 as A and ff as
  // the replacement character.
  QTest::newRow("start of bytes no GBK") << with("\"start\": \"1\"",
                                                 QStringLiteral("\"start\": {\"gbk-hex\": \"41ff\"}"))
                                         << named(uitext::kAsideStart, block1, QStringLiteral("A\uFFFD"), notGbk)
                                         << state([](CDialogState& s) { s.lists[1].start.clear(); });
  // The bad entry is put in front of NH3, so the expected state is the plain sample: the bad one
  // is dropped and its neighbour stays.
  QTest::newRow("entry GBK lacks") << with("\"NH3\"", QStringLiteral("\"H2O😀\", \"NH3\""))
                                   << named(uitext::kAsideEntry, block1, QStringLiteral("H2O😀"), notGbk)
                                   << SampleState();
  QTest::newRow("hex in capitals") << with("48324f80ff", QStringLiteral("48324F80FF")) << QStringList()
                                   << SampleState();
  // The emoji takes two UTF-16 units, here the 30th and 31st. A cut after exactly 30 units would
  // split the pair, so the quoted piece has to end before it, with 29 letters and the ellipsis.
  QTest::newRow("long entry GBK lacks")
      << with("\"NH3\"", QStringLiteral("\"%1😀tail\", \"NH3\"").arg(QString(29, QLatin1Char('C'))))
      << named(uitext::kAsideEntry, block1, QString(29, QLatin1Char('C')) + QChar(0x2026), notGbk) << SampleState();
  // The doubled backslash reaches the file as the JSON escape for a tab. The entry is then blank,
  // tab, blank, and the message shows the tab as a question mark.
  QTest::newRow("entry of blanks") << with("\"NH3\"", QStringLiteral("\" \\t \", \"NH3\""))
                                   << named(uitext::kAsideEntry, block1, QStringLiteral(" ? "),
                                            UiText(uitext::kAsideEmpty))
                                   << SampleState();
  // Blanks around an entry are trimmed silently and count as no damage, so no message is expected.
  QTest::newRow("entry with blanks around")
      << with("\"NH3\"", QStringLiteral("\"  NH3 \"")) << QStringList() << SampleState();
  QTest::newRow("unknown direction") << with("\"increase\"", QStringLiteral("\"sideways\""))
                                     << named(uitext::kAsideDirection, templ, QStringLiteral("sideways"), notOffered)
                                     << state([](CDialogState& s) {
                                          s.lists[0].direction = NumberingDirection::Unchanged;
                                        });
  // The replacement yields an order that names the second building block twice. It is well-formed
  // text but none of the choices, so the order comes back empty.
  QTest::newRow("unknown order") << with("构件一 + 模板分子", QStringLiteral("构件二 + 模板分子"))
                                 << named(uitext::kAsideOrder, {},
                                          QStringLiteral("构件二 + 模板分子 + 构件二 —> 组合分子"), notOffered)
                                 << state([](CDialogState& s) { s.order.clear(); });
  QTest::newRow("unknown quantity") << with("\"mass\"", QStringLiteral("\"volume\""))
                                    << named(uitext::kAsideQuantity, {}, QStringLiteral("volume"), notOffered)
                                    << state([](CDialogState& s) { s.quantity = ResultQuantity::Weight; });
  // Set aside are numbers outside 0 to 9 and fractions; -1 and 10 lie just beyond the two limits
  // that the next loop accepts. The field then falls back to 4, and the message quotes the number
  // as the file has it.
  for (const char* decimals : {"12", "-1", "2.5", "10"}) {
    QTest::addRow("decimals %s", decimals)
        << with("\"decimals\": 2", QStringLiteral("\"decimals\": %1").arg(QLatin1String(decimals)))
        << named(uitext::kAsideDecimals, {}, QLatin1String(decimals), notDecimals)
        << state([](CDialogState& s) { s.decimals = 4; });
  }
  for (int decimals : {0, 9}) {
    QTest::addRow("decimals %d", decimals)
        << with("\"decimals\": 2", QStringLiteral("\"decimals\": %1").arg(decimals)) << QStringList()
        << state([decimals](CDialogState& s) { s.decimals = decimals; });
  }
}

// Unlike a refusal, a value set aside still lets StateFromJson return true. The caller learns of
// it through setAside alone, whose order and wording are compared exactly.
void CalcAppTest::stateValuesSetAside() {
  QFETCH(QByteArray, json);
  QFETCH(QStringList, named);
  QFETCH(CDialogState, expected);
  CDialogState state;
  QString reason;
  QStringList setAside;
  QVERIFY2(StateFromJson(json, state, reason, &setAside), qPrintable(reason));
  QCOMPARE(setAside, named);
  QVERIFY(state == expected);
}

// An empty or relative XDG_STATE_HOME counts as not set, and the path under the home folder is
// used.
void CalcAppTest::stateFilePath_data() {
  QTest::addColumn<QByteArray>("xdg");
  QTest::addColumn<QString>("path");
  const QString home = QDir::homePath() + QStringLiteral("/.local/state/combicalc/state.json");
  QTest::newRow("set") << QByteArray("/var/lib/someone") << QStringLiteral("/var/lib/someone/combicalc/state.json");
  QTest::newRow("empty") << QByteArray("") << home;
  QTest::newRow("relative") << QByteArray("state") << home;
}

void CalcAppTest::stateFilePath() {
  QFETCH(QByteArray, xdg);
  QFETCH(QString, path);
  const QByteArray kept = qgetenv("XDG_STATE_HOME");
  qputenv("XDG_STATE_HOME", xdg);
  const QString got = StateFilePath();
  // Put back before the comparison, because a failing QCOMPARE returns from the function at once
  // and would leave the changed folder to the tests that follow.
  qputenv("XDG_STATE_HOME", kept);
  QCOMPARE(got, path);
}

void CalcAppTest::stateWrittenAfterEditsAndAtClose() {
  QTemporaryDir home;
  const QString path = StatePath(home);
  CDialogState written;
  QString reason;
  {
    // The inner block ends this dialog and its keeper before the file is opened again below. With
    // the first keeper still alive, the second would take another file name and find no lists
    // there.
    CCalcDlg dialog;
    CStateKeeper keeper(dialog, path);
    QCOMPARE(keeper.Path(), path);
    keeper.Restore();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto* field = qobject_cast<QLineEdit*>(dialog.Control(ControlId::TemplateExpression));
    QTest::keyClicks(field, QStringLiteral("C2H5OH"));
    QTest::mouseClick(qobject_cast<QPushButton*>(dialog.Control(ControlId::TemplateAdd)), Qt::LeftButton);
    QTest::keyClicks(dialog.Control(ControlId::TemplateStart), QStringLiteral("7"));
    // QTest clicks the middle of a widget by default, which in a wide radio button may lie beyond
    // the part that reacts. A point near the corner hits the button itself.
    QTest::mouseClick(dialog.Control(ControlId::MassRadio), Qt::LeftButton, {}, QPoint(4, 4));
    // Nothing is written while the edits go on.
    QVERIFY(!QFile::exists(path));
    // Polls until the delayed save has happened; until then the file is missing and StateFromJson
    // refuses the empty text.
    QTRY_VERIFY_WITH_TIMEOUT(StateFromJson(ReadAll(path), written, reason), 3000);
    QCOMPARE(written.lists[0].entries, std::vector<std::string>{"C2H5OH"});
    QCOMPARE(written.lists[0].start, std::string("7"));
    QVERIFY(written.quantity == ResultQuantity::Mass);
    QVERIFY(written == dialog.State());

    // A change still waiting is written when the dialog closes.
    field->clear();
    QTest::keyClicks(field, QStringLiteral("NH3"));
    QTest::mouseClick(qobject_cast<QPushButton*>(dialog.Control(ControlId::TemplateAdd)), Qt::LeftButton);
    // The file is read right after this call with no wait in between, so the pending save has to
    // be finished before reject returns.
    dialog.reject();
    QVERIFY(StateFromJson(ReadAll(path), written, reason));
    QCOMPARE(written.lists[0].entries, (std::vector<std::string>{"C2H5OH", "NH3"}));
    QCOMPARE(keeper.FailedSaves(), 0);
  }

  // A new dialog comes back with the lists and fields.
  CCalcDlg again;
  CStateKeeper keeperAgain(again, path);
  keeperAgain.Restore();
  QVERIFY(again.State() == written);
  QCOMPARE(qobject_cast<QListWidget*>(again.Control(ControlId::TemplateList))->count(), 2);
  QCOMPARE(qobject_cast<QLineEdit*>(again.Control(ControlId::TemplateStart))->text(), QStringLiteral("7"));
  QCOMPARE(qobject_cast<QLineEdit*>(again.Control(ControlId::CombinationCount))->text(), QStringLiteral("0"));
  QVERIFY(qobject_cast<QRadioButton*>(again.Control(ControlId::MassRadio))->isChecked());
}

// What stands where the state file should be; each is set aside whole.
enum class StateThing { File, Folder, Pipe, DeviceLink };

void CalcAppTest::damagedStateStartsEmptyWithANote_data() {
  QTest::addColumn<QByteArray>("content");
  QTest::addColumn<int>("thing");
  QTest::addColumn<int>("earlier");  // files set aside before: .damaged, .damaged.2, ...
  QTest::addColumn<QString>("reason");
  const int file = int(StateThing::File);
  const QString notJson = UiText(uitext::kStateNotJson);
  // The length is given because the text begins with a zero byte, where a plain C string would
  // end: 2 bytes, a blank and 7 letters make 10.
  QTest::newRow("not JSON") << QByteArray("\x00\xff garbage", 10) << file << 0 << notJson;
  QTest::newRow("cut short") << StateToJson(SampleState()).left(100) << file << 0 << notJson;
  QTest::newRow("another program's") << QByteArray(R"({"format": "other"})") << file << 0
                                     << UiText(uitext::kStateNotOurs);
  QTest::newRow("a later version") << StateToJson(SampleState()).replace("\"version\": 1", "\"version\": 7") << file
                                   << 0 << UiText(uitext::kStateOtherVersion).arg(7);
  // One file set aside before takes the name .damaged, so this one has to become .damaged.2.
  QTest::newRow("damaged the second time") << QByteArray("not this") << file << 1 << notJson;
  QTest::newRow("damaged the third time") << QByteArray("nor this") << file << 2 << notJson;
  QTest::newRow("a folder in its place") << QByteArray() << int(StateThing::Folder) << 0
                                         << GbkToQString(FileErrorReasonGbk(EISDIR));
  QTest::newRow("a named pipe") << QByteArray() << int(StateThing::Pipe) << 0
                                << GbkToQString(FileErrorReasonGbk(kNotRegularFile));
  QTest::newRow("a link to a device") << QByteArray() << int(StateThing::DeviceLink) << 0
                                      << GbkToQString(FileErrorReasonGbk(kNotRegularFile));
}

// A command that runs out of memory (a copy of a million rows, a window on
// them) is dropped with the error box; the next command works. The command is
// an event of its own: thrown from a button's click it would also pass through
// Qt's own click handling, which is not written for exceptions.
void CalcAppTest::outOfMemoryInACommandIsToldAndTheProgramGoesOn() {
  // Throws on demand out of its event handler, and counts its runs so that the test can tell a
  // delivered event from a swallowed one.
  class CCommand : public QObject {
   public:
    bool fail = true;
    int runs = 0;

   protected:
    bool event(QEvent* event) override {
      if (event->type() != QEvent::User) return QObject::event(event);
      ++runs;
      if (fail) throw std::bad_alloc();
      return true;
    }
  };
  CCalcDlg dialog;
  dialog.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dialog));
  CCommand command;
  test::SeenBox seen;
  // Has to exist before the event is sent: the error box is modal, and sendEvent does not return
  // until it is answered.
  test::CModalAnswerer answerer({test::AnswerBox(seen, UiText(uitext::kBoxOk))});
  QEvent run(QEvent::User);
  // The exception must not reach this caller. It sees false, as for an event nobody handled, and
  // the same event object can be sent again below because sendEvent does not take ownership of it.
  QVERIFY(!QCoreApplication::sendEvent(&command, &run));
  QVERIFY(answerer.Done());
  QVERIFY2(answerer.Failures().isEmpty(), qPrintable(answerer.Failures().join(';')));
  QCOMPARE(seen.title, UiText(modeltext::kCaptionError));
  QCOMPARE(seen.icon, QMessageBox::Critical);
  QCOMPARE(seen.text, UiText(uitext::kOutOfMemoryCommand));
  command.fail = false;
  QVERIFY(QCoreApplication::sendEvent(&command, &run));
  QCOMPARE(command.runs, 2);
  QVERIFY(dialog.isVisible());
}

void CalcAppTest::damagedStateStartsEmptyWithANote() {
  QFETCH(QByteArray, content);
  QFETCH(int, thing);
  QFETCH(int, earlier);
  QFETCH(QString, reason);
  QTemporaryDir home;
  const QString path = StatePath(home);
  QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
  const QByteArray name = QFile::encodeName(path);
  switch (static_cast<StateThing>(thing)) {
    case StateThing::File:
      QVERIFY(WriteAll(path, content));
      break;
    case StateThing::Folder:
      QVERIFY(QDir().mkpath(path));
      break;
    case StateThing::Pipe:
      QVERIFY(::mkfifo(name.constData(), 0600) == 0);
      break;
    case StateThing::DeviceLink:
      QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));
      break;
  }
  // Files set aside at earlier starts stay as they were.
  QStringList asideNames{path + QStringLiteral(".damaged")};
  // With earlier at 2 the names are .damaged, .damaged.2 and .damaged.3. The first two are created
  // now, and the last is the free name the keeper has to choose.
  for (int n = 2; n <= earlier + 1; ++n) asideNames << path + QStringLiteral(".damaged.%1").arg(n);
  for (int i = 0; i < earlier; ++i) QVERIFY(WriteAll(asideNames[i], "earlier " + QByteArray::number(i)));
  const QString aside = asideNames.last();

  test::SeenBox seen;
  // Set up before the dialog and keeper, so that it is ready when the note appears. The note comes
  // up after the dialog is shown, which is why Done is polled for.
  test::CModalAnswerer answerer({test::AnswerBox(seen, UiText(uitext::kBoxOk))});
  CCalcDlg dialog;
  CStateKeeper keeper(dialog, path);
  keeper.Restore();
  dialog.show();
  QTRY_VERIFY(answerer.Done());
  QVERIFY2(answerer.Failures().isEmpty(), qPrintable(answerer.Failures().join(';')));
  QCOMPARE(seen.title, UiText(modeltext::kCaptionNote));
  QCOMPARE(seen.icon, QMessageBox::Information);
  QCOMPARE(seen.text, UiText(uitext::kStateDamaged).arg(aside, reason));
  QVERIFY(dialog.State() == CDialogState());
  // exists() follows a link and is false for one whose target is missing, so the link itself is
  // asked for as well. Both ways are needed to prove that nothing is left at the path and that
  // something stands at the new name.
  QVERIFY(!QFileInfo::exists(path) && !QFileInfo(path).isSymLink());
  QVERIFY(QFileInfo::exists(aside) || QFileInfo(aside).isSymLink());
  if (thing == int(StateThing::File)) QCOMPARE(ReadAll(aside), content);
  if (thing == int(StateThing::DeviceLink)) QCOMPARE(QFileInfo(aside).symLinkTarget(), QStringLiteral("/dev/null"));
  for (int i = 0; i < earlier; ++i) QCOMPARE(ReadAll(asideNames[i]), "earlier " + QByteArray::number(i));
}

// Values the dialog would not take are named in one note and left out, the
// rest is shown, the whole file is kept aside, and the file without those
// values replaces it, so that the next start says nothing.
void CalcAppTest::setAsideValuesToldAndTheRestShown() {
  // Four values are spoiled in one file: a start, an entry, the decimals and the quantity. The
  // entry is added in front of a good one, so the expected state needs no change for it.
  QTemporaryDir home;
  const QString path = StatePath(home);
  QByteArray json = StateToJson(SampleState());
  json.replace("\"start\": \"P1\"", "\"start\": \"" + QByteArray(1000, 'A') + '"');
  json.replace("\"NH3\"", "\"H2O😀\", \"NH3\"");
  json.replace("\"decimals\": 2", "\"decimals\": 12");
  json.replace("\"mass\"", "\"volume\"");
  QVERIFY(WriteAll(path, json));
  CDialogState expected = SampleState();
  expected.lists[0].start.clear();
  expected.decimals = 4;
  expected.quantity = ResultQuantity::Weight;
  QStringList named;
  QString reason;
  CDialogState read;
  // Read directly first, to get the messages in the order StateFromJson gives them; the text of
  // the box is then compared with these.
  QVERIFY(StateFromJson(json, read, reason, &named));
  QCOMPARE(named.size(), 4);
  {
    test::SeenBox seen;
    test::CModalAnswerer answerer({test::AnswerBox(seen, UiText(uitext::kBoxOk))});
    CCalcDlg dialog;
    CStateKeeper keeper(dialog, path);
    keeper.Restore();
    dialog.show();
    QTRY_VERIFY(answerer.Done());
    QVERIFY2(answerer.Failures().isEmpty(), qPrintable(answerer.Failures().join(';')));
    const QString aside = path + QStringLiteral(".damaged");
    QCOMPARE(seen.title, UiText(modeltext::kCaptionNote));
    // The note names at most three values and counts the others: with four set aside it shows
    // three and "1 more" in the program's words, joined by the Chinese semicolon.
    QCOMPARE(seen.text, UiText(uitext::kStateSetAside)
                            .arg(named.mid(0, 3).join(QStringLiteral("；")) + QStringLiteral("；") +
                                     UiText(uitext::kAsideMore).arg(1),
                                 aside));
    QVERIFY(!seen.text.contains(QLatin1Char('\n')));
    QVERIFY(dialog.State() == expected);
    QCOMPARE(qobject_cast<QListWidget*>(dialog.Control(ControlId::Block1List))->count(), 1);
    QCOMPARE(ReadAll(aside), json);
    // No edit is made here, so this save comes from the restore itself. It is polled for because
    // it may follow a little later.
    QTRY_COMPARE_WITH_TIMEOUT(ReadAll(path), StateToJson(expected), 3000);
  }
  CCalcDlg again;
  CStateKeeper keeperAgain(again, path);
  // Expects no box at all, so Clean() fails if the second start shows one.
  test::CModalAnswerer none;
  keeperAgain.Restore();
  again.show();
  QVERIFY(QTest::qWaitForWindowExposed(&again));
  QVERIFY(again.State() == expected);
  QVERIFY2(none.Clean(), qPrintable(none.Report()));
  QVERIFY(!QFileInfo::exists(path + QStringLiteral(".damaged.2")));
}

// A link whose file is still to come stays a link, and the state is written
// to where it points.
void CalcAppTest::danglingLinkLeftAndWrittenThrough() {
  QTemporaryDir home;
  const QString path = StatePath(home);
  QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
  QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("synced"))));
  const QString target = home.filePath(QStringLiteral("synced/lists.json"));
  // The link is made while its target does not exist, but the target's folder does, so the first
  // save can create the file there.
  QVERIFY(QFile::link(target, path));
  CCalcDlg dialog;
  CStateKeeper keeper(dialog, path);
  test::CModalAnswerer none;
  keeper.Restore();
  dialog.show();
  QVERIFY(QTest::qWaitForWindowActive(&dialog));
  QVERIFY(dialog.State() == CDialogState());
  QVERIFY(QFileInfo(path).isSymLink());
  QVERIFY(!QFileInfo::exists(path + QStringLiteral(".damaged")));

  auto* field = qobject_cast<QLineEdit*>(dialog.Control(ControlId::TemplateExpression));
  QTest::keyClicks(field, QStringLiteral("NaCl"));
  QTest::mouseClick(qobject_cast<QPushButton*>(dialog.Control(ControlId::TemplateAdd)), Qt::LeftButton);
  CDialogState written;
  QString reason;
  // Reads the target, not the link. The checks after it make sure that the save did not replace
  // the link at the path with an ordinary file.
  QTRY_VERIFY_WITH_TIMEOUT(StateFromJson(ReadAll(target), written, reason), 3000);
  QCOMPARE(written.lists[0].entries, std::vector<std::string>{"NaCl"});
  QVERIFY(QFileInfo(path).isSymLink());
  QCOMPARE(QFileInfo(path).symLinkTarget(), target);
  QVERIFY2(none.Clean(), qPrintable(none.Report()));
}

// A save cut short by a kill leaves its temporary file; the next start
// removes it, unless another window lives whose save may be under way.
void CalcAppTest::staleTemporaryFilesRemoved_data() {
  QTest::addColumn<bool>("otherWindow");
  QTest::newRow("alone") << false;
  QTest::newRow("another window open") << true;
}

void CalcAppTest::staleTemporaryFilesRemoved() {
  QFETCH(bool, otherWindow);
  QTemporaryDir home;
  const QString path = StatePath(home);
  const QDir folder = QFileInfo(path).absoluteDir();
  QVERIFY(QDir().mkpath(folder.path()));
  // The names to be removed are a dot, eight lower-case hex digits and .tmp. Each name in others
  // breaks one part of that pattern: another stem, a further ending, capitals, or seven digits in
  // place of eight. Files like these may belong to somebody else and have to stay.
  const QStringList stale = {QStringLiteral(".0123abcd.tmp"), QStringLiteral(".deadbeef.tmp")};
  const QStringList others = {QStringLiteral("notes.tmp"), QStringLiteral(".0123abcd.tmp.keep"),
                              QStringLiteral(".0123ABCD.tmp"), QStringLiteral(".0123abc.tmp")};
  for (const QString& name : stale + others) QVERIFY(WriteAll(folder.filePath(name), QByteArray(1000, 'x')));

  std::unique_ptr<CCalcDlg> first;
  std::unique_ptr<CStateKeeper> firstKeeper;
  if (otherWindow) {
    // Its keeper started before the files were left; they could be its own.
    first = std::make_unique<CCalcDlg>();
    firstKeeper = std::make_unique<CStateKeeper>(*first, path);
    // Written a second time because the first keeper, alone when it started, has already removed
    // the first set.
    for (const QString& name : stale) QVERIFY(WriteAll(folder.filePath(name), QByteArray(1000, 'x')));
  }
  // (The second window's note would show once the dialog shows; it is not shown here.)
  CCalcDlg dialog;
  // The clean-up happens in the constructor: the checks below follow it without Restore being
  // called. The path shows whether the keeper is alone, since with another window open it moves to
  // state-2.json.
  CStateKeeper keeper(dialog, path);
  QCOMPARE(keeper.Path(), otherWindow ? folder.filePath(QStringLiteral("state-2.json")) : path);
  for (const QString& name : stale) QCOMPARE(folder.exists(name), otherWindow);
  for (const QString& name : others) QVERIFY2(folder.exists(name), qPrintable(name));
  // The keeper goes before the dialog it was constructed with.
  firstKeeper.reset();
  first.reset();
}

namespace {

// Adds an entry as a user does: typed into the page's field, then 添加.
void AddByHand(CCalcDlg& dialog, ListKind kind, const QString& text) {
  auto* field = qobject_cast<QLineEdit*>(dialog.Control(ExpressionField(kind)));
  field->clear();
  // Key events that carry the text, as an input method gives Chinese.
  for (const QChar ch : text) {
    // The key code is 0 and the text carries the character, so Chinese can be typed that no key
    // code stands for.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(field, &press);
  }
  QTest::mouseClick(qobject_cast<QPushButton*>(dialog.Control(AddButton(kind))), Qt::LeftButton);
}

}  // namespace

// A save that fails is told once in a box, tried again without a new change,
// and asked about when the dialog closes.
void CalcAppTest::failedSaveToldOnceAndRetried() {
  QTemporaryDir home;
  const QString path = StatePath(home);
  const QString folder = QFileInfo(path).absolutePath();
  // A file where the state folder should be stops every write, also the superuser's.
  QVERIFY(WriteAll(folder, "in the way"));
  const QString reason = GbkToQString(FileErrorReasonGbk(ENOTDIR));
  CCalcDlg dialog;
  CStateKeeper keeper(dialog, path);
  keeper.Restore();
  dialog.show();
  QVERIFY(QTest::qWaitForWindowActive(&dialog));

  test::SeenBox told;
  {
    // Holds an answer for one box. A second box would be unexpected and make Clean() fail, which
    // is how "told once" is checked while the failed tries go on.
    test::CModalAnswerer answerer({test::AnswerBox(told, UiText(uitext::kBoxOk))});
    AddByHand(dialog, ListKind::Template, QStringLiteral("H2O"));
    QTRY_VERIFY_WITH_TIMEOUT(answerer.Done(), 5000);
    AddByHand(dialog, ListKind::Template, QStringLiteral("NH3"));
    // The tries go on, the box does not come back.
    QTRY_VERIFY_WITH_TIMEOUT(keeper.FailedSaves() >= 3, 10000);
    QVERIFY2(answerer.Clean(), qPrintable(answerer.Report()));
  }
  QCOMPARE(told.title, UiText(modeltext::kCaptionError));
  QCOMPARE(told.icon, QMessageBox::Critical);
  QCOMPARE(told.text, UiText(uitext::kStateNotSaved).arg(path, reason));

  // Once the folder can be made, the next try writes without another change.
  QVERIFY(QFile::remove(folder));
  CDialogState written;
  QString why;
  QTRY_VERIFY_WITH_TIMEOUT(StateFromJson(ReadAll(path), written, why), 5000);
  QCOMPARE(written.lists[0].entries, (std::vector<std::string>{"H2O", "NH3"}));
  // A successful save sets the count back to 0, so the count covers the current run of failures
  // and the next failure is reported anew.
  QCOMPARE(keeper.FailedSaves(), 0);

  // Failing again is news again; closing asks, and 否 keeps the dialog open.
  QVERIFY(QDir().rename(folder, folder + QStringLiteral(".kept")));
  // The real folder, with the saved state in it, now waits beside this file under the name ending
  // in .kept, and is moved back further down.
  QVERIFY(WriteAll(folder, "in the way"));
  test::SeenBox toldAgain;
  test::SeenBox asked;
  // The answers are used in this order: OK for the repeated error box, then No for the question at
  // closing.
  test::CModalAnswerer answerer(
      {test::AnswerBox(toldAgain, UiText(uitext::kBoxOk)), test::AnswerBox(asked, UiText(uitext::kBoxNo))});
  dialog.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&dialog));
  AddByHand(dialog, ListKind::Block1, QStringLiteral("CO2"));
  // Waits for the text of the first box, not for Done(), because the second answer stays unused
  // until the dialog is closed.
  QTRY_VERIFY_WITH_TIMEOUT(!toldAgain.text.isEmpty(), 5000);
  QCOMPARE(toldAgain.text, told.text);
  // Blocks on the question until the answerer clicks No. The dialog must then still be visible,
  // with the unsaved change in it.
  dialog.reject();
  QVERIFY2(answerer.Clean(), qPrintable(answerer.Report()));
  QCOMPARE(asked.title, UiText(modeltext::kAppName));
  QCOMPARE(asked.icon, QMessageBox::Warning);
  QCOMPARE(asked.text, UiText(uitext::kStateNotSavedAtClose).arg(path, reason));
  QVERIFY(dialog.isVisible());

  // The tries go on; with the folder back, the next one writes, and the close asks nothing.
  QVERIFY(QFile::remove(folder));
  QVERIFY(QDir().rename(folder + QStringLiteral(".kept"), folder));
  // The folder that was moved back already holds an older valid file, so reading it without error
  // proves nothing. The wait ends when the new entry CO2 is in it.
  QTRY_VERIFY_WITH_TIMEOUT(
      StateFromJson(ReadAll(path), written, why) && written.lists[1].entries == std::vector<std::string>{"CO2"}, 5000);
  test::CModalAnswerer none;
  dialog.reject();
  QVERIFY(!dialog.isVisible());
  QVERIFY2(none.Clean(), qPrintable(none.Report()));
}

// A pipe that takes the place of the file after the start is refused at
// once, not waited on.
void CalcAppTest::saveIntoAPipeDoesNotWait() {
  QTemporaryDir home;
  const QString path = StatePath(home);
  CCalcDlg dialog;
  CStateKeeper keeper(dialog, path);
  keeper.Restore();
  dialog.show();
  QVERIFY(QTest::qWaitForWindowActive(&dialog));
  // Made after Restore, so the keeper has already looked at the path and found nothing there.
  // mkfifo creates no folders: the state folder has to exist by now.
  QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
  test::SeenBox told;
  test::CModalAnswerer answerer({test::AnswerBox(told, UiText(uitext::kBoxOk))});
  AddByHand(dialog, ListKind::Template, QStringLiteral("H2O"));
  // Opening a named pipe for writing normally blocks until somebody reads from it, which would
  // freeze the window. The box has to come within the time limit, with the reason that there is no
  // reader.
  QTRY_VERIFY_WITH_TIMEOUT(answerer.Done(), 5000);
  QVERIFY2(answerer.Failures().isEmpty(), qPrintable(answerer.Failures().join(';')));
  QCOMPARE(told.text, UiText(uitext::kStateNotSaved).arg(path, GbkToQString(FileErrorReasonGbk(kNoReader))));
  QVERIFY(keeper.FailedSaves() > 0);
}

namespace {

// A child of the "serve" mode, driven line by line.
class CServedWindow {
 public:
  explicit CServedWindow(const QString& stateHome) : m_process(StartChild(QStringLiteral("serve"), stateHome)) {}
  // Also ends the child when a check fails halfway through a test. Waiting after the kill keeps
  // QProcess from being destroyed while its process still runs.
  ~CServedWindow() {
    m_process->kill();
    m_process->waitForFinished();
  }
  QProcess& Process() { return *m_process; }
  // Waits until the child has said a line that starts with `start`; returns the rest.
  std::optional<QString> Said(const QString& start) {
    // Output is collected in m_heard and never consumed, so a line that came before the call is
    // found at once. Asking twice for the same start gives the same line again, which is why the
    // tests add entries with different names.
    const bool heard = QTest::qWaitFor(
        [&] {
          m_heard += QString::fromUtf8(m_process->readAllStandardOutput());
          return Find(start).has_value();
        },
        20000);
    return heard ? Find(start) : std::nullopt;
  }
  void Send(const QString& line) { m_process->write((line + QLatin1Char('\n')).toUtf8()); }
  // Every whole line said so far.
  QStringList Heard() const {
    QStringList lines = m_heard.split(QLatin1Char('\n'));
    // The piece after the last line break is either empty or a line still arriving, so it is
    // dropped.
    lines.removeLast();
    return lines;
  }

 private:
  std::optional<QString> Find(const QString& start) const {
    for (const QString& line : m_heard.split(QLatin1Char('\n'))) {
      // A line counts once its line break has arrived; otherwise a half-received note would be
      // returned cut short.
      if (line.startsWith(start) && m_heard.contains(line + QLatin1Char('\n'))) return line.mid(start.size());
    }
    return std::nullopt;
  }

  std::unique_ptr<QProcess> m_process;
  QString m_heard;
};

}  // namespace

// Two windows open at once, edits in turn: neither loses one, and the second
// says where it keeps its lists.
void CalcAppTest::twoWindowsLoseNoEntry() {
  QTemporaryDir home;
  const QString path = StatePath(home);
  const QString second = QFileInfo(path).absolutePath() + QStringLiteral("/state-2.json");
  CServedWindow first(home.path());
  // The second window is started after this one is ready, which settles who owns state.json and
  // whose process id the other's note has to name.
  QVERIFY(first.Said(QStringLiteral("ready")));
  first.Send(QStringLiteral("add AAA1"));
  QVERIFY(first.Said(QStringLiteral("added AAA1")));

  CServedWindow other(home.path());
  const std::optional<QString> note = other.Said(QStringLiteral("note "));
  QVERIFY(note);
  QCOMPARE(*note, UiText(uitext::kStateOtherWindow).arg(first.Process().processId()).arg(path, second));
  QVERIFY(other.Said(QStringLiteral("ready")));
  other.Send(QStringLiteral("add BBB1"));
  QVERIFY(other.Said(QStringLiteral("added BBB1")));
  first.Send(QStringLiteral("add AAA2"));
  QVERIFY(first.Said(QStringLiteral("added AAA2")));
  // Closing saves what is still pending, and waiting for the exit makes sure that both files are
  // complete before they are read.
  for (CServedWindow* window : {&first, &other}) {
    window->Send(QStringLiteral("close"));
    QVERIFY(window->Process().waitForFinished(20000));
    QCOMPARE(window->Process().exitCode(), 0);
  }

  CDialogState kept;
  QString reason;
  QVERIFY(StateFromJson(ReadAll(path), kept, reason));
  QCOMPARE(kept.lists[0].entries, (std::vector<std::string>{"AAA1", "AAA2"}));
  QVERIFY(StateFromJson(ReadAll(second), kept, reason));
  QCOMPARE(kept.lists[0].entries, std::vector<std::string>{"BBB1"});
  // The locks went with their windows.
  QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList({QStringLiteral("*.lock")}, QDir::Files | QDir::Hidden),
           QStringList());

  // Opened again one after the other, each window comes back with its lists.
  CServedWindow again(home.path());
  QVERIFY(again.Said(QStringLiteral("ready")));
  // The first window is still open, so this one goes to state-2.json again and finds the list it
  // left there.
  CServedWindow againOther(home.path());
  QVERIFY(againOther.Said(QStringLiteral("note ")));
  QVERIFY(againOther.Said(QStringLiteral("ready")));
  // A third window finds its file damaged: both notes, one after the other.
  const QString third = QFileInfo(path).absolutePath() + QStringLiteral("/state-3.json");
  QVERIFY(WriteAll(third, "damaged"));
  CServedWindow thirdWindow(home.path());
  QVERIFY(thirdWindow.Said(QStringLiteral("ready")));
  const QString damaged =
      UiText(uitext::kStateDamaged).arg(third + QStringLiteral(".damaged"), UiText(uitext::kStateNotJson));
  const QString windowNote = UiText(uitext::kStateOtherWindow).arg(again.Process().processId()).arg(path, third);
  QVERIFY(thirdWindow.Said(QStringLiteral("note ") + damaged));
  // Said finds a line wherever it stands in the output, so the order of the two notes is checked
  // separately here: first the one about the other window, then the one about the damaged file.
  QCOMPARE(thirdWindow.Heard().filter(QStringLiteral("note ")),
           (QStringList{QStringLiteral("note ") + windowNote, QStringLiteral("note ") + damaged}));
  thirdWindow.Send(QStringLiteral("close"));
  QVERIFY(thirdWindow.Process().waitForFinished(20000));
  for (auto [window, entries] :
       {std::pair{&again, QStringLiteral("AAA1,AAA2")}, std::pair{&againOther, QStringLiteral("BBB1")}}) {
    window->Send(QStringLiteral("list"));
    const std::optional<QString> listed = window->Said(QStringLiteral("template "));
    QVERIFY(listed);
    QCOMPARE(*listed, entries);
    window->Send(QStringLiteral("close"));
    QVERIFY(window->Process().waitForFinished(20000));
  }
}

void CalcAppTest::listsSurviveSigkill() {
  QTemporaryDir home;
  std::unique_ptr<QProcess> edit(StartChild(QStringLiteral("edit"), home.path()));
  QVERIFY(edit->waitForStarted());
  QByteArray said;
  // Reading empties the process buffer, so each piece is added to said; the word could arrive
  // split over two reads.
  QTRY_VERIFY_WITH_TIMEOUT((said += edit->readAllStandardOutput()).contains("edited"), 20000);
  // Killed one second after the last edit, with no chance to save on the way out.
  QTest::qWait(1000);
  QCOMPARE(edit->state(), QProcess::Running);
  ::kill(static_cast<pid_t>(edit->processId()), SIGKILL);
  QVERIFY(edit->waitForFinished());
  // QProcess reports a process ended by a signal as a crash, which shows that the child did not
  // leave by its normal closing path.
  QCOMPARE(edit->exitStatus(), QProcess::CrashExit);
  // Taken before any further start, to be compared byte for byte at the end.
  const QByteArray kept = ReadAll(StatePath(home));
  // Its lock stays behind, naming a process that has gone; the next start takes it over.
  QVERIFY(QFileInfo::exists(StatePath(home) + QStringLiteral(".lock")));

  // The result of the edits that ChildMain makes in "edit" mode, and to be kept in step with them.
  // The decimals go from 4 to 6 by two presses of the Down key.
  CDialogState expected;
  expected.lists[0].entries = {"H2O", TextGbk("甘氨酸")};
  expected.lists[0].start = "1";
  expected.lists[0].direction = NumberingDirection::Increase;
  expected.lists[1].entries = {"NH3"};
  expected.quantity = ResultQuantity::Mass;
  expected.decimals = 6;

  const auto shown = [&](const QStringList& arguments) {
    std::unique_ptr<QProcess> show(StartChild(QStringLiteral("show"), home.path(), arguments));
    CDialogState state;
    QString reason;
    if (!show->waitForFinished(20000) || show->exitCode() != 0 ||
        !StateFromJson(show->readAllStandardOutput(), state, reason)) {
      qWarning() << "show:" << reason << show->readAllStandardError();
      // Marks a failed child. No expected state has -1 decimals, so the comparison at the caller
      // fails, with the warning above giving the cause.
      state.decimals = -1;
    }
    return state;
  };
  QVERIFY(shown({}) == expected);
  // The lock left by the killed process must not count as an open window, or the new start would
  // have moved to the second file.
  QVERIFY(!QFileInfo::exists(QFileInfo(StatePath(home)).absolutePath() + QStringLiteral("/state-2.json")));
  // --fresh starts empty and leaves the file as it was.
  QVERIFY(shown({QStringLiteral("--fresh")}) == CDialogState());
  // The fresh child also closes its dialog before it exits, so this covers the close: an empty,
  // unedited dialog must not overwrite the saved lists.
  QCOMPARE(ReadAll(StatePath(home)), kept);
}

void CalcAppTest::noDisplayIsToldNotAborted_data() {
  QTest::addColumn<QString>("platform");
  QTest::addColumn<QString>("display");
  QTest::addColumn<QString>("problem");
  QTest::newRow("no display") << QString() << QString() << QStringLiteral("DISPLAY is not set");
  QTest::newRow("unreachable display") << QString() << QStringLiteral(":987")
                                       << QStringLiteral("\":987\" cannot be reached");
  QTest::newRow("bogus platform") << QStringLiteral("bogus") << QString() << QStringLiteral("\"bogus\" cannot start");
}

void CalcAppTest::noDisplayIsToldNotAborted() {
  QFETCH(QString, platform);
  QFETCH(QString, display);
  QFETCH(QString, problem);
  QTemporaryDir home;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Removed first because the tests themselves may run with one of these set, and a child that
  // inherited it would start normally. An empty column then leaves the variable unset, which
  // differs from setting it to an empty text.
  env.remove(QStringLiteral("QT_QPA_PLATFORM"));
  env.remove(QStringLiteral("DISPLAY"));
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  if (!platform.isEmpty()) env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
  if (!display.isEmpty()) env.insert(QStringLiteral("DISPLAY"), display);
  std::unique_ptr<QProcess> child(StartChild(QStringLiteral("desktop"), home.path(), {}, env));
  QVERIFY(child->waitForFinished(20000));
  const QString err = QString::fromUtf8(child->readAllStandardError());
  // Qt by itself aborts when it finds no usable platform, which would show up as a crash. A normal
  // exit with code 1 means the program noticed the problem first.
  QCOMPARE(child->exitStatus(), QProcess::NormalExit);
  QCOMPARE(child->exitCode(), 1);
  QVERIFY2(err.contains(problem), qPrintable(err));
  QVERIFY2(
      err.contains(QStringLiteral("xvfb-run combicalc")) && err.contains(QStringLiteral("QT_QPA_PLATFORM=offscreen")),
      qPrintable(err));
  // The word comes from Qt's own message for this failure; the user should see the program's
  // explanation in its place.
  QVERIFY2(!err.contains(QStringLiteral("Reinstalling")), qPrintable(err));
}

}  // namespace combicalc

namespace {

void Say(const QString& line) {
  std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
  // Standard output to a pipe is buffered in blocks, so without the flush the line would stay in
  // the child while the parent waits for it.
  std::fflush(stdout);
}

// The program's dialog, run as usual, doing what its standard input says:
// "add TEXT" (to the template list, by hand), "list" (prints "template " and
// the entries, joined by commas) and "close". It says "ready" once the dialog
// shows, and "note TEXT" for each box it answers.
int ServeMain(combicalc::CCalcApp& app, bool fresh) {
  using namespace combicalc;
  QPointer<CCalcDlg> dialog;
  QTimer poll;
  // Two jobs in one tick: a box in front is reported and answered through its first button, and
  // the dialog is remembered when it first becomes the active modal window. A box is looked for
  // first, as it lies over the dialog and blocks it.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      Say(QStringLiteral("note ") + box->text());
      box->buttons().first()->click();
    } else if (auto* shown = qobject_cast<CCalcDlg*>(modal); shown != nullptr && dialog == nullptr) {
      dialog = shown;
      Say(QStringLiteral("ready"));
    }
  });
  poll.start(10);
  // Turns input on stdin into events, so commands are carried out inside Run's event loop, between
  // the dialog's own events.
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QByteArray pending;
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char buffer[256];
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got <= 0) {
      // At the end of input the descriptor stays readable, and the notifier would fire without
      // pause if left enabled.
      input.setEnabled(false);
      return;
    }
    pending.append(buffer, got);
    // One read may bring several commands or part of one; an unfinished line stays in pending.
    // Nothing is carried out before the dialog is known, which is why the tests wait for "ready"
    // before they send.
    for (qsizetype end; dialog != nullptr && (end = pending.indexOf('\n')) >= 0;) {
      const QString line = QString::fromUtf8(pending.left(end));
      pending.remove(0, end + 1);
      if (line.startsWith(QStringLiteral("add "))) {
        AddByHand(*dialog, ListKind::Template, line.mid(4));
        // Said after the click has been handled, so the entry has been processed by then. It does
        // not mean that the file has been written.
        Say(QStringLiteral("added ") + line.mid(4));
      } else if (line == QStringLiteral("list")) {
        QStringList entries;
        // Read from the dialog's model, whose entries are GBK bytes, so they are converted before
        // they are joined.
        for (const std::string& entry : dialog->Model().List(ListKind::Template).Entries()) {
          entries << GbkToQString(entry);
        }
        Say(QStringLiteral("template ") + entries.join(QLatin1Char(',')));
      } else if (line == QStringLiteral("close")) {
        dialog->reject();
      }
    }
  });
  return app.Run(fresh);
}

// The child modes of listsSurviveSigkill, twoWindowsLoseNoEntry and
// noDisplayIsToldNotAborted: the program's desktop start, or its dialog run
// with a step once it shows, or as it is told.
int ChildMain(const QByteArray& mode, int argc, char** argv) {
  using namespace combicalc;
  // Comes before any application object is made: RunDesktop itself has to meet the missing
  // display, and a CCalcApp created here would run into it first.
  if (mode == "desktop") return RunDesktop(argc, argv);
  CCalcApp app(argc, argv);
  bool fresh = false;
  for (int i = 1; i < argc; ++i) fresh = fresh || qstrcmp(argv[i], "--fresh") == 0;
  if (mode == "serve") return ServeMain(app, fresh);
  QPointer<CCalcDlg> seen;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<CCalcDlg*>(QApplication::activeModalWidget());
    // Makes the step below run once for the dialog, although the timer goes on ticking.
    if (dialog == nullptr || seen == dialog) return;
    seen = dialog;
    // Prints what the dialog holds after its restore and closes it, so Run returns and the parent
    // can read the JSON and the exit code.
    if (mode == "show") {
      std::fputs(StateToJson(dialog->State()).constData(), stdout);
      dialog->reject();
      return;
    }
    // An edit as a user makes it, through the controls.
    const auto add = [dialog](ListKind kind, const QString& text) {
      // The page has to be in front before its controls are used. This relies on the tabs standing
      // in the order of Index(kind).
      if (auto* tab = dialog->findChild<QTabWidget*>()) tab->setCurrentIndex(static_cast<int>(Index(kind)));
      auto* field = qobject_cast<QLineEdit*>(dialog->Control(ExpressionField(kind)));
      field->clear();
      // Key events that carry the text, as an input method gives Chinese.
      for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(field, &press);
      }
      QTest::mouseClick(qobject_cast<QPushButton*>(dialog->Control(AddButton(kind))), Qt::LeftButton);
    };
    add(ListKind::Template, QStringLiteral("H2O"));
    add(ListKind::Template, QStringLiteral("甘氨酸"));
    add(ListKind::Block1, QStringLiteral("NH3"));
    // Back to the first page, where the start field and the direction button of the template list
    // are.
    if (auto* tab = dialog->findChild<QTabWidget*>()) tab->setCurrentIndex(0);
    QTest::keyClicks(dialog->Control(ControlId::TemplateStart), QStringLiteral("1"));
    QTest::mouseClick(dialog->Control(ControlId::TemplateIncrease), Qt::LeftButton, {}, QPoint(4, 4));
    QTest::mouseClick(dialog->Control(ControlId::MassRadio), Qt::LeftButton, {}, QPoint(4, 4));
    QWidget* decimals = dialog->Control(ControlId::DecimalsBox);
    decimals->setFocus();
    QTest::keyClick(decimals, Qt::Key_Down);
    QTest::keyClick(decimals, Qt::Key_Down);
    // Tells the parent that the edits are done. The dialog is left open on purpose: the parent
    // kills the process, and what the file holds then must come from the delayed save.
    std::fputs("edited\n", stdout);
    std::fflush(stdout);
  });
  poll.start(10);
  return app.Run(fresh);
}

}  // namespace

int main(int argc, char** argv) {
  const QByteArray childMode = qgetenv("COMBICALC_TEST_CHILD");
  // Decided before anything else is set up, so a child keeps the state folder its parent gave it.
  if (!childMode.isEmpty()) return ChildMain(childMode, argc, argv);
  // The program's own runs in these tests keep their state here, never in the user's folder.
  QTemporaryDir stateHome;
  // Set before the application object and the dialogs exist, so that none of them sees the user's
  // own folder. The folder is deleted when main returns.
  qputenv("XDG_STATE_HOME", stateHome.path().toLocal8Bit());
  // The program's own application class is used, not the plain one that Qt's ready-made test main
  // would create, because the tests call Run on it and depend on its font, icon and error
  // handling.
  combicalc::CCalcApp app(argc, argv);
  combicalc::CalcAppTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "calcapp_test.moc"
