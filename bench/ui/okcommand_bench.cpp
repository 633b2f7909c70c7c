// Times the OK command of the main dialog with the largest library, 99 x 99 x 99
// = 970,299 rows: from the click on "确定" to the result dialog showing its first
// lines, then scrolling to the end, and "全选" + "复制", and what a paste of
// that copy asks of the clipboard; then the memory the process holds after
// "返回", and again after each of RUNS more runs.
//
//   okcommand_bench TEMPLATE BLOCK1 BLOCK2 [RUNS]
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
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "bench/benchsupport.h"
#include "bench/ui/paintcounter.h"
#include "ui/calcdlg.h"
#include "ui/captionprogressctrl.h"
#include "ui/controlids.h"
#include "ui/gbkstring.h"
#include "ui/reportview.h"
#include "ui/resultdlg.h"

namespace {

using namespace combicalc;
using bench::Clock;
using bench::MillisecondsSince;
using bench::PaintCounter;

// Processor time of the whole process, all threads, in milliseconds: steadier
// than the wall time on a loaded machine.
double CpuMilliseconds() { return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Each figure is printed as it is measured, also when a memory limit ends the run.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  QApplication app(argc, argv);
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s TEMPLATE BLOCK1 BLOCK2\n", argv[0]);
    return 1;
  }

  CCalcDlg dlg;
  dlg.show();
  if (!bench::LoadLists(dlg.Model(), argv + 1)) return 1;
  for (ListKind kind : kAllKinds) {
    static_cast<QLineEdit*>(dlg.Control(StartField(kind)))
        ->setText(QString::fromLatin1(bench::kBenchStarts[Index(kind)]));
    static_cast<QRadioButton*>(dlg.Control(IncreaseRadio(kind)))->click();
  }
  auto* order = static_cast<QComboBox*>(dlg.Control(ControlId::OrderBox));
  order->setFocus();
  QCoreApplication::processEvents();
  order->setCurrentIndex(0);
  static_cast<QRadioButton*>(dlg.Control(ControlId::SymbolRadio))->click();
  std::printf("lists: %zu x %zu x %zu\n", dlg.Model().List(ListKind::Template).Count(),
              dlg.Model().List(ListKind::Block1).Count(), dlg.Model().List(ListKind::Block2).Count());

  std::printf("idle, lists loaded (VmRSS):               %8.1f MB\n", bench::StatusMegabytes("VmRSS:"));
  const int runs = argc > 4 ? std::atoi(argv[4]) : 0;
  PaintCounter barPaints(dlg.Progress());
  Clock::time_point clicked;
  double clickedCpu = 0;
  bool timed = false;
  QTimer poll;
  poll.setInterval(0);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    // The measured library repeats product numbers (1 + A11 + 1 and 1 + A1 + 11):
    // its note comes before the result and is answered at once.
    if (auto* note = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      note->accept();
      return;
    }
    auto* result = qobject_cast<CResultDlg*>(QApplication::activeModalWidget());
    if (result == nullptr) return;
    poll.stop();
    if (timed) {
      result->reject();
      return;
    }
    timed = true;
    PaintCounter paints(result->View()->viewport());
    paints.WaitForPaint(0);
    std::printf(
        "click on 确定 to the first lines shown: %8.1f ms  (processor %.1f ms; %zu lines, %d paints of the bar)\n",
        MillisecondsSince(clicked), CpuMilliseconds() - clickedCpu, result->View()->LineCount(), barPaints.count);
    std::printf("peak RSS to the first lines (VmHWM):    %8.1f MB\n", bench::StatusMegabytes("VmHWM:"));

    auto start = Clock::now();
    int before = paints.count;
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QApplication::sendEvent(result->View(), &end);
    paints.WaitForPaint(before);
    std::printf("Ctrl+End to the last lines shown:       %8.1f ms  (scroll bar at %d of %d)\n",
                MillisecondsSince(start), result->View()->verticalScrollBar()->value(),
                result->View()->verticalScrollBar()->maximum());

    start = Clock::now();
    result->findChild<QPushButton*>(ControlName(ResultControlId::SelectAll))->click();
    result->findChild<QPushButton*>(ControlName(ResultControlId::Copy))->click();
    const double copied = MillisecondsSince(start);
    std::printf("全选 + 复制:                             %8.1f ms\n", copied);
    // What a paste asks of the clipboard: the text as a QString here, as
    // UTF-8 bytes for another program.
    start = Clock::now();
    double cpu = CpuMilliseconds();
    const qsizetype units = QGuiApplication::clipboard()->text().size();
    std::printf("  its text as a QString (a paste here):  %8.1f ms  (processor %.1f ms; %lld UTF-16 units)\n",
                MillisecondsSince(start), CpuMilliseconds() - cpu, static_cast<long long>(units));
    start = Clock::now();
    cpu = CpuMilliseconds();
    const qsizetype bytes = QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("text/plain")).size();
    std::printf("  its text as UTF-8 (another program):   %8.1f ms  (processor %.1f ms; %lld bytes)\n",
                MillisecondsSince(start), CpuMilliseconds() - cpu, static_cast<long long>(bytes));
    QGuiApplication::clipboard()->clear();
    result->reject();
  });
  poll.start();
  clicked = Clock::now();
  clickedCpu = CpuMilliseconds();
  static_cast<QPushButton*>(dlg.Control(ControlId::Ok))->click();
  std::printf("OK command returned after:              %8.1f ms\n", MillisecondsSince(clicked));
  std::printf("peak RSS (VmHWM):                       %8.1f MB\n", bench::StatusMegabytes("VmHWM:"));
  std::printf("after 返回 (VmRSS):                      %8.1f MB\n", bench::StatusMegabytes("VmRSS:"));
  for (int run = 1; run <= runs; ++run) {
    poll.start();
    static_cast<QPushButton*>(dlg.Control(ControlId::Ok))->click();
    std::printf("after run %2d and 返回 (VmRSS):            %8.1f MB\n", run + 1, bench::StatusMegabytes("VmRSS:"));
  }
  return 0;
}
