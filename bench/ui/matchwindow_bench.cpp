// Times the mass-spectrum window with the largest library, 99 x 99 x 99 =
// 970,299 rows: from the click on "质谱匹配..." to the window painted (index and
// isobar groups made, the group table filled), matching 10,000 peaks with
// three ions, sorting the matches by their error, and typing one m/z into the
// find field.
//
//   matchwindow_bench TEMPLATE BLOCK1 BLOCK2 [--grab FILE.png]
//
// The library is that of run_bench; the peaks those of ms_bench. Runs on the
// offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTreeView>
#include <cstdio>
#include <cstring>
#include <optional>

#include "bench/benchsupport.h"
#include "io/gbk.h"
#include "model/headlessservices.h"
#include "ms/matchtable.h"
#include "run/combination.h"
#include "run/report.h"
#include "ui/matchmodel.h"
#include "ui/matchwindow.h"
#include "ui/resultdlg.h"

namespace {

using namespace combicalc;
using bench::Clock;
using bench::MillisecondsSince;

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s TEMPLATE BLOCK1 BLOCK2 [--grab FILE.png]\n", argv[0]);
    return 1;
  }
  const char* grab = argc > 5 && std::strcmp(argv[4], "--grab") == 0 ? argv[5] : nullptr;
  CCalcModel model;
  if (!bench::LoadBenchLibrary(model, argv + 1)) return 1;
  bench::CStderrServices services;
  const std::optional<CCombinationResult> result = RunCombination(model, services);
  if (!result) return 2;

  CResultDlg dialog;
  dialog.SetResult(&*result);
  dialog.SetReportText(WriteReport(*result).plain);
  dialog.show();
  QApplication::processEvents();

  auto t0 = Clock::now();
  dialog.OnMatchWindow();
  CMatchWindow* window = dialog.MatchWindow();
  QApplication::processEvents();
  window->repaint();
  const double open = MillisecondsSince(t0);

  // The peaks of ms_bench, pasted.
  const CLibraryMasses library(*result);
  const CMassIndex index(library);
  const CIon& protonated = *FindIon("[M+H]+");
  const double low = protonated.Mz(index.MassAt(0)), high = protonated.Mz(index.MassAt(index.Size() - 1));
  QString peaks;
  for (size_t i = 0; i < 5000; ++i) {
    peaks += QString::number(protonated.Mz(index.MassAt((i * 194) % index.Size())) * (1 + 2e-6), 'f', 6) + '\n';
    peaks += QString::number(low + (high - low) * static_cast<double>(i) / 5000.0, 'f', 6) + '\n';
  }
  window->SetPeakText(peaks);
  window->SetIons({FindIon("[M+H]+"), FindIon("[M+Na]+"), FindIon("[M+K]+")});
  t0 = Clock::now();
  if (!window->OnMatch()) return 4;
  window->repaint();
  const double match = MillisecondsSince(t0);
  const int matchRows = window->MatchView()->model()->rowCount();

  t0 = Clock::now();
  window->MatchView()->sortByColumn(5, Qt::AscendingOrder);
  window->repaint();
  const double sort = MillisecondsSince(t0);

  auto* find = window->findChild<QLineEdit*>(QStringLiteral("find"));
  t0 = Clock::now();
  find->setText(QString::number(protonated.Mz(index.MassAt(index.Size() / 2)), 'f', 4));
  window->repaint();
  const double typed = MillisecondsSince(t0);

  if (grab) window->grab().save(QString::fromLocal8Bit(grab));
  std::printf("rows                               %d\n", result->RowCount());
  std::printf("click to the window painted        %.0f ms  (%d isobar rows)\n", open,
              window->IsobarView()->model()->rowCount());
  std::printf("match 10,000 pasted peaks, painted %.0f ms  (%d table rows)\n", match, matchRows);
  std::printf("sort the matches by error          %.0f ms\n", sort);
  std::printf("type one m/z, candidates painted   %.0f ms  (%d rows)\n", typed,
              window->MatchView()->model()->rowCount());
  std::printf("peak memory                        %.0f MB\n", bench::StatusMegabytes("VmHWM:"));
  return 0;
}
