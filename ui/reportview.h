#pragma once
// A read-only view for plain-text reports of up to millions of lines.

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QPoint>
#include <QRawFont>
#include <QRect>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace combicalc {

// A place between two characters of a report: before byte `byte` of line `line`,
// counting bytes from the start of the line without its line end. Because a
// single-byte character takes one cell of the grid and a double-byte character
// two, `byte` is also the grid column of that place. {LineCount(), 0} is the end
// of the report, after the line end of its last line.
struct ReportPos {
  std::size_t line = 0;
  std::size_t byte = 0;
  friend constexpr auto operator<=>(const ReportPos&, const ReportPos&) = default;
};

// Shows a GBK report on a fixed character grid, so that its columns line up in
// any font, and lets the user select and copy its text. Only the visible lines
// are laid out and painted; the report is kept as bytes plus an index of line
// starts. Lines end in CR LF or LF; the line ends are not drawn.
class CReportView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit CReportView(QWidget* parent = nullptr);
  ~CReportView() override;

  // Replaces the report (moved in, not copied), clears the selection and
  // scrolls to the top. A line end after the last line does not start another
  // line; an empty report has no lines.
  void SetReport(std::string gbkBytes);
  // The report as given to SetReport.
  const std::string& Report() const { return m_report; }
  // Number of lines of the report.
  std::size_t LineCount() const { return m_lineStarts.size(); }
  // The bytes of line `line` (< LineCount()) without its line end.
  std::string_view Line(std::size_t line) const;
  // Cells of the longest line, which the horizontal scroll bar counts.
  std::size_t ColumnCount() const { return m_columnCount; }

  // Selects the whole report, including the line end of the last line.
  void SelectAll();
  // Selects the text between two places, in either order; the keyboard caret
  // goes to `to`. A place beyond the end of its line is taken as the line's end,
  // a line beyond the last as the end of the report. A place inside a
  // double-byte character moves outward so the character is selected whole.
  void Select(ReportPos from, ReportPos to);
  // Selects lines firstLine to lastLine whole, the line end of the last one
  // included, and scrolls so that they show (the first one when not all fit).
  // Lines beyond the last are taken as the last; an empty report selects nothing.
  void SelectLines(std::size_t firstLine, std::size_t lastLine);
  // True when at least one byte is selected.
  bool HasSelection() const { return m_anchor != m_caret; }
  // The selected bytes exactly as in the report, line ends inside included.
  std::string SelectedBytes() const;
  // Start and end of the selection (equal, at the caret, when nothing is selected).
  ReportPos SelectionStart() const;
  ReportPos SelectionEnd() const;
  // Puts the selected text, converted to Unicode, on the system clipboard as
  // plain text. Does nothing when nothing is selected.
  void Copy() const;

  // Keeps the selection highlighted in the active colours while the view does
  // not have the focus (off: the inactive colours are used then).
  void SetSelectionAlwaysVisible(bool on);
  bool SelectionAlwaysVisible() const { return m_selectionAlwaysVisible; }

  // The character boundary nearest to a point of the viewport, as a click there
  // would place it: on the line under the point (the first or last line when
  // the point is beyond them), never inside a double-byte character. Returns
  // {0, 0} for an empty report.
  ReportPos PositionAt(QPoint viewportPoint) const;
  // The viewport rectangle of the character that starts at `pos`: one cell wide
  // for a single-byte character or the end of a line, two for a double-byte
  // character. May lie outside the viewport.
  QRect CellRect(ReportPos pos) const;
  // Viewport x of the left edge of grid column `column` at the current scroll position.
  int ColumnX(std::size_t column) const;
  // Width of one grid cell and height of one line, in pixels, for the current font.
  int CellWidth() const { return m_cellWidth; }
  int LineHeight() const { return m_lineHeight; }

 signals:
  // The selection or the caret changed.
  void SelectionChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void changeEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  // One glyph of a character, placed relative to the left edge of the
  // character's cells and to the baseline.
  struct GlyphPiece {
    std::uint32_t glyph = 0;
    std::uint16_t font = 0;
    QPointF offset;
  };
  // Where the glyphs of one character are in m_glyphPieces.
  struct GlyphSlot {
    std::uint32_t first = 0;
    std::uint16_t count = 0;
    bool known = false;
  };

  std::size_t LineStart(std::size_t line) const { return m_lineStarts[line]; }
  std::size_t LineContentEnd(std::size_t line) const;
  std::size_t OffsetOf(ReportPos pos) const;
  ReportPos PosOf(std::size_t offset) const;
  std::size_t FirstVisibleLine() const;
  std::size_t FirstVisibleColumn() const;
  int FullyVisibleRows() const;
  int FullyVisibleColumns() const;

  void UpdateMetrics();
  void UpdateScrollBars();
  void SetCaret(std::size_t offset, bool extend, bool ensureVisible);
  void EnsureVisible(std::size_t offset);
  void MoveCaretVertically(std::ptrdiff_t lines, bool extend);
  void SelectWordAt(QPoint viewportPoint);
  void AutoScroll();

  const GlyphSlot& GlyphsFor(std::uint16_t key);
  std::uint16_t RawFontIndex(const QRawFont& font);

  std::string m_report;
  std::vector<std::size_t> m_lineStarts;
  std::size_t m_columnCount = 0;

  // Byte offsets into m_report, always on character boundaries and never inside
  // a line end; the selection lies between them.
  std::size_t m_anchor = 0;
  std::size_t m_caret = 0;
  // The column that vertical caret moves try to keep; reset by other moves.
  std::size_t m_preferredColumn = 0;
  bool m_keepPreferredColumn = false;

  bool m_selectionAlwaysVisible = false;
  bool m_dragging = false;
  QPoint m_lastDragPoint;
  QBasicTimer m_autoScrollTimer;

  int m_cellWidth = 1;
  int m_lineHeight = 1;
  int m_ascent = 0;

  // Glyphs of every character drawn so far, by character code: a single byte, or
  // lead byte * 256 + trail byte. Filled on first use; cleared when the font changes.
  std::vector<GlyphSlot> m_glyphSlots;
  std::vector<GlyphPiece> m_glyphPieces;
  std::vector<QRawFont> m_rawFonts;
};

}  // namespace combicalc
