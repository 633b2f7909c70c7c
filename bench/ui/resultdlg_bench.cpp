// Times the result dialog with the largest library, 99 x 99 x 99 = 970,299 rows:
// from constructing the dialog with the report to its first paint, "全选" +
// "复制", and saving the HTML report (written from the run's rows) and the plain
// report.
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
#include <QPushButton>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

#include "chem/gbk.h"
#include "model/calcmodel.h"
#include "model/headlessservices.h"
#include "model/listfile.h"
#include "model/texts.h"
#include "run/combination.h"
#include "run/report.h"
#include "ui/reportview.h"
#include "ui/resultdlg.h"

namespace {

using namespace combicalc;
using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Resident set size figures in MB, from /proc/self/status.
double StatusMegabytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t length = std::strlen(field);
  while (std::getline(status, line)) {
    if (line.compare(0, length, field) == 0) return std::stod(line.substr(length + 1)) / 1024.0;
  }
  return -1;
}

class Quiet : public CHeadlessServices {
 public:
  void Message(std::string_view text, std::string_view, MessageIcon) override {
    std::fprintf(stderr, "%s\n", GbkToUtf8(text).c_str());
  }
};

struct StringSink : IReportSink {
  void Write(std::string_view bytes) override { text.append(bytes); }
  std::string text;
};

// Counts the paint events of a widget.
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

std::optional<CCombinationResult> Run(char** lists) {
  const char* starts[3] = {"1", "A1", "1"};
  CCalcModel model;
  for (ListKind kind : kAllKinds) {
    std::string bytes, reason;
    if (!ReadFileBytes(lists[Index(kind)], bytes, reason)) {
      std::fprintf(stderr, "%s: %s\n", lists[Index(kind)], reason.c_str());
      return std::nullopt;
    }
    for (std::string& line : SplitListLines(bytes)) {
      if (!line.empty()) model.List(kind).Append(std::move(line));
    }
    model.List(kind).startNumber = starts[Index(kind)];
    model.List(kind).direction = NumberingDirection::Increase;
  }
  model.combinationOrder = TextGbk(modeltext::kOrderTB1B2);
  model.symbolDisplay = SymbolDisplay::Symbol;
  Quiet services;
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
  StringSink plain;
  WriteReport(*result, &plain, nullptr);
  const std::size_t plainBytes = plain.text.size();
  std::printf("plain report written:                %8.1f ms  (%d rows, %zu bytes)\n", MillisecondsSince(start),
              result->RowCount(), plainBytes);
  std::printf("RSS with the plain report:           %8.1f MB\n", StatusMegabytes("VmRSS:"));

  start = Clock::now();
  CResultDlg dlg;
  dlg.SetResult(&*result);
  dlg.SetReportText(std::move(plain.text));
  PaintCounter paints(dlg.View()->viewport());
  dlg.show();
  while (paints.count == 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  std::printf("dialog constructed to first paint:   %8.1f ms  (%zu lines)\n", MillisecondsSince(start),
              dlg.View()->LineCount());
  if (grabPath != nullptr) {
    const bool saved = dlg.grab().save(QString::fromLocal8Bit(grabPath));
    std::printf("grab saved to %s: %s\n", grabPath, saved ? "yes" : "NO");
  }

  start = Clock::now();
  dlg.findChild<QPushButton*>(QStringLiteral("1042"))->click();
  dlg.findChild<QPushButton*>(QStringLiteral("1043"))->click();
  const double copyMs = MillisecondsSince(start);
  std::printf("select all + copy (全选 + 复制):     %8.1f ms  (%lld UTF-16 units on the clipboard)\n", copyMs,
              static_cast<long long>(QGuiApplication::clipboard()->text().size()));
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
