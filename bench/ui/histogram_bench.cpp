// Times "分布图" with the largest library, 99 x 99 x 99 = 970,299 rows: from the
// click on the result dialog's button to the histogram window's first paint,
// and saving its PNG and SVG pictures.
//
//   histogram_bench TEMPLATE BLOCK1 BLOCK2 [--grab FILE.png]
//
// Numbered (1 / A1 / 1, all counted up), symbol display, weight, 4 decimals,
// order template + block one + block two, as run_bench. Runs on the offscreen
// platform unless QT_QPA_PLATFORM says otherwise; with --grab the window as
// first painted is saved.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <optional>

#include "bench/benchsupport.h"
#include "bench/ui/paintcounter.h"
#include "model/headlessservices.h"
#include "run/combination.h"
#include "ui/controlids.h"
#include "ui/histogramwindow.h"
#include "ui/resultdlg.h"

namespace {

using namespace combicalc;
using bench::Clock;
using bench::MillisecondsSince;

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s TEMPLATE BLOCK1 BLOCK2 [--grab FILE.png]\n", argv[0]);
    return 1;
  }
  const char* grabPath = argc > 5 && std::strcmp(argv[4], "--grab") == 0 ? argv[5] : nullptr;
  CCalcModel model;
  if (!bench::LoadBenchLibrary(model, argv + 1)) return 1;
  bench::CStderrServices services;
  const std::optional<CCombinationResult> result = RunCombination(model, services);
  if (!result) return 2;

  CResultDlg dlg;
  dlg.SetResult(&*result);
  dlg.show();
  // The window is modal: it is measured, grabbed and closed from inside its loop.
  Clock::time_point start;
  QTimer::singleShot(0, [&] {
    auto* window = qobject_cast<CHistogramWindow*>(QApplication::activeModalWidget());
    if (window == nullptr) {
      std::fprintf(stderr, "no histogram window\n");
      std::exit(3);
    }
    bench::PaintCounter paints(window->View());
    paints.WaitForPaint(0);
    std::printf("click on 分布图 to the first paint:  %8.1f ms  (%zu bins, %lld products)\n", MillisecondsSince(start),
                window->Histogram().counts.size(), static_cast<long long>(window->Histogram().weighed));
    if (grabPath != nullptr) {
      std::printf("grab saved to %s: %s\n", grabPath,
                  window->grab().save(QString::fromLocal8Bit(grabPath)) ? "yes" : "NO");
    }
    for (const char* name : {"histogram_bench.png", "histogram_bench.svg"}) {
      const QString path = QDir(QDir::tempPath()).filePath(QString::fromLatin1(name));
      const auto saveStart = Clock::now();
      const bool saved = window->SaveTo(path);
      std::printf("SaveTo %-22s %8.1f ms  (%s, %lld bytes)\n", name, MillisecondsSince(saveStart),
                  saved ? "saved" : "FAILED", static_cast<long long>(QFileInfo(path).size()));
      QFile::remove(path);
    }
    window->reject();
  });
  start = Clock::now();
  dlg.findChild<QPushButton*>(ControlName(ResultControlId::Histogram))->click();
  std::printf("peak RSS (VmHWM):                    %8.1f MB\n", bench::StatusMegabytes("VmHWM:"));
  return 0;
}
