#pragma once
// The main dialog's progress bar. It paints everything itself: the filled part
// and the empty part in two colours, and over the whole control a centred text,
// the percentage reached or a caption, drawn in the empty part's colour where
// it lies over the filled part and in the filled part's colour elsewhere.

#include <QColor>
#include <QWidget>

#include <string>
#include <string_view>

namespace combicalc {

class CCaptionProgressCtrl : public QWidget {
  Q_OBJECT

 public:
  // Range 0 to 100, position 0, step 1, no caption, text shown. The four
  // colours are taken from the widget's palette now and never change:
  // bar = Highlight, background = Base, text over the background = Highlight,
  // text over the bar = Base.
  explicit CCaptionProgressCtrl(QWidget* parent = nullptr);

  // Stores whether any text is drawn. When the widget has been created and the
  // value changes, the control is scheduled for repainting.
  void SetTextVisible(bool show);

  // Stores both bounds as given, without checks and without repainting. With
  // lower >= upper the control draws nothing.
  void SetRange(int lower, int upper);

  // Returns -1 and changes nothing while the widget has not been created.
  // Otherwise stores `position` (never clamped to the range) and returns the
  // previous one. When lower < upper and the bar's width in whole pixels
  // differs from the width at the last repaint, the control is repainted
  // before this returns.
  int SetPosition(int position);

  // SetPosition(Position() + 1), saturating at the limits of int; returns what
  // SetPosition returns.
  int Step();

  // Sets the GBK caption, drawn instead of the percentage when not empty. When
  // the bytes differ from the current caption, the control is scheduled for
  // repainting; the same caption again causes no repaint.
  void SetCaption(std::string_view gbk);

  // Copies the caption into `buffer`: at most size - 1 bytes, never the first
  // byte of a double-byte character without its second, then a NUL. Returns
  // the number of bytes copied, without the NUL. With size <= 0 or a null
  // buffer nothing is written and 0 is returned.
  int GetCaption(char* buffer, int size) const;

  // The caption, GBK, empty when none is set.
  const std::string& Caption() const { return m_caption; }

  int Position() const { return m_position; }
  int Lower() const { return m_lower; }
  int Upper() const { return m_upper; }
  bool IsTextVisible() const { return m_showText; }

  // The bar's width in pixels at the last repaint from SetPosition; -1 before
  // the first one and after every resize.
  int BarWidth() const { return m_barWidth; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  double Fraction() const;

  int m_position = 0;
  int m_step = 1;
  int m_upper = 100;
  int m_lower = 0;
  std::string m_caption;
  bool m_showText = true;
  int m_barWidth = -1;
  QColor m_barColor;
  QColor m_backgroundColor;
  QColor m_textColorOverBackground;
  QColor m_textColorOverBar;
};

}  // namespace combicalc
