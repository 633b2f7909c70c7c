// The help: it names every button and menu item of the program's windows, its
// links lead to pages and places that exist, F1 opens the topic of the window
// it is pressed in, and its own buttons go to the contents and back.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <functional>
#include <memory>
#include <optional>

#include "io/gbk.h"
#include "model/calcmodel.h"
#include "model/headlessservices.h"
#include "model/texts.h"
#include "run/histogram.h"
#include "run/report.h"
#include "tests/ui/modalanswerer.h"
#include "ui/calcdlg.h"
#include "ui/controlids.h"
#include "ui/helpwindow.h"
#include "ui/histogramwindow.h"
#include "ui/matchwindow.h"
#include "ui/reportview.h"
#include "ui/resultdlg.h"

using namespace combicalc;

namespace {

// The pages of the help, by file name, as their HTML.
QMap<QString, QString> HelpPages() {
  QMap<QString, QString> pages;
  const QDir folder(QStringLiteral(":/help"));
  for (const QString& name : folder.entryList({QStringLiteral("*.html")}, QDir::Files)) {
    QFile file(folder.filePath(name));
    if (file.open(QIODevice::ReadOnly)) pages.insert(name, QString::fromUtf8(file.readAll()));
  }
  return pages;
}

// The text of the whole help as a reader sees it, markup undone.
QString HelpText() {
  QString text;
  for (const QString& html : HelpPages()) {
    QTextDocument document;
    document.setHtml(html);
    text += document.toPlainText() + QLatin1Char('\n');
  }
  return text;
}

// The name by which a reader finds a command in the help: its text without
// the mnemonic's "&", a trailing "..." and what follows the first blank (the
// step an undo names, a shortcut after a tab).
QString CommandName(QString text) {
  text.remove(QLatin1Char('&'));
  text = text.section(QRegularExpression(QStringLiteral("\\s")), 0, 0);
  if (text.endsWith(QStringLiteral("..."))) text.chop(3);
  return text;
}

// The names of the buttons and actions of a window and of its children, and
// the items of its report view's context menu.
QStringList CommandNames(QWidget* window) {
  QStringList names;
  const auto add = [&names](const QString& text) {
    const QString name = CommandName(text);
    if (!name.isEmpty() && !names.contains(name)) names << name;
  };
  for (const QAbstractButton* button : window->findChildren<QAbstractButton*>()) add(button->text());
  for (const QAction* action : window->findChildren<QAction*>()) add(action->text());
  for (CReportView* view : window->findChildren<CReportView*>()) {
    std::unique_ptr<QMenu> menu(view->CreateContextMenu());
    for (const QAction* action : menu->actions()) add(action->text());
  }
  return names;
}

// A small numbered run, as the match window and the histogram need one.
struct SmallRun {
  SmallRun() {
    const char* lists[3][2] = {{"C2H4O2", "C7H6O2"}, {"Gly", "Ala"}, {"NH3", nullptr}};
    for (ListKind kind : kAllKinds) {
      for (const char* e : lists[Index(kind)]) {
        if (e) model.List(kind).Append(e);
      }
      model.List(kind).startNumber = "1";
      model.List(kind).direction = NumberingDirection::Increase;
    }
    model.combinationOrder = TextGbk(modeltext::kOrderTB1B2);
    CHeadlessServices services;
    result = RunCombination(model, services);
  }
  CCalcModel model;
  std::optional<CCombinationResult> result;
};

enum class Window { Main, Result, Match, Histogram, Help };

}  // namespace

Q_DECLARE_METATYPE(Window)

class HelpWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup();
  void namesEveryCommand_data();
  void namesEveryCommand();
  void linksLeadToPagesAndPlaces();
  void topics_data();
  void topics();
  void contentsAndBack();
};

void HelpWindowTest::cleanup() { QCOMPARE(test::WindowLeftOpen(), QString()); }

void HelpWindowTest::namesEveryCommand_data() {
  QTest::addColumn<Window>("window");
  QTest::newRow("main dialog") << Window::Main;
  QTest::newRow("result dialog") << Window::Result;
  QTest::newRow("match window") << Window::Match;
  QTest::newRow("histogram window") << Window::Histogram;
  QTest::newRow("help window") << Window::Help;
}

// Every button and menu item a user meets is named in the help (a window that
// gains a command fails here until the help tells of it).
void HelpWindowTest::namesEveryCommand() {
  QFETCH(Window, window);

  SmallRun run;
  QVERIFY(run.result.has_value());
  std::optional<CCalcDlg> main;
  std::optional<CResultDlg> result;
  std::optional<CHistogramWindow> histogram;
  std::optional<CHelpWindow> help;
  QWidget* shown = nullptr;
  switch (window) {
    case Window::Main:
      shown = &main.emplace();
      break;
    case Window::Result:
    case Window::Match:
      shown = &result.emplace();
      result->SetResult(&*run.result);
      result->SetReportText(WriteReport(*run.result).plain);
      if (window == Window::Match) {
        result->findChild<QPushButton*>(ControlName(ResultControlId::Match))->click();
        shown = result->MatchWindow();
      }
      break;
    case Window::Histogram:
      shown = &histogram.emplace(MakeHistogram(*run.result));
      break;
    case Window::Help:
      shown = &help.emplace();
      break;
  }
  QVERIFY(shown != nullptr);
  const QStringList names = CommandNames(shown);
  QVERIFY2(names.size() >= 2, qPrintable(names.join(' ')));
  const QString text = HelpText();
  QStringList missing;
  for (const QString& name : names) {
    if (!text.contains(name)) missing << name;
  }
  QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not in the help: ") + missing.join(QStringLiteral(", "))));
  if (shown->isVisible()) shown->close();
}

// Each link of a page goes to a page of the help, and to a place in it that
// exists; every page can be reached from the contents.
void HelpWindowTest::linksLeadToPagesAndPlaces() {
  const QMap<QString, QString> pages = HelpPages();
  QVERIFY(pages.contains(QStringLiteral("index.html")));
  static const QRegularExpression link(QStringLiteral("href=\"([^\"#]*)(?:#([^\"]*))?\""));
  QStringList reached = {QStringLiteral("index.html")};
  for (qsizetype i = 0; i < reached.size(); ++i) {
    const QString from = reached[i];
    for (const QRegularExpressionMatch& m : link.globalMatch(pages.value(from))) {
      const QString page = m.captured(1).isEmpty() ? from : m.captured(1);
      if (page.endsWith(QStringLiteral(".css"))) continue;
      QVERIFY2(pages.contains(page), qPrintable(from + QStringLiteral(" links to a missing ") + page));
      if (!m.captured(2).isEmpty()) {
        QVERIFY2(pages.value(page).contains(QStringLiteral("id=\"%1\"").arg(m.captured(2))),
                 qPrintable(from + QStringLiteral(" links to a missing place ") + m.captured(0)));
      }
      if (!reached.contains(page)) reached << page;
    }
  }
  QStringList all = pages.keys();
  reached.sort();
  QCOMPARE(reached, all);
}

void HelpWindowTest::topics_data() {
  QTest::addColumn<Window>("window");
  QTest::addColumn<bool>("button");  // 帮助, else F1
  QTest::addColumn<QString>("page");
  QTest::newRow("main dialog, 帮助") << Window::Main << true << "index.html";
  QTest::newRow("main dialog, F1") << Window::Main << false << "maindialog.html";
  QTest::newRow("result dialog, F1") << Window::Result << false << "result.html";
}

// F1 opens the page of the window it is pressed in, in a help window of the
// dialog's own that closes with it.
void HelpWindowTest::topics() {
  QFETCH(Window, window);
  QFETCH(bool, button);
  QFETCH(QString, page);

  std::optional<CCalcDlg> main;
  std::optional<CResultDlg> result;
  QDialog* dialog = nullptr;
  if (window == Window::Main) {
    dialog = &main.emplace();
  } else {
    dialog = &result.emplace();
  }
  CHelpWindow* help = nullptr;
  test::CModalAnswerer answerer({[&](test::CModalAnswerer& self, QWidget* modal) {
    if (modal != dialog) {
      self.Fail(QStringLiteral("another modal window"));
      modal->close();
      return;
    }
    if (button) {
      QTest::mouseClick(main->Control(ControlId::Help), Qt::LeftButton);
    } else {
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog, Qt::Key_F1);
    }
    help = dialog->findChild<CHelpWindow*>();
    if (help == nullptr || !help->isVisible()) {
      self.Fail(QStringLiteral("no help window"));
    } else if (help->Browser()->source() != QUrl(QStringLiteral("qrc:/help/") + page)) {
      self.Fail(QStringLiteral("the help shows ") + help->Browser()->source().toString());
    }
    dialog->reject();
  }});
  dialog->exec();
  QVERIFY2(answerer.Clean(), qPrintable(answerer.Report()));
  QVERIFY(help != nullptr);
  QVERIFY(!help->isVisible());
}

void HelpWindowTest::contentsAndBack() {
  CHelpWindow help;
  help.ShowTopic("result.html");
  QVERIFY(QTest::qWaitForWindowExposed(&help));
  auto* contents = help.findChild<QPushButton*>(QStringLiteral("contents"));
  auto* back = help.findChild<QPushButton*>(QStringLiteral("back"));
  QVERIFY(contents && back);
  QVERIFY(!back->isEnabled());
  QTest::mouseClick(contents, Qt::LeftButton);
  QCOMPARE(help.Browser()->source(), QUrl(QStringLiteral("qrc:/help/index.html")));
  QVERIFY(back->isEnabled());
  QTest::mouseClick(back, Qt::LeftButton);
  QCOMPARE(help.Browser()->source(), QUrl(QStringLiteral("qrc:/help/result.html")));
  QVERIFY(!back->isEnabled());
  help.close();
}

QTEST_MAIN(HelpWindowTest)
#include "helpwindow_test.moc"
