// Times CReportView on a report as large as a full combination run writes:
// 99 x 99 x 99 = 970,299 rows plus the header, about 85 MB of GBK text.
//
//   reportview_bench [--grab FILE.png]
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise. With
// --grab, the first screen of the report (with a few lines selected) is also
// saved as an image, to check the grid and the Chinese text by eye.
#include <sys/resource.h>
#include <QApplication>
#include <QClipboard>
#include <QFont>
#include <QImage>
#include <QKeyEvent>
#include <QScrollBar>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "bench/benchsupport.h"
#include "io/gbk.h"
#include "ui/reportview.h"

namespace {

using combicalc::bench::Clock;
using combicalc::bench::MillisecondsSince;
using combicalc::bench::StatusMegabytes;

// Builds a synthetic report in memory, hands it to a shown view and times the view's main
// operations one after another. MakeReport cycles through the small table of formulas and weights,
// so no input files or chemistry code are needed. main then measures loading, a jump to the end,
// paging, copying and painting a full selection, with Repaint making each display step include its
// painting. The steps share one view, so each starts from the scroll position and selection the
// previous one left.
struct Block {
  const char* formula;
  double weight;
};

// Building blocks with their molar masses, enough variety for realistic rows.
constexpr Block kBlocks[] = {
    {"C2H5NO2", 75.0666},   {"C3H7NO2", 89.0932},   {"CH4O", 32.0419},     {"C5H11NO2", 117.1463},
    {"C6H13NO2", 131.1729}, {"C9H11NO2", 165.1891}, {"C3H7NO3", 105.0926}, {"C4H9NO3", 119.1192},
    {"C5H9NO2", 115.1305},  {"C4H7NO4", 133.1027},  {"C5H9NO4", 147.1293}, {"C6H14N2O2", 146.1876},
    {"C2H4O2", 60.0520},    {"C7H6O2", 122.1213},   {"C6H6O", 94.1112},    {"C11H12N2O2", 204.2252},
};
constexpr int kBlockCount = static_cast<int>(sizeof kBlocks / sizeof kBlocks[0]);

// Writes six heading lines, then perPosition cubed rows. At 99 per position a row takes 89 bytes
// with its line end, so reserving 90 for each avoids regrowth, which would blur the memory
// figures.
std::string MakeReport(int perPosition) {
  const std::string dash = "\xA1\xAA";  // the GBK em dash of the arrows
  std::string report;
  report.reserve(static_cast<std::size_t>(perPosition) * perPosition * perPosition * 90 + 4096);
  report += combicalc::TextGbk("                              组合化学库计算结果\r\n");
  char counts[256];
  std::snprintf(counts, sizeof counts,
                "模板分子：%d 个    构建单元一：%d 个    构建单元二：%d 个    共 %d 个化合物\r\n", perPosition,
                perPosition, perPosition, perPosition * perPosition * perPosition);
  report += combicalc::TextGbk(counts);
  report += combicalc::TextGbk("显示方式：分子量\r\n");
  report += "\r\n";
  report +=
      combicalc::TextGbk("  序号  编号组合           模板分子  构建单元一  构建单元二    产物分子      分子量\r\n");
  // 87 dashes match the width of a row without its line end.
  report += std::string(87, '-') + "\r\n";
  char row[256];
  char combination[64];
  int number = 0;
  for (int t = 1; t <= perPosition; ++t) {
    for (int a = 1; a <= perPosition; ++a) {
      for (int b = 1; b <= perPosition; ++b) {
        // The factors 7 and 3 share no divisor with the 16 table entries, so each position still
        // passes through the whole table. For 1, 1, 1 the entries are 1, 7 and 3, and the weight
        // is 89.0932 + 119.1192 + 117.1463 - 36.0306 = 289.3281. The product formula is picked
        // separately and need not agree with that weight.
        const Block& bt = kBlocks[t % kBlockCount];
        const Block& ba = kBlocks[(a * 7) % kBlockCount];
        const Block& bb = kBlocks[(b * 3) % kBlockCount];
        const Block& product = kBlocks[(t + a + b) % kBlockCount];
        const double weight = bt.weight + ba.weight + bb.weight - 2 * 18.0153;
        // The widest case, three times 99, gives 17 bytes with the two-byte dash, which just fills
        // the %-17s column below.
        std::snprintf(combination, sizeof combination, "%d+%d+%d%s>%d%d%d", t, a, b, dash.c_str(), t, a, b);
        const int n =
            std::snprintf(row, sizeof row, "%6d  %-17s%10s +%10s +%10s %s>%12s%12.4f\r\n", ++number, combination,
                          bt.formula, ba.formula, bb.formula, dash.c_str(), product.formula, weight);
        report.append(row, static_cast<std::size_t>(n));
      }
    }
  }
  return report;
}

// repaint() paints at once, where update() would only schedule it, so the caller's timer includes
// the painting; pending events are then handled too.
void Repaint(combicalc::CReportView& view) {
  view.viewport()->repaint();
  QCoreApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before QApplication, which picks its platform plugin when constructed.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const char* grabPath = argc == 3 && std::strcmp(argv[1], "--grab") == 0 ? argv[2] : nullptr;

  combicalc::CReportView view;
  view.setFont(combicalc::ReportViewFont());
  view.resize(1000, 700);
  view.show();
  QCoreApplication::processEvents();

  const double rssBaseline = StatusMegabytes("VmRSS:");
  std::string report = MakeReport(99);
  // Taken now because the report is moved into the view below and must not be read after that.
  const std::size_t reportBytes = report.size();
  const double rssBefore = StatusMegabytes("VmRSS:");
  std::printf("report: %zu bytes (%.1f MB); RSS before building it %.1f MB, with it %.1f MB\n", reportBytes,
              static_cast<double>(reportBytes) / 1048576.0, rssBaseline, rssBefore);

  auto start = Clock::now();
  view.SetReport(std::move(report));
  Repaint(view);
  std::printf("SetReport + first paint:     %8.1f ms  (%zu lines, longest %zu cells)\n", MillisecondsSince(start),
              view.LineCount(), view.ColumnCount());
  std::printf("RSS after SetReport:          %8.1f MB\n", StatusMegabytes("VmRSS:"));

  if (grabPath != nullptr) {
    view.Select({6, 11}, {9, 40});
    const bool saved = view.grab().save(QString::fromLocal8Bit(grabPath));
    std::printf("grab saved to %s: %s\n", grabPath, saved ? "yes" : "NO");
    view.Select({0, 0}, {0, 0});
  }

  start = Clock::now();
  QKeyEvent ctrlEnd(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
  QCoreApplication::sendEvent(&view, &ctrlEnd);
  Repaint(view);
  std::printf("Ctrl+End + paint:            %8.1f ms  (first visible line %d)\n", MillisecondsSince(start),
              view.verticalScrollBar()->value());

  constexpr int kPages = 200;
  // Ctrl+End left the view at the bottom, where the scroll bar would clamp further page steps and
  // nothing would move.
  view.verticalScrollBar()->setValue(0);
  Repaint(view);
  start = Clock::now();
  for (int i = 0; i < kPages; ++i) {
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->value() + view.verticalScrollBar()->pageStep());
    Repaint(view);
  }
  std::printf("page down + paint, average:  %8.2f ms\n", MillisecondsSince(start) / kPages);

  start = Clock::now();
  view.SelectAll();
  view.Copy();
  // Stopped before the clipboard is read back, so fetching the text as a QString is not counted.
  const double copyMs = MillisecondsSince(start);
  const QString copied = QGuiApplication::clipboard()->text();
  std::printf("SelectAll + Copy:            %8.1f ms  (%lld UTF-16 units on the clipboard)\n", copyMs,
              static_cast<long long>(copied.size()));
  // Everything is still selected from SelectAll, so this paint draws the highlight.
  start = Clock::now();
  Repaint(view);
  std::printf("paint with all selected:     %8.1f ms\n", MillisecondsSince(start));

  // The index size is calculated as one size_t per line, about 7.4 MB here, not measured.
  std::printf(
      "peak RSS (VmHWM):             %8.1f MB  (report %.1f MB + index %.1f MB; the copy adds the clipboard text)\n",
      StatusMegabytes("VmHWM:"), static_cast<double>(reportBytes) / 1048576.0,
      static_cast<double>(view.LineCount() * sizeof(std::size_t)) / 1048576.0);
  return 0;
}
