// Times imports into the main dialog, as "注入" makes them once the file is
// chosen: ten times the lines should take about ten times as long, and a line
// of 10 MB should import and paint in a moment.
//
//   import_bench
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/benchsupport.h"
#include "io/file.h"
#include "ui/calcdlg.h"

namespace {

using namespace combicalc;

// A list file of distinct alkanes, so that no line is a duplicate.
std::string Alkanes(int n) {
  std::string bytes;
  for (int i = 1; i <= n; ++i) {
    bytes.append("C").append(std::to_string(i)).append("H").append(std::to_string(2 * i + 2)).append("\r\n");
  }
  return bytes;
}

double ImportMs(CCalcDlg& dlg, ListKind kind, const std::string& bytes) {
  const QString path = QDir::temp().filePath(QStringLiteral("combicalc-import-bench.txt"));
  std::string reason;
  if (!WriteFileSafely(QFile::encodeName(path).toStdString(), bytes, reason)) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(path), reason.c_str());
    std::exit(1);
  }
  dlg.FocusField(ExpressionField(kind));
  const auto start = bench::Clock::now();
  dlg.ImportFile(path);
  QCoreApplication::processEvents();
  const double ms = bench::MillisecondsSince(start);
  QFile::remove(path);
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  CCalcDlg dlg;
  dlg.show();
  QCoreApplication::processEvents();

  const double small = ImportMs(dlg, ListKind::Block2, Alkanes(2000));
  const double large = ImportMs(dlg, ListKind::Block1, Alkanes(20000));
  std::printf("import of 2,000 lines:   %8.1f ms\n", small);
  std::printf("import of 20,000 lines:  %8.1f ms  (%.1f times the 2,000)\n", large, large / small);

  std::string huge(10 * 1024 * 1024, 'H');
  huge.front() = 'C';
  const double hugeMs = ImportMs(dlg, ListKind::Template, huge + "\r\n");
  auto* list = static_cast<QListWidget*>(dlg.Control(ListControl(ListKind::Template)));
  const auto start = bench::Clock::now();
  list->viewport()->repaint();
  std::printf("import of one 10 MB line: %7.1f ms, then a repaint of its list %.1f ms\n", hugeMs,
              bench::MillisecondsSince(start));
  std::printf("peak RSS (VmHWM):        %8.1f MB\n", bench::StatusMegabytes("VmHWM:"));
  return 0;
}
