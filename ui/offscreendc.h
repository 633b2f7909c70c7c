#pragma once
// An off-screen drawing surface that lives for one paint: everything is drawn
// into a picture of the exposed rectangle and reaches the target in one copy,
// so a control that paints in layers never shows a half-drawn state.

#include <QImage>
#include <QPainter>
#include <QRect>

#include <optional>

namespace combicalc {

class COffscreenDC {
 public:
  // Prepares drawing for `target`, which must be active. `clipBox` is the
  // exposed rectangle in the target's logical coordinates (for a widget, the
  // paint event's rect()). The surface painter starts with the target's font,
  // pen, brush, background and render hints, and with a translation so that
  // drawing in the target's coordinates lands at the same place. Drawing
  // outside `clipBox` (grown to whole device pixels) is lost, so with an
  // empty `clipBox` all of it is. When the target paints on a printer,
  // Painter() is `target` itself and nothing is copied.
  COffscreenDC(QPainter& target, const QRect& clipBox);

  // Copies the picture onto the target at `clipBox` in one drawImage, pixel
  // for pixel at the target's device pixel ratio; areas that were not drawn
  // leave the target as it was. Does nothing when drawing went straight to
  // the target.
  ~COffscreenDC();

  COffscreenDC(const COffscreenDC&) = delete;
  COffscreenDC& operator=(const COffscreenDC&) = delete;

  // The painter to draw with, valid for the life of this object.
  QPainter& Painter();

  // True when drawing goes to the off-screen picture, false when it goes
  // straight to the target.
  bool IsMemorySurface() const { return m_memorySurface; }

  // The exposed rectangle given at construction.
  const QRect& Rect() const { return m_rect; }

 private:
  QImage m_bitmap;
  QPainter* m_target;
  QRect m_rect;
  bool m_memorySurface;
  // Where the picture lands, in the target's logical coordinates: the exposed
  // rectangle grown to whole device pixels.
  QPointF m_origin;
  std::optional<QPainter> m_painter;
};

}  // namespace combicalc
