#include "offscreendc.h"

#include <QPaintDevice>
#include <QPaintEngine>

namespace combicalc {

namespace {

// A printer has no pixels to copy to, and a picture the size of a page would
// only cost memory, so printing draws straight on the target.
bool PaintsOnPrinter(const QPainter& target) {
  const QPaintDevice* device = target.device();
  return device != nullptr && device->devType() == QInternal::Printer;
}

// A widget's painter is redirected to the backing store (or to a grab's
// pixmap); that device, not the widget, decides how many pixels there are.
qreal DevicePixelRatioOf(const QPainter& target) {
  const QPaintEngine* engine = target.paintEngine();
  const QPaintDevice* device =
      engine != nullptr && engine->paintDevice() != nullptr ? engine->paintDevice() : target.device();
  return device != nullptr ? device->devicePixelRatio() : 1.0;
}

}  // namespace

COffscreenDC::COffscreenDC(QPainter& target, const QRect& clipBox)
    : m_target(&target), m_rect(clipBox), m_memorySurface(target.isActive() && !PaintsOnPrinter(target)) {
  if (!m_memorySurface) return;
  const qreal ratio = DevicePixelRatioOf(target);
  // Grown to whole device pixels so that a fractional ratio copies without resampling.
  const QRect devicePixels = QRectF(QPointF(clipBox.topLeft()) * ratio, QSizeF(clipBox.size()) * ratio).toAlignedRect();
  m_origin = QPointF(devicePixels.topLeft()) / ratio;
  // An empty exposed rectangle still gets a surface, so that its drawing is discarded.
  m_bitmap = QImage(devicePixels.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
  m_bitmap.setDevicePixelRatio(ratio);
  // Transparent, so that what is not drawn leaves the target as it was, the
  // same as when drawing straight on it.
  m_bitmap.fill(Qt::transparent);
  m_painter.emplace(&m_bitmap);
  m_painter->translate(-m_origin);
  // A painter on an image starts with the application's font; the caller
  // expects the one its widget painter was given.
  m_painter->setFont(target.font());
  m_painter->setPen(target.pen());
  m_painter->setBrush(target.brush());
  m_painter->setBackground(target.background());
  m_painter->setBackgroundMode(target.backgroundMode());
  m_painter->setRenderHints(target.renderHints());
  m_painter->setLayoutDirection(target.layoutDirection());
}

COffscreenDC::~COffscreenDC() {
  if (!m_memorySurface) return;
  m_painter.reset();
  if (!m_rect.isEmpty()) m_target->drawImage(m_origin, m_bitmap);
}

QPainter& COffscreenDC::Painter() { return m_memorySurface ? *m_painter : *m_target; }

}  // namespace combicalc
