// Times the result dialog's saves of the largest library as a table, written
// in the background: how long each takes, how long the dialog's event loop
// went without turning meanwhile (the longest gap between ticks of a 10 ms
// timer), and how soon 取消 pressed midway ends an XLSX save, with the old
// file whole and no temporary file left.
//
//   tablesave_bench TEMPLATE BLOCK1 BLOCK2 [FOLDER]
//
// The library of the benchmark figures (bench/benchsupport.h); the files go to
// FOLDER (default: the temporary folder). Runs on the offscreen platform unless
// QT_QPA_PLATFORM says otherwise.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <optional>

#include "bench/benchsupport.h"
#include "run/report.h"
#include "ui/controlids.h"
#include "ui/resultdlg.h"

namespace {

using namespace combicalc;
using bench::Clock;
using bench::MillisecondsSince;

// The longest time the event loop went without a tick while it lives.
class CLoopGaps {
 public:
  CLoopGaps() {
    m_timer.setInterval(10);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      const Clock::time_point now = Clock::now();
      m_longest = std::max(m_longest, std::chrono::duration<double, std::milli>(now - m_last).count());
      m_last = now;
      ++m_ticks;
    });
    m_last = Clock::now();
    m_timer.start();
  }
  double LongestMs() const { return m_longest; }
  int Ticks() const { return m_ticks; }

 private:
  QTimer m_timer;
  Clock::time_point m_last;
  double m_longest = 0;
  int m_ticks = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  QApplication app(argc, argv);
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s TEMPLATE BLOCK1 BLOCK2 [FOLDER]\n", argv[0]);
    return 1;
  }
  const QDir folder(argc > 4 ? QString::fromLocal8Bit(argv[4]) : QDir::tempPath());

  CCalcModel model;
  if (!bench::LoadBenchLibrary(model, argv + 1)) return 1;
  bench::CStderrServices services;
  const std::optional<CCombinationResult> result = RunCombination(model, services);
  if (!result) return 1;
  std::printf("rows: %d\n", result->RowCount());

  CResultDlg dlg;
  dlg.SetResult(&*result);
  dlg.show();

  for (const char* name : {"bench-table.xlsx", "bench-table.csv"}) {
    const QString path = folder.filePath(QString::fromLatin1(name));
    QFile::remove(path);
    const Clock::time_point start = Clock::now();
    const CLoopGaps gaps;
    const bool saved = dlg.SaveTo(path);
    std::printf("%s: %s in %.0f ms, %.1f MB; the event loop turned %d times, the longest gap %.0f ms\n", name,
                saved ? "saved" : "NOT saved", MillisecondsSince(start), static_cast<double>(QFile(path).size()) / 1e6,
                gaps.Ticks(), gaps.LongestMs());
  }

  // 取消 one second into an XLSX save over an old file.
  const QString path = folder.filePath(QStringLiteral("bench-table.xlsx"));
  const qint64 oldSize = QFile(path).size();
  const QStringList before = folder.entryList(QDir::Files | QDir::Hidden);
  Clock::time_point cancelled;
  QTimer::singleShot(1000, &dlg, [&] {
    cancelled = Clock::now();
    dlg.findChild<QPushButton*>(ControlName(ResultControlId::CancelSave))->click();
  });
  const bool saved = dlg.SaveTo(path);
  std::printf("取消 after 1 s: %s, ended %.0f ms after the click; old file %s, %s\n", saved ? "saved" : "stopped",
              MillisecondsSince(cancelled), QFile(path).size() == oldSize ? "whole" : "CHANGED",
              folder.entryList(QDir::Files | QDir::Hidden) == before ? "no file left" : "FILES LEFT");
  QFile::remove(path);
  QFile::remove(folder.filePath(QStringLiteral("bench-table.csv")));
  return 0;
}
