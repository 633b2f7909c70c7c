// Times the result dialog with the largest library, 99 x 99 x 99 = 970,299 rows:
// from constructing the dialog with the report to its first paint, "全选" +
// "复制", "全选" + "复制为表格" (Ctrl+Shift+C), and saving the HTML report
// (written from the run's rows) and the plain report.
//
//   resultdlg_bench TEMPLATE BLOCK1 BLOCK2 [--folder DIR] [--grab FILE.png]
//
// Numbered (1 / A1 / 1, all counted up), symbol display, weight, 4 decimals,
// order template + block one + block two, as run_bench. The saved files go to
// DIR (default: the temporary folder) and are removed afterwards; the save
// times include writing them to that disk. Runs on the offscreen platform
// unless QT_QPA_PLATFORM says otherwise. With --grab, the dialog as first
// painted is saved as an image.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QPushButton>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

#include "bench/benchsupport.h"
#include "bench/ui/paintcounter.h"
#include "io/gbk.h"
#include "model/headlessservices.h"
#include "run/combination.h"
#include "run/report.h"
#include "ui/controlids.h"
#include "ui/reportview.h"
#include "ui/resultdlg.h"

namespace {

using namespace combicalc;
using bench::Clock;
using bench::MillisecondsSince;
using bench::PaintCounter;
using bench::StatusMegabytes;

std::optional<CCombinationResult> Run(char** lists) {
  CCalcModel model;
  if (!bench::LoadBenchLibrary(model, lists)) return std::nullopt;
  bench::CStderrServices services;
  return RunCombination(model, services);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s TEMPLATE BLOCK1 BLOCK2 [--folder DIR] [--grab FILE.png]\n", argv[0]);
    return 1;
  }
  QString folder = QDir::tempPath();
  const char* grabPath = nullptr;
  for (int i = 4; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--folder") == 0) folder = QString::fromLocal8Bit(argv[i + 1]);
    if (std::strcmp(argv[i], "--grab") == 0) grabPath = argv[i + 1];
  }

  auto start = Clock::now();
  const std::optional<CCombinationResult> result = Run(argv + 1);
  if (!result) return 2;
  std::printf("run (checks and preparation):        %8.1f ms\n", MillisecondsSince(start));
  if (!QFileInfo(folder).isDir() || !QFileInfo(folder).isWritable()) {
    // A failed save would wait for its message box to be answered.
    std::fprintf(stderr, "%s: not a writable folder\n", qPrintable(folder));
    return 1;
  }

  start = Clock::now();
  // Only the plain report is kept; the dialog writes the HTML one when it is saved.
  CStringReportSink plain;
  WriteReport(*result, &plain, nullptr);
  std::string plainText = plain.Take();
  const std::size_t plainBytes = plainText.size();
  std::printf("plain report written:                %8.1f ms  (%d rows, %zu bytes)\n", MillisecondsSince(start),
              result->RowCount(), plainBytes);
  std::printf("RSS with the plain report:           %8.1f MB\n", StatusMegabytes("VmRSS:"));

  start = Clock::now();
  CResultDlg dlg;
  dlg.SetResult(&*result);
  dlg.SetReportText(std::move(plainText));
  PaintCounter paints(dlg.View()->viewport());
  dlg.show();
  paints.WaitForPaint(0);
  std::printf("dialog constructed to first paint:   %8.1f ms  (%zu lines)\n", MillisecondsSince(start),
              dlg.View()->LineCount());
  if (grabPath != nullptr) {
    const bool saved = dlg.grab().save(QString::fromLocal8Bit(grabPath));
    std::printf("grab saved to %s: %s\n", grabPath, saved ? "yes" : "NO");
  }

  start = Clock::now();
  dlg.findChild<QPushButton*>(ControlName(ResultControlId::SelectAll))->click();
  dlg.findChild<QPushButton*>(ControlName(ResultControlId::Copy))->click();
  const double copyMs = MillisecondsSince(start);
  std::printf("select all + copy (全选 + 复制):     %8.1f ms  (%lld UTF-16 units on the clipboard)\n", copyMs,
              static_cast<long long>(QGuiApplication::clipboard()->text().size()));
  QGuiApplication::clipboard()->clear();

  start = Clock::now();
  dlg.findChild<QPushButton*>(ControlName(ResultControlId::SelectAll))->click();
  QKeyEvent copyAsTable(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  QCoreApplication::sendEvent(dlg.View(), &copyAsTable);
  const double tableMs = MillisecondsSince(start);
  const QMimeData* table = QGuiApplication::clipboard()->mimeData();
  std::printf("select all + copy as table:          %8.1f ms  (%lld bytes tab-separated, %lld bytes HTML)\n", tableMs,
              static_cast<long long>(table ? table->data(QStringLiteral("text/plain")).size() : 0),
              static_cast<long long>(table ? table->data(QStringLiteral("text/html")).size() : 0));
  std::printf("RSS after copy as table:             %8.1f MB\n", StatusMegabytes("VmRSS:"));
  QGuiApplication::clipboard()->clear();

  for (const char* name : {"resultdlg_bench_report.html", "resultdlg_bench_report.txt"}) {
    const QString path = QDir(folder).filePath(QString::fromLatin1(name));
    start = Clock::now();
    const bool saved = dlg.SaveTo(path);
    const double ms = MillisecondsSince(start);
    std::printf("SaveTo %-28s %8.1f ms  (%s, %lld bytes)\n", name, ms, saved ? "saved" : "FAILED",
                static_cast<long long>(QFileInfo(path).size()));
    QFile::remove(path);
  }
  std::printf("peak RSS (VmHWM):                    %8.1f MB\n", StatusMegabytes("VmHWM:"));
  return 0;
}
