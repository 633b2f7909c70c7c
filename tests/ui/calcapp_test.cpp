#include <signal.h>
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
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>

#include "io/gbk.h"
#include "model/dialogservices.h"
#include "model/texts.h"
#include "tests/ui/modalanswerer.h"
#include "ui/calcapp.h"
#include "ui/calcdlg.h"
#include "ui/gbkstring.h"
#include "ui/statefile.h"
#include "ui/uitexts.h"

namespace combicalc {

// Runs inside the application object of the program itself (see main below).
class CalcAppTest : public QObject {
  Q_OBJECT

 private slots:
  void application();
  void runEndsWithTheDialog_data();
  void runEndsWithTheDialog();
  void stateFileRoundTrip();
  void stateFileRefusals_data();
  void stateFileRefusals();
  void stateWrittenAfterEditsAndAtClose();
  void damagedStateStartsEmptyWithANote_data();
  void damagedStateStartsEmptyWithANote();
  void listsSurviveSigkill();
  void outOfMemoryInACommandIsToldAndTheProgramGoesOn();
  void noDisplayIsToldNotAborted_data();
  void noDisplayIsToldNotAborted();
};

void CalcAppTest::application() {
  QCOMPARE(QApplication::applicationName(), QStringLiteral("combicalc"));
  QVERIFY(!QApplication::windowIcon().isNull());
  QCOMPARE(QApplication::font().pointSize(), 9);
  // The CJK font is installed on every machine the program supports.
  QCOMPARE(QFontInfo(QApplication::font()).family(), QStringLiteral("WenQuanYi Zen Hei"));
}

enum class Ending { CloseButton, Escape, CloseBox };

void CalcAppTest::runEndsWithTheDialog_data() {
  QTest::addColumn<int>("ending");
  QTest::newRow("close button") << int(Ending::CloseButton);
  QTest::newRow("escape") << int(Ending::Escape);
  QTest::newRow("close box") << int(Ending::CloseBox);
}

void CalcAppTest::runEndsWithTheDialog() {
  QFETCH(int, ending);
  QPointer<CCalcDlg> seen;
  bool active = false;
  QTimer poll;
  connect(&poll, &QTimer::timeout, this, [&] {
    auto* dialog = qobject_cast<CCalcDlg*>(QApplication::activeModalWidget());
    if (dialog == nullptr || seen == dialog) return;
    seen = dialog;
    active = QTest::qWaitForWindowActive(dialog);
    switch (static_cast<Ending>(ending)) {
      case Ending::CloseButton:
        QTest::mouseClick(qobject_cast<QPushButton*>(dialog->Control(ControlId::Close)), Qt::LeftButton);
        break;
      case Ending::Escape:
        QTest::keyClick(dialog->Control(ControlId::TemplateExpression), Qt::Key_Escape);
        break;
      case Ending::CloseBox:
        dialog->close();
        break;
    }
  });
  poll.start(5);
  QCOMPARE(static_cast<CCalcApp*>(qApp)->Run(), 0);
  QVERIFY(active);
  // The dialog was a local object of Run and is gone with it.
  QVERIFY(seen.isNull());
}

namespace {

QString StatePath(const QTemporaryDir& dir) { return dir.path() + QStringLiteral("/combicalc/state.json"); }

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteAll(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A state with something different from the empty dialog in every field.
CDialogState SampleState() {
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
  auto* child = new QProcess;
  env.insert(QStringLiteral("COMBICALC_TEST_CHILD"), mode);
  env.insert(QStringLiteral("XDG_STATE_HOME"), stateHome);
  child->setProcessEnvironment(env);
  child->start(QCoreApplication::applicationFilePath(), arguments);
  return child;
}

}  // namespace

void CalcAppTest::stateFileRoundTrip() {
  const CDialogState state = SampleState();
  const QByteArray json = StateToJson(state);
  CDialogState back;
  QString reason;
  QVERIFY2(StateFromJson(json, back, reason), qPrintable(reason));
  QVERIFY(back == state);
  // Readable: the texts are UTF-8, bytes that are no GBK are spelt out.
  QVERIFY(json.contains("\"甘氨酸\""));
  QVERIFY(json.contains("\"gbk-hex\": \"48324f80ff\""));
  QVERIFY(json.contains("\"direction\": \"decrease\""));
}

void CalcAppTest::stateFileRefusals_data() {
  QTest::addColumn<QByteArray>("json");
  const QByteArray good = StateToJson(SampleState());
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
  QTest::newRow("decimals 12") << with("\"decimals\": 2", "\"decimals\": 12");
  QTest::newRow("unknown direction") << with("\"increase\"", "\"sideways\"");
  QTest::newRow("unknown order") << with("构件一 + 模板分子", "构件二 + 模板分子");
  QTest::newRow("entry a number") << with("\"NH3\"", "3");
  QTest::newRow("bad hex") << with("48324f80ff", "48324f80f");
}

void CalcAppTest::stateFileRefusals() {
  QFETCH(QByteArray, json);
  CDialogState state = SampleState();
  const CDialogState before = state;
  QString reason;
  QVERIFY(!StateFromJson(json, state, reason));
  QVERIFY(!reason.isEmpty());
  QVERIFY(state == before);
}

void CalcAppTest::stateWrittenAfterEditsAndAtClose() {
  QTemporaryDir home;
  const QString path = StatePath(home);
  CCalcDlg dialog;
  CStateKeeper keeper(dialog, path);
  keeper.Restore();
  dialog.show();
  QVERIFY(QTest::qWaitForWindowActive(&dialog));
  auto* field = qobject_cast<QLineEdit*>(dialog.Control(ControlId::TemplateExpression));
  QTest::keyClicks(field, QStringLiteral("C2H5OH"));
  QTest::mouseClick(qobject_cast<QPushButton*>(dialog.Control(ControlId::TemplateAdd)), Qt::LeftButton);
  QTest::keyClicks(dialog.Control(ControlId::TemplateStart), QStringLiteral("7"));
  QTest::mouseClick(dialog.Control(ControlId::MassRadio), Qt::LeftButton, {}, QPoint(4, 4));
  // Nothing is written while the edits go on.
  QVERIFY(!QFile::exists(path));
  CDialogState written;
  QString reason;
  QTRY_VERIFY_WITH_TIMEOUT(StateFromJson(ReadAll(path), written, reason), 3000);
  QCOMPARE(written.lists[0].entries, std::vector<std::string>{"C2H5OH"});
  QCOMPARE(written.lists[0].start, std::string("7"));
  QVERIFY(written.quantity == ResultQuantity::Mass);
  QVERIFY(written == dialog.State());

  // A change still waiting is written when the dialog closes.
  field->clear();
  QTest::keyClicks(field, QStringLiteral("NH3"));
  QTest::mouseClick(qobject_cast<QPushButton*>(dialog.Control(ControlId::TemplateAdd)), Qt::LeftButton);
  dialog.reject();
  QVERIFY(StateFromJson(ReadAll(path), written, reason));
  QCOMPARE(written.lists[0].entries, (std::vector<std::string>{"C2H5OH", "NH3"}));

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

void CalcAppTest::damagedStateStartsEmptyWithANote_data() {
  QTest::addColumn<QByteArray>("content");
  QTest::addColumn<bool>("folder");
  QTest::newRow("not JSON") << QByteArray("\x00\xff garbage", 10) << false;
  QTest::newRow("cut short") << StateToJson(SampleState()).left(100) << false;
  QTest::newRow("decimals out of range") << StateToJson(SampleState()).replace("\"decimals\": 2", "\"decimals\": -1")
                                         << false;
  QTest::newRow("a folder in its place") << QByteArray() << true;
}

// A command that runs out of memory (a copy of a million rows, a window on
// them) is dropped with the error box; the next command works. The command is
// an event of its own: thrown from a button's click it would also pass through
// Qt's own click handling, which is not written for exceptions.
void CalcAppTest::outOfMemoryInACommandIsToldAndTheProgramGoesOn() {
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
  test::CModalAnswerer answerer({test::AnswerBox(seen, UiText(uitext::kBoxOk))});
  QEvent run(QEvent::User);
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
  QFETCH(bool, folder);
  QTemporaryDir home;
  const QString path = StatePath(home);
  if (folder) {
    QVERIFY(QDir().mkpath(path));
  } else {
    QVERIFY(WriteAll(path, content));
  }
  test::SeenBox seen;
  test::CModalAnswerer answerer({test::AnswerBox(seen, UiText(uitext::kBoxOk))});
  CCalcDlg dialog;
  CStateKeeper keeper(dialog, path);
  keeper.Restore();
  dialog.show();
  QTRY_VERIFY(answerer.Done());
  QVERIFY2(answerer.Failures().isEmpty(), qPrintable(answerer.Failures().join(';')));
  QCOMPARE(seen.title, UiText(modeltext::kCaptionNote));
  QCOMPARE(seen.icon, QMessageBox::Information);
  QVERIFY2(seen.text.contains(path + QStringLiteral(".damaged")), qPrintable(seen.text));
  QVERIFY(!seen.text.contains('\n'));
  QVERIFY(dialog.State() == CDialogState());
  QVERIFY(!QFileInfo::exists(path));
  if (!folder) QCOMPARE(ReadAll(path + QStringLiteral(".damaged")), content);
}

void CalcAppTest::listsSurviveSigkill() {
  QTemporaryDir home;
  std::unique_ptr<QProcess> edit(StartChild(QStringLiteral("edit"), home.path()));
  QVERIFY(edit->waitForStarted());
  QByteArray said;
  QTRY_VERIFY_WITH_TIMEOUT((said += edit->readAllStandardOutput()).contains("edited"), 20000);
  // Killed one second after the last edit, with no chance to save on the way out.
  QTest::qWait(1000);
  QCOMPARE(edit->state(), QProcess::Running);
  ::kill(static_cast<pid_t>(edit->processId()), SIGKILL);
  QVERIFY(edit->waitForFinished());
  QCOMPARE(edit->exitStatus(), QProcess::CrashExit);
  const QByteArray kept = ReadAll(StatePath(home));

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
      state.decimals = -1;
    }
    return state;
  };
  QVERIFY(shown({}) == expected);
  // --fresh starts empty and leaves the file as it was.
  QVERIFY(shown({QStringLiteral("--fresh")}) == CDialogState());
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
  env.remove(QStringLiteral("QT_QPA_PLATFORM"));
  env.remove(QStringLiteral("DISPLAY"));
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  if (!platform.isEmpty()) env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
  if (!display.isEmpty()) env.insert(QStringLiteral("DISPLAY"), display);
  std::unique_ptr<QProcess> child(StartChild(QStringLiteral("desktop"), home.path(), {}, env));
  QVERIFY(child->waitForFinished(20000));
  const QString err = QString::fromUtf8(child->readAllStandardError());
  QCOMPARE(child->exitStatus(), QProcess::NormalExit);
  QCOMPARE(child->exitCode(), 1);
  QVERIFY2(err.contains(problem), qPrintable(err));
  QVERIFY2(
      err.contains(QStringLiteral("xvfb-run combicalc")) && err.contains(QStringLiteral("QT_QPA_PLATFORM=offscreen")),
      qPrintable(err));
  QVERIFY2(!err.contains(QStringLiteral("Reinstalling")), qPrintable(err));
}

}  // namespace combicalc

namespace {

// The child modes of listsSurviveSigkill and noDisplayIsToldNotAborted: the
// program's desktop start, or its dialog run with a step once it shows.
int ChildMain(const QByteArray& mode, int argc, char** argv) {
  using namespace combicalc;
  if (mode == "desktop") return RunDesktop(argc, argv);
  CCalcApp app(argc, argv);
  bool fresh = false;
  for (int i = 1; i < argc; ++i) fresh = fresh || qstrcmp(argv[i], "--fresh") == 0;
  QPointer<CCalcDlg> seen;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<CCalcDlg*>(QApplication::activeModalWidget());
    if (dialog == nullptr || seen == dialog) return;
    seen = dialog;
    if (mode == "show") {
      std::fputs(StateToJson(dialog->State()).constData(), stdout);
      dialog->reject();
      return;
    }
    // An edit as a user makes it, through the controls.
    const auto add = [dialog](ListKind kind, const QString& text) {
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
    if (auto* tab = dialog->findChild<QTabWidget*>()) tab->setCurrentIndex(0);
    QTest::keyClicks(dialog->Control(ControlId::TemplateStart), QStringLiteral("1"));
    QTest::mouseClick(dialog->Control(ControlId::TemplateIncrease), Qt::LeftButton, {}, QPoint(4, 4));
    QTest::mouseClick(dialog->Control(ControlId::MassRadio), Qt::LeftButton, {}, QPoint(4, 4));
    QWidget* decimals = dialog->Control(ControlId::DecimalsBox);
    decimals->setFocus();
    QTest::keyClick(decimals, Qt::Key_Down);
    QTest::keyClick(decimals, Qt::Key_Down);
    std::fputs("edited\n", stdout);
    std::fflush(stdout);
  });
  poll.start(10);
  return app.Run(fresh);
}

}  // namespace

int main(int argc, char** argv) {
  const QByteArray childMode = qgetenv("COMBICALC_TEST_CHILD");
  if (!childMode.isEmpty()) return ChildMain(childMode, argc, argv);
  // The program's own runs in these tests keep their state here, never in the user's folder.
  QTemporaryDir stateHome;
  qputenv("XDG_STATE_HOME", stateHome.path().toLocal8Bit());
  combicalc::CCalcApp app(argc, argv);
  combicalc::CalcAppTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "calcapp_test.moc"
