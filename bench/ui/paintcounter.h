#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace combicalc::bench {

// Counts the paint events of a widget.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  int count = 0;

  // Processes events until the widget has been painted once more than before.
  void WaitForPaint(int before) const {
    while (count == before) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }
};

}  // namespace combicalc::bench
