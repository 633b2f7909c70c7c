#pragma once
// A read-only view for plain-text reports of up to millions of lines.

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QPoint>
#include <QRect>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "ui/glyphcache.h"
#include "view/reporttext.h"

class QMenu;

namespace combicalc {

class CTableText;

// The font of the report view in the result dialog: a monospaced Latin font
// whose zero is plainly apart from O for single-byte characters, then CJK
// fonts for double-byte ones (see CReportView::CellWidth).
QFont ReportViewFont();

// Shows a GBK report on a fixed character grid, so that its columns line up in
// any font, and lets the user select and copy its text. Only the visible lines
// are laid out and painted; the report is kept as bytes plus an index of line
// starts. Lines end in CR LF or LF; the line ends are not drawn.
class CReportView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit CReportView(QWidget* parent = nullptr);
  ~CReportView() override;

  // Fills `table` with the fields of report lines firstLine to lastLine (both
  // included); lines that hold no fields (rules, blank lines) are left out.
  using TableSource = std::function<void(std::size_t firstLine, std::size_t lastLine, CTableText& table)>;

  // Replaces the report (moved in, not copied), clears the selection and
  // scrolls to the top. A line end after the last line does not start another
  // line; an empty report has no lines.
  void SetReport(std::string gbkBytes);
  // Shows lines made on demand instead (see IReportLines), as SetReport does.
  void SetLines(std::shared_ptr<const IReportLines> lines);
  // The report as given to SetReport (empty for lines made on demand).
  const std::string& Report() const { return m_text.Report(); }
  // Number of lines of the report.
  std::size_t LineCount() const { return m_text.LineCount(); }
  // The bytes of line `line` (< LineCount()) without its line end.
  std::string_view Line(std::size_t line) const { return m_text.Line(line); }
  // Cells of the longest line, which the horizontal scroll bar counts.
  std::size_t ColumnCount() const { return m_text.ColumnCount(); }
  // The text, the caret and the selection behind the view.
  const CReportText& Text() const { return m_text; }

  // Selects the whole report, including the line end of the last line.
  void SelectAll();
  // Selects the text between two places, in either order; the keyboard caret
  // goes to `to`. A place beyond the end of its line is taken as the line's end,
  // a line beyond the last as the end of the report. A place inside a
  // double-byte character moves outward so the character is selected whole.
  void Select(ReportPos from, ReportPos to);
  // Selects lines firstLine to lastLine whole, with the line end of the last,
  // and scrolls so that the first of them is in view (clamped to the report).
  void SelectLines(std::size_t firstLine, std::size_t lastLine);
  // True when at least one byte is selected.
  bool HasSelection() const { return m_text.HasSelection(); }
  // The selected bytes exactly as in the report, line ends inside included.
  std::string SelectedBytes() const { return m_text.SelectedBytes(); }
  // Start and end of the selection (equal, at the caret, when nothing is selected).
  ReportPos SelectionStart() const { return m_text.SelectionStart(); }
  ReportPos SelectionEnd() const { return m_text.SelectionEnd(); }
  // Puts the selected text, converted to Unicode, on the system clipboard as
  // plain text. Does nothing when nothing is selected.
  void Copy() const;

  // Where "复制为表格" takes the fields of the selected lines from; without a
  // source (the default) that command is unavailable.
  void SetTableSource(TableSource source);
  bool HasTableSource() const { return static_cast<bool>(m_tableSource); }
  // "复制为表格" (Ctrl+Shift+C): the lines that hold a selected character, as
  // rows of fields, on the clipboard twice: tab-separated text (text/plain) and
  // an HTML table (text/html), so that a paste into a spreadsheet gives one cell
  // per field. Does nothing when nothing is selected or there is no source.
  void CopyAsTable() const;
  // The context menu: 复制, 复制为表格 and 全选, enabled as they apply. The
  // caller owns the menu.
  QMenu* CreateContextMenu();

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
  // Width of one grid cell and height of one line, in pixels, for the current
  // font. When the font names several families, the first draws single-byte
  // characters and the others double-byte ones; the cell fits a digit of the
  // first and half a Chinese character of the others.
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
  void contextMenuEvent(QContextMenuEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  std::size_t FirstVisibleLine() const;
  std::size_t FirstVisibleColumn() const;
  int FullyVisibleRows() const;
  int FullyVisibleColumns() const;
  // The fractional grid column under viewport x.
  double ColumnAt(int x) const;

  // After a new report: no drag, scrolled to the top, told.
  void Reset();
  void UpdateMetrics();
  void UpdateScrollBars();
  // After the model's caret or selection changed: repaint and tell.
  void SelectionMoved(bool ensureVisible);
  void EnsureVisible(std::size_t offset);
  void AutoScroll();

  CReportText m_text;
  TableSource m_tableSource;

  bool m_selectionAlwaysVisible = false;
  bool m_dragging = false;
  QPoint m_lastDragPoint;
  QBasicTimer m_autoScrollTimer;

  int m_cellWidth = 1;
  int m_lineHeight = 1;
  int m_ascent = 0;
  CGlyphCache m_glyphs;
};

}  // namespace combicalc
