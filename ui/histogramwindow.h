#pragma once
// The picture of a run's values: a histogram with its axes and units, the mean
// and the range written on it, and the bin under the mouse told with its range
// and count. One painting serves the window, the PNG and the SVG files.

#include <QDialog>
#include <QRectF>
#include <QString>
#include <string>

#include "io/file.h"
#include "run/histogram.h"

class QPainter;
class QPushButton;

namespace combicalc {

// The size of a saved picture, in pixels (PNG) or points (SVG).
inline constexpr int kHistogramPictureWidth = 960;
inline constexpr int kHistogramPictureHeight = 600;

// Paints the histogram filling rect: the title, a line with the count, the
// mean and the range, the bars, the axes with their ticks and units, a dashed
// line at the mean; bar hoverBin (-1: none) is highlighted and told in a box.
// A histogram without bins paints the title and a line saying so.
void PaintHistogram(QPainter& painter, const QRectF& rect, const CHistogram& histogram, int hoverBin = -1);

// The bin whose bar column lies under point in a histogram painted into rect,
// -1 outside the bars' area.
int HistogramBinAt(const QRectF& rect, const CHistogram& histogram, QPointF point);

// "120.0 – 125.0 g/mol：1,234 个产物" for a bin.
QString HistogramBinText(const CHistogram& histogram, size_t bin);

// Saves the picture at kHistogramPictureWidth x kHistogramPictureHeight to
// path through CSafeFileWriter: SVG when the name, in lower case, ends in
// ".svg", otherwise PNG. Needs a running QGuiApplication. Returns false with
// the reason in words (the old file stays whole).
[[nodiscard]] bool SaveHistogramPicture(const CHistogram& histogram, const QString& path, CFileFault& fault,
                                        PipeWait wait);

// The same for a caller without a window system (the command-line tool): runs
// an off-screen application for the drawing when none is running.
[[nodiscard]] bool RenderHistogramFile(const CHistogram& histogram, const std::string& path, std::string& reason);

// The widget that shows the histogram and follows the mouse.
class CHistogramView : public QWidget {
  Q_OBJECT
 public:
  explicit CHistogramView(const CHistogram& histogram, QWidget* parent = nullptr);

  int HoveredBin() const { return m_hover; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  const CHistogram& m_histogram;
  int m_hover = -1;
};

// The window of "分布图": the view, "另存为..." (PNG or SVG) and "关闭".
class CHistogramWindow : public QDialog {
  Q_OBJECT
 public:
  explicit CHistogramWindow(CHistogram histogram, QWidget* parent = nullptr);

  CHistogramView* View() const { return m_view; }
  const CHistogram& Histogram() const { return m_histogram; }

  // "另存为...": asks for a file name (PNG or SVG) and saves.
  void OnSaveAs();
  // Saves to path without asking; a failure is shown in a message box naming
  // the file and the reason. Returns whether it was saved.
  bool SaveTo(const QString& path);

 private:
  CHistogram m_histogram;
  CHistogramView* m_view = nullptr;
};

}  // namespace combicalc
