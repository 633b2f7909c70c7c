#include "captionprogressctrl.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cstring>
#include <limits>

#include "io/gbk.h"
#include "ui/gbkstring.h"
#include "ui/offscreendc.h"

namespace combicalc {

namespace {

// Positions are not clamped to the range, so a product can leave int; the
// conversion of such a double would be undefined.
int TruncateToInt(double value) {
  constexpr double kLowest = std::numeric_limits<int>::min();
  constexpr double kHighest = std::numeric_limits<int>::max();
  return static_cast<int>(std::clamp(value, kLowest, kHighest));
}

}  // namespace

CCaptionProgressCtrl::CCaptionProgressCtrl(QWidget* parent)
    : QWidget(parent),
      m_barColor(palette().color(QPalette::Highlight)),
      m_backgroundColor(palette().color(QPalette::Base)),
      m_textColorOverBackground(palette().color(QPalette::Highlight)),
      m_textColorOverBar(palette().color(QPalette::Base)) {
  // Every paint covers the whole control, so an erased background would only flicker.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAutoFillBackground(false);
}

void CCaptionProgressCtrl::SetTextVisible(bool show) {
  if (testAttribute(Qt::WA_WState_Created) && show != m_showText) update();
  m_showText = show;
}

void CCaptionProgressCtrl::SetRange(int lower, int upper) {
  m_lower = lower;
  m_upper = upper;
}

int CCaptionProgressCtrl::SetPosition(int position) {
  if (!testAttribute(Qt::WA_WState_Created)) return -1;
  const int previous = m_position;
  m_position = position;
  if (m_lower < m_upper) {
    const int barWidth = TruncateToInt(width() * Fraction());
    // The run steps once per product; most steps do not move the edge by a whole pixel.
    if (barWidth != m_barWidth) {
      m_barWidth = barWidth;
      // The run holds the event loop, so only a synchronous paint shows progress.
      repaint();
    }
  }
  return previous;
}

int CCaptionProgressCtrl::Step() {
  const long long next = static_cast<long long>(m_position) + m_step;
  return SetPosition(
      static_cast<int>(std::clamp<long long>(next, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
}

void CCaptionProgressCtrl::SetCaption(std::string_view gbk) {
  if (gbk == m_caption) return;
  m_caption.assign(gbk);
  update();
}

int CCaptionProgressCtrl::GetCaption(char* buffer, int size) const {
  if (buffer == nullptr || size <= 0) return 0;
  const size_t room = static_cast<size_t>(size) - 1;
  size_t copied = 0;
  while (copied < m_caption.size()) {
    const bool pair = copied + 1 < m_caption.size() && IsGbkLeadByte(static_cast<unsigned char>(m_caption[copied])) &&
                      IsGbkTrailByte(static_cast<unsigned char>(m_caption[copied + 1]));
    const size_t length = pair ? 2 : 1;
    if (copied + length > room) break;
    copied += length;
  }
  std::memcpy(buffer, m_caption.data(), copied);
  buffer[copied] = '\0';
  return static_cast<int>(copied);
}

void CCaptionProgressCtrl::paintEvent(QPaintEvent* event) {
  if (m_lower >= m_upper) return;
  const double fraction = Fraction();
  QPainter target(this);
  COffscreenDC dc(target, event->rect());
  QPainter& painter = dc.Painter();

  const QRect client = rect();
  // Outside the range the edge would leave the control; keep both parts inside it.
  const int barRight = std::clamp(client.left() + TruncateToInt(client.width() * fraction), client.left(),
                                  client.left() + client.width());
  const QRect barPart(client.left(), client.top(), barRight - client.left(), client.height());
  const QRect emptyPart(barRight, client.top(), client.left() + client.width() - barRight, client.height());
  painter.fillRect(barPart, m_barColor);
  painter.fillRect(emptyPart, m_backgroundColor);
  if (!m_showText) return;

  const QString text =
      m_caption.empty() ? QString::asprintf("%d%%", TruncateToInt(fraction * 100.0)) : GbkToQString(m_caption);
  painter.setBackgroundMode(Qt::TransparentMode);
  // The same text at the same place twice, each clipped to one part, so that
  // a character cut by the edge changes colour exactly at the edge pixel.
  const auto drawTextIn = [&](const QRect& part, const QColor& color) {
    if (part.isEmpty()) return;
    painter.setClipRect(part);
    painter.setPen(color);
    painter.drawText(client, Qt::AlignCenter | Qt::TextSingleLine, text);
  };
  drawTextIn(barPart, m_textColorOverBar);
  drawTextIn(emptyPart, m_textColorOverBackground);
}

void CCaptionProgressCtrl::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The same position maps to another width now, and the old bar is gone.
  m_barWidth = -1;
}

double CCaptionProgressCtrl::Fraction() const {
  return (static_cast<double>(m_position) - m_lower) / (static_cast<double>(m_upper) - m_lower);
}

}  // namespace combicalc
