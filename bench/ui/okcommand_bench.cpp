// Times the OK command of the main dialog with the largest library, 99 x 99 x 99
// = 970,299 rows: from the click on "确定" to the result dialog showing its first
// lines, then scrolling to the end, and "全选" + "复制".
//
//   okcommand_bench TEMPLATE BLOCK1 BLOCK2
//
// The lists go into the dialog's model; numbered 1 / A1 / 1 counted up, symbols
// shown, order template + block one + block two. Runs on the offscreen platform
// unless QT_QPA_PLATFORM says otherwise.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "model/listfile.h"
#include "ui/calcdlg.h"
#include "ui/captionprogressctrl.h"
#include "ui/gbkstring.h"
#include "ui/reportview.h"
#include "ui/resultdlg.h"

namespace {

using namespace combicalc;
using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double StatusMegabytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t length = std::strlen(field);
  while (std::getline(status, line)) {
    if (line.compare(0, length, field) == 0) return std::stod(line.substr(length + 1)) / 1024.0;
  }
  return -1;
}

class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }
};

void WaitForPaint(PaintCounter& paints, int before) {
  while (paints.count == before) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s TEMPLATE BLOCK1 BLOCK2\n", argv[0]);
    return 1;
  }

  CCalcDlg dlg;
  dlg.show();
  const char* starts[3] = {"1", "A1", "1"};
  for (ListKind kind : kAllKinds) {
    std::string bytes, reason;
    if (!ReadFileBytes(argv[1 + Index(kind)], bytes, reason)) {
      std::fprintf(stderr, "%s: %s\n", argv[1 + Index(kind)], reason.c_str());
      return 1;
    }
    for (std::string& line : SplitListLines(bytes)) {
      if (!line.empty()) dlg.Model().List(kind).Append(std::move(line));
    }
    static_cast<QLineEdit*>(dlg.Control(StartField(kind)))->setText(QString::fromLatin1(starts[Index(kind)]));
    static_cast<QRadioButton*>(dlg.Control(IncreaseRadio(kind)))->click();
  }
  auto* order = static_cast<QComboBox*>(dlg.Control(ControlId::OrderBox));
  order->setFocus();
  QCoreApplication::processEvents();
  order->setCurrentIndex(0);
  static_cast<QRadioButton*>(dlg.Control(ControlId::SymbolRadio))->click();
  std::printf("lists: %zu x %zu x %zu\n", dlg.Model().List(ListKind::Template).Count(),
              dlg.Model().List(ListKind::Block1).Count(), dlg.Model().List(ListKind::Block2).Count());

  PaintCounter barPaints(dlg.Progress());
  Clock::time_point clicked;
  QTimer poll;
  poll.setInterval(0);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* result = qobject_cast<CResultDlg*>(QApplication::activeModalWidget());
    if (result == nullptr) return;
    poll.stop();
    PaintCounter paints(result->View()->viewport());
    WaitForPaint(paints, 0);
    std::printf("click on 确定 to the first lines shown: %8.1f ms  (%zu lines, %d paints of the bar)\n",
                MillisecondsSince(clicked), result->View()->LineCount(), barPaints.count);

    auto start = Clock::now();
    int before = paints.count;
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QApplication::sendEvent(result->View(), &end);
    WaitForPaint(paints, before);
    std::printf("Ctrl+End to the last lines shown:       %8.1f ms  (scroll bar at %d of %d)\n",
                MillisecondsSince(start), result->View()->verticalScrollBar()->value(),
                result->View()->verticalScrollBar()->maximum());

    start = Clock::now();
    result->findChild<QPushButton*>(QStringLiteral("1042"))->click();
    result->findChild<QPushButton*>(QStringLiteral("1043"))->click();
    std::printf("全选 + 复制:                             %8.1f ms  (%lld UTF-16 units)\n", MillisecondsSince(start),
                static_cast<long long>(QGuiApplication::clipboard()->text().size()));
    QGuiApplication::clipboard()->clear();
    result->reject();
  });
  poll.start();
  clicked = Clock::now();
  static_cast<QPushButton*>(dlg.Control(ControlId::Ok))->click();
  std::printf("OK command returned after:              %8.1f ms\n", MillisecondsSince(clicked));
  std::printf("peak RSS (VmHWM):                       %8.1f MB\n", StatusMegabytes("VmHWM:"));
  return 0;
}
