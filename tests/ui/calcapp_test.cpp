#include <QApplication>
#include <QFontInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "model/dialogservices.h"
#include "ui/calcapp.h"
#include "ui/calcdlg.h"

namespace combicalc {

// Runs inside the application object of the program itself (see main below).
class CalcAppTest : public QObject {
  Q_OBJECT

 private slots:
  void application();
  void runEndsWithTheDialog_data();
  void runEndsWithTheDialog();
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

}  // namespace combicalc

int main(int argc, char** argv) {
  combicalc::CCalcApp app(argc, argv);
  combicalc::CalcAppTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "calcapp_test.moc"
