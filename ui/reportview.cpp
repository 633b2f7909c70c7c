#include "reportview.h"

#include <QClipboard>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "io/gbk.h"
#include "ui/gbkstring.h"

namespace combicalc {
namespace {

// Space between the left edge of the viewport and column 0.
constexpr int kLeftMargin = 3;
constexpr int kAutoScrollIntervalMs = 50;
// Copy converts the selection in blocks of about this many bytes.
constexpr std::size_t kCopyBlockBytes = std::size_t{1} << 20;

// Cells taken by the character that starts at `i`: 2 for a lead byte followed by
// a trail byte, otherwise 1 (a lead byte without a trail byte stands alone).
std::size_t CharCells(std::string_view line, std::size_t i) {
  if (i + 1 < line.size() && IsGbkLeadByte(static_cast<unsigned char>(line[i])) &&
      IsGbkTrailByte(static_cast<unsigned char>(line[i + 1]))) {
    return 2;
  }
  return 1;
}

// Start of the character that covers byte `byte`, or the line length when
// `byte` is at or past the end. Walks from the start of the line because a trail
// byte can also look like a lead byte, so no backward scan can pair them.
std::size_t CharStartAt(std::string_view line, std::size_t byte) {
  std::size_t i = 0;
  while (i < line.size()) {
    const std::size_t cells = CharCells(line, i);
    if (byte < i + cells) return i;
    i += cells;
  }
  return line.size();
}

// Classes for double-click word selection: blanks, word characters (ASCII
// letters, digits, '_' and '.', so that "186.1940" is one word), double-byte
// characters, and other punctuation.
int WordClass(std::string_view line, std::size_t i) {
  if (CharCells(line, i) == 2) return 2;
  const auto c = static_cast<unsigned char>(line[i]);
  if (c <= 0x20 || c == 0x7F) return 0;
  if (IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_' || c == '.') return 1;
  return 3;
}

int ClampToInt(std::int64_t value) {
  // Far outside any viewport, and still safe to add a few widths to.
  constexpr std::int64_t kLimit = std::int64_t{1} << 30;
  return static_cast<int>(std::clamp(value, -kLimit, kLimit));
}

int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

CReportView::CReportView(QWidget* parent) : QAbstractScrollArea(parent) {
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setCursor(Qt::IBeamCursor);
  // paintEvent fills every exposed pixel itself.
  viewport()->setAutoFillBackground(false);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  UpdateMetrics();
  UpdateScrollBars();
}

CReportView::~CReportView() = default;

void CReportView::SetReport(std::string gbkBytes) {
  m_report = std::move(gbkBytes);
  m_lineStarts.clear();
  m_columnCount = 0;
  const char* bytes = m_report.data();
  const std::size_t size = m_report.size();
  std::size_t start = 0;
  while (start < size) {
    m_lineStarts.push_back(start);
    const void* lf = std::memchr(bytes + start, '\n', size - start);
    std::size_t next = size;
    std::size_t end = size;
    if (lf != nullptr) {
      end = static_cast<std::size_t>(static_cast<const char*>(lf) - bytes);
      next = end + 1;
      if (end > start && bytes[end - 1] == '\r') --end;
    }
    m_columnCount = std::max(m_columnCount, end - start);
    start = next;
  }
  m_anchor = m_caret = 0;
  m_keepPreferredColumn = false;
  m_dragging = false;
  m_autoScrollTimer.stop();
  UpdateScrollBars();
  verticalScrollBar()->setValue(0);
  horizontalScrollBar()->setValue(0);
  viewport()->update();
  emit SelectionChanged();
}

std::string_view CReportView::Line(std::size_t line) const {
  const std::size_t start = LineStart(line);
  return std::string_view(m_report.data() + start, LineContentEnd(line) - start);
}

std::size_t CReportView::LineContentEnd(std::size_t line) const {
  const std::size_t start = LineStart(line);
  std::size_t end = line + 1 < m_lineStarts.size() ? m_lineStarts[line + 1] : m_report.size();
  if (end > start && m_report[end - 1] == '\n') {
    --end;
    if (end > start && m_report[end - 1] == '\r') --end;
  }
  return end;
}

std::size_t CReportView::OffsetOf(ReportPos pos) const {
  if (pos.line >= LineCount()) return m_report.size();
  const std::size_t start = LineStart(pos.line);
  return start + std::min(pos.byte, LineContentEnd(pos.line) - start);
}

ReportPos CReportView::PosOf(std::size_t offset) const {
  if (m_lineStarts.empty()) return {};
  const auto it = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), offset);
  const auto line = static_cast<std::size_t>(it - m_lineStarts.begin()) - 1;
  if (offset > LineContentEnd(line)) {
    return line + 1 < LineCount() ? ReportPos{line + 1, 0} : ReportPos{LineCount(), 0};
  }
  return {line, offset - LineStart(line)};
}

ReportPos CReportView::SelectionStart() const { return PosOf(std::min(m_anchor, m_caret)); }

ReportPos CReportView::SelectionEnd() const { return PosOf(std::max(m_anchor, m_caret)); }

void CReportView::SelectAll() {
  m_anchor = 0;
  m_caret = m_report.size();
  m_keepPreferredColumn = false;
  viewport()->update();
  emit SelectionChanged();
}

void CReportView::Select(ReportPos from, ReportPos to) {
  const auto boundary = [this](ReportPos pos, bool outwardIsForward) {
    if (pos.line >= LineCount()) return m_report.size();
    const std::string_view line = Line(pos.line);
    const std::size_t byte = std::min(pos.byte, line.size());
    std::size_t start = CharStartAt(line, byte);
    if (start != byte && outwardIsForward) start += CharCells(line, start);
    return LineStart(pos.line) + start;
  };
  const bool forward = from <= to;
  m_anchor = boundary(from, !forward);
  m_caret = boundary(to, forward);
  m_keepPreferredColumn = false;
  viewport()->update();
  emit SelectionChanged();
}

void CReportView::SelectLines(std::size_t firstLine, std::size_t lastLine) {
  if (m_lineStarts.empty()) return;
  const std::size_t last = std::min(std::max(firstLine, lastLine), LineCount() - 1);
  const std::size_t first = std::min(std::min(firstLine, lastLine), last);
  Select(ReportPos{first, 0}, ReportPos{last + 1, 0});
  EnsureVisible(LineStart(last));
  EnsureVisible(LineStart(first));
}

std::string CReportView::SelectedBytes() const {
  const std::size_t from = std::min(m_anchor, m_caret);
  return m_report.substr(from, std::max(m_anchor, m_caret) - from);
}

void CReportView::Copy() const {
  if (!HasSelection()) return;
  std::size_t from = std::min(m_anchor, m_caret);
  const std::size_t to = std::max(m_anchor, m_caret);
  // GBK never has fewer bytes than UTF-16 code units, so this is enough room.
  QString text;
  text.reserve(static_cast<qsizetype>(to - from));
  // Converting in blocks keeps the intermediate UTF-8 copy small. A block ends
  // just after a LF, which is never part of a double-byte character.
  while (from < to) {
    std::size_t cut = to;
    if (to - from > kCopyBlockBytes) {
      const char* searchFrom = m_report.data() + from + kCopyBlockBytes;
      const void* lf = std::memchr(searchFrom, '\n', to - from - kCopyBlockBytes);
      if (lf != nullptr) cut = static_cast<std::size_t>(static_cast<const char*>(lf) - m_report.data()) + 1;
    }
    text.append(GbkToQString(std::string_view(m_report).substr(from, cut - from)));
    from = cut;
  }
  QGuiApplication::clipboard()->setText(text);
}

void CReportView::SetSelectionAlwaysVisible(bool on) {
  if (m_selectionAlwaysVisible == on) return;
  m_selectionAlwaysVisible = on;
  viewport()->update();
}

ReportPos CReportView::PositionAt(QPoint viewportPoint) const {
  if (m_lineStarts.empty()) return {};
  const std::int64_t row = FloorDiv(viewportPoint.y(), m_lineHeight);
  const std::int64_t lastLine = static_cast<std::int64_t>(LineCount()) - 1;
  const auto line = static_cast<std::size_t>(
      std::clamp(static_cast<std::int64_t>(FirstVisibleLine()) + row, std::int64_t{0}, lastLine));
  const std::string_view text = Line(line);
  const double column = static_cast<double>(viewportPoint.x() - kLeftMargin) / m_cellWidth +
                        static_cast<double>(FirstVisibleColumn());
  // The nearest boundary is the one before the first character whose middle lies
  // right of the point.
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t cells = CharCells(text, i);
    if (column < static_cast<double>(i) + static_cast<double>(cells) / 2) break;
    i += cells;
  }
  return {line, i};
}

QRect CReportView::CellRect(ReportPos pos) const {
  std::size_t byte = pos.byte;
  std::size_t cells = 1;
  if (pos.line < LineCount()) {
    const std::string_view line = Line(pos.line);
    byte = std::min(byte, line.size());
    if (byte < line.size()) cells = CharCells(line, byte);
  }
  const std::int64_t top =
      (static_cast<std::int64_t>(pos.line) - static_cast<std::int64_t>(FirstVisibleLine())) * m_lineHeight;
  return QRect(ColumnX(byte), ClampToInt(top), static_cast<int>(cells) * m_cellWidth, m_lineHeight);
}

int CReportView::ColumnX(std::size_t column) const {
  const std::int64_t cells = static_cast<std::int64_t>(column) - static_cast<std::int64_t>(FirstVisibleColumn());
  return ClampToInt(kLeftMargin + cells * m_cellWidth);
}

std::size_t CReportView::FirstVisibleLine() const {
  return static_cast<std::size_t>(std::max(0, verticalScrollBar()->value()));
}

std::size_t CReportView::FirstVisibleColumn() const {
  return static_cast<std::size_t>(std::max(0, horizontalScrollBar()->value()));
}

int CReportView::FullyVisibleRows() const { return std::max(1, viewport()->height() / m_lineHeight); }

int CReportView::FullyVisibleColumns() const {
  return std::max(1, (viewport()->width() - kLeftMargin) / m_cellWidth);
}

void CReportView::UpdateMetrics() {
  const QFontMetrics metrics(font());
  const int digit = metrics.horizontalAdvance(QLatin1Char('0'));
  const int han = metrics.horizontalAdvance(QString(QChar(0x4E2D)));
  m_cellWidth = std::max({1, digit, (han + 1) / 2});
  m_lineHeight = std::max(1, metrics.lineSpacing());
  m_ascent = metrics.ascent();
  m_glyphSlots.clear();
  m_glyphPieces.clear();
  m_rawFonts.clear();
}

void CReportView::UpdateScrollBars() {
  const auto limit = static_cast<std::size_t>(std::numeric_limits<int>::max());
  const auto rangeOf = [limit](std::size_t total, int visible) {
    const auto shown = static_cast<std::size_t>(visible);
    return static_cast<int>(std::min(total > shown ? total - shown : 0, limit));
  };
  QScrollBar* vertical = verticalScrollBar();
  const int rows = FullyVisibleRows();
  vertical->setRange(0, rangeOf(LineCount(), rows));
  vertical->setPageStep(rows);
  vertical->setSingleStep(1);
  vertical->setEnabled(vertical->maximum() > 0);
  QScrollBar* horizontal = horizontalScrollBar();
  const int columns = FullyVisibleColumns();
  horizontal->setRange(0, rangeOf(m_columnCount, columns));
  horizontal->setPageStep(columns);
  horizontal->setSingleStep(1);
  horizontal->setEnabled(horizontal->maximum() > 0);
}

void CReportView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
}

void CReportView::scrollContentsBy(int dx, int dy) {
  // The scroll bars count cells and lines; moving the pixels already painted
  // leaves only the uncovered strip to paint.
  if (std::abs(dx) > FullyVisibleColumns() || std::abs(dy) > FullyVisibleRows()) {
    viewport()->update();
  } else {
    viewport()->scroll(dx * m_cellWidth, dy * m_lineHeight);
  }
}

void CReportView::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    UpdateMetrics();
    UpdateScrollBars();
    viewport()->update();
  } else if (event->type() == QEvent::PaletteChange) {
    viewport()->update();
  }
}

void CReportView::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  viewport()->update();
}

void CReportView::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  viewport()->update();
}

std::uint16_t CReportView::RawFontIndex(const QRawFont& font) {
  for (std::size_t i = 0; i < m_rawFonts.size(); ++i) {
    if (m_rawFonts[i] == font) return static_cast<std::uint16_t>(i);
  }
  m_rawFonts.push_back(font);
  return static_cast<std::uint16_t>(m_rawFonts.size() - 1);
}

const CReportView::GlyphSlot& CReportView::GlyphsFor(std::uint16_t key) {
  if (m_glyphSlots.empty()) m_glyphSlots.resize(std::size_t{1} << 16);
  GlyphSlot& slot = m_glyphSlots[key];
  if (slot.known) return slot;
  slot.known = true;
  slot.first = static_cast<std::uint32_t>(m_glyphPieces.size());
  if (key == ' ' || key == '\r' || key == '\n') return slot;

  const bool doubleByte = key > 0xFF;
  QString text;
  if (doubleByte || (key > 0x20 && key < 0x7F)) {
    const char bytes[2] = {static_cast<char>(doubleByte ? key >> 8 : key), static_cast<char>(key & 0xFF)};
    text = GbkToQString(std::string_view(bytes, doubleByte ? 2 : 1));
  }
  // Control bytes, stray bytes and codes without a character get a placeholder
  // in their cells, so the grid stays intact.
  if (text.size() != 1 || text.front() == QChar::ReplacementCharacter || !text.front().isPrint()) {
    text = QString(QChar(QChar::ReplacementCharacter));
  }
  // Shaping the single character lets Qt pick a fallback font for it when the
  // view's font lacks it.
  QTextLayout layout(text, font());
  layout.beginLayout();
  const QTextLine textLine = layout.createLine();
  layout.endLayout();
  const int cells = doubleByte ? 2 : 1;
  const double left = std::floor((cells * m_cellWidth - textLine.horizontalAdvance()) / 2);
  for (const QGlyphRun& run : layout.glyphRuns()) {
    const std::uint16_t fontIndex = RawFontIndex(run.rawFont());
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    for (qsizetype k = 0; k < glyphs.size() && k < positions.size(); ++k) {
      m_glyphPieces.push_back(
          {glyphs[k], fontIndex, QPointF(left + positions[k].x(), positions[k].y() - textLine.ascent())});
    }
  }
  slot.count = static_cast<std::uint16_t>(m_glyphPieces.size() - slot.first);
  return slot;
}

void CReportView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const QRect exposed = event->rect();
  const QPalette& colours = palette();
  painter.fillRect(exposed, colours.color(QPalette::Base));
  if (m_lineStarts.empty()) return;

  const QPalette::ColorGroup selectionGroup =
      hasFocus() || m_selectionAlwaysVisible ? QPalette::Active : QPalette::Inactive;
  const QColor highlight = colours.color(selectionGroup, QPalette::Highlight);
  const std::size_t selectionFrom = std::min(m_anchor, m_caret);
  const std::size_t selectionTo = std::max(m_anchor, m_caret);

  const std::size_t firstLine = FirstVisibleLine();
  const int firstRow = std::max(0, FloorDiv(exposed.top(), m_lineHeight));
  const int lastRow = FloorDiv(exposed.bottom(), m_lineHeight);
  const std::size_t firstColumn = FirstVisibleColumn();
  const auto columnAt = [&](int x) {
    const std::int64_t column = static_cast<std::int64_t>(firstColumn) + FloorDiv(x - kLeftMargin, m_cellWidth);
    return static_cast<std::size_t>(std::max<std::int64_t>(0, column));
  };
  const std::size_t columnFrom = columnAt(exposed.left());
  const std::size_t columnTo = columnAt(exposed.right()) + 1;

  // Glyphs are collected per font and per colour and drawn in one run each.
  struct Batch {
    QList<quint32> glyphs;
    QList<QPointF> positions;
  };
  std::vector<Batch> batches;
  const auto fillCells = [&](std::size_t column, std::size_t count, int top) {
    const std::int64_t left = std::max<std::int64_t>(ColumnX(column), exposed.left());
    const std::int64_t right =
        std::min<std::int64_t>(ColumnX(column) + static_cast<std::int64_t>(count) * m_cellWidth, exposed.right() + 1);
    if (left < right) {
      painter.fillRect(QRect(static_cast<int>(left), top, static_cast<int>(right - left), m_lineHeight), highlight);
    }
  };

  for (int row = firstRow; row <= lastRow; ++row) {
    const std::size_t line = firstLine + static_cast<std::size_t>(row);
    if (line >= LineCount()) break;
    const int top = row * m_lineHeight;
    const std::size_t lineStart = LineStart(line);
    const std::size_t lineEnd = LineContentEnd(line);
    const std::string_view text = Line(line);

    const std::size_t selectedFrom = std::max(selectionFrom, lineStart);
    const std::size_t selectedTo = std::min(selectionTo, lineEnd);
    if (selectedFrom < selectedTo) fillCells(selectedFrom - lineStart, selectedTo - selectedFrom, top);
    // A selected line end shows as one more selected cell.
    if (selectionFrom <= lineEnd && selectionTo > lineEnd) fillCells(text.size(), 1, top);

    const double baseline = top + m_ascent;
    for (std::size_t i = 0; i < text.size() && i < columnTo;) {
      const std::size_t cells = CharCells(text, i);
      if (i + cells > columnFrom) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const auto key = static_cast<std::uint16_t>(
            cells == 2 ? lead * 256 + static_cast<unsigned char>(text[i + 1]) : lead);
        const GlyphSlot& slot = GlyphsFor(key);
        const bool selected = lineStart + i >= selectionFrom && lineStart + i < selectionTo;
        const QPointF origin(ColumnX(i), baseline);
        for (std::uint32_t k = slot.first; k < slot.first + slot.count; ++k) {
          const GlyphPiece& piece = m_glyphPieces[k];
          const std::size_t batch = std::size_t{piece.font} * 2 + (selected ? 1 : 0);
          if (batches.size() <= batch) batches.resize(batch + 1);
          batches[batch].glyphs.append(piece.glyph);
          batches[batch].positions.append(origin + piece.offset);
        }
      }
      i += cells;
    }
  }

  const QColor textColour = colours.color(QPalette::Text);
  const QColor selectedTextColour = colours.color(selectionGroup, QPalette::HighlightedText);
  for (std::size_t b = 0; b < batches.size(); ++b) {
    if (batches[b].glyphs.isEmpty()) continue;
    QGlyphRun run;
    run.setRawFont(m_rawFonts[b / 2]);
    run.setGlyphIndexes(batches[b].glyphs);
    run.setPositions(batches[b].positions);
    painter.setPen(b % 2 == 1 ? selectedTextColour : textColour);
    painter.drawGlyphRun(QPointF(0, 0), run);
  }

  if (hasFocus()) {
    const ReportPos caret = PosOf(m_caret);
    const QRect cell = CellRect(caret);
    painter.fillRect(QRect(cell.left(), cell.top(), 1, cell.height()), textColour);
  }
}

void CReportView::SetCaret(std::size_t offset, bool extend, bool ensureVisible) {
  m_caret = offset;
  if (!extend) m_anchor = offset;
  m_keepPreferredColumn = false;
  if (ensureVisible) EnsureVisible(offset);
  viewport()->update();
  emit SelectionChanged();
}

void CReportView::EnsureVisible(std::size_t offset) {
  if (m_lineStarts.empty()) return;
  const ReportPos pos = PosOf(offset);
  const std::size_t line = std::min(pos.line, LineCount() - 1);
  const auto rows = static_cast<std::size_t>(FullyVisibleRows());
  const std::size_t top = FirstVisibleLine();
  if (line < top) {
    verticalScrollBar()->setValue(static_cast<int>(line));
  } else if (line >= top + rows) {
    verticalScrollBar()->setValue(static_cast<int>(line + 1 - rows));
  }
  const auto columns = static_cast<std::size_t>(FullyVisibleColumns());
  const std::size_t left = FirstVisibleColumn();
  if (pos.byte < left) {
    horizontalScrollBar()->setValue(static_cast<int>(pos.byte));
  } else if (pos.byte >= left + columns) {
    horizontalScrollBar()->setValue(static_cast<int>(pos.byte + 1 - columns));
  }
}

void CReportView::MoveCaretVertically(std::ptrdiff_t lines, bool extend) {
  if (m_lineStarts.empty()) return;
  const ReportPos pos = PosOf(m_caret);
  if (!m_keepPreferredColumn) m_preferredColumn = pos.byte;
  const auto last = static_cast<std::ptrdiff_t>(LineCount()) - 1;
  const std::ptrdiff_t from = std::min(static_cast<std::ptrdiff_t>(pos.line), last);
  const std::ptrdiff_t target = std::clamp(from + lines, std::ptrdiff_t{0}, last);
  const auto line = static_cast<std::size_t>(target);
  const std::string_view text = Line(line);
  std::size_t byte = CharStartAt(text, std::min(m_preferredColumn, text.size()));
  // Moving past the first or last line goes to its start or end.
  if (target == from && lines < 0) byte = 0;
  if (target == from && lines > 0) byte = text.size();
  const std::size_t preferred = m_preferredColumn;
  SetCaret(LineStart(line) + byte, extend, true);
  m_preferredColumn = preferred;
  m_keepPreferredColumn = true;
}

void CReportView::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::SelectAll)) {
    SelectAll();
    return;
  }
  if (event->matches(QKeySequence::Copy)) {
    Copy();
    return;
  }
  if (m_lineStarts.empty()) {
    event->ignore();
    return;
  }
  const bool extend = event->modifiers().testFlag(Qt::ShiftModifier);
  const bool wholeReport = event->modifiers().testFlag(Qt::ControlModifier);
  const ReportPos caret = PosOf(m_caret);
  const std::size_t lastLine = LineCount() - 1;
  // The report end after a final line end behaves as the end of the last line.
  const std::size_t line = std::min(caret.line, lastLine);
  const std::string_view text = Line(line);
  const std::size_t byte = caret.line > lastLine ? text.size() : caret.byte;
  const std::size_t lineStart = LineStart(line);
  switch (event->key()) {
    case Qt::Key_Left:
      if (byte > 0) {
        SetCaret(lineStart + CharStartAt(text, byte - 1), extend, true);
      } else if (line > 0) {
        SetCaret(LineContentEnd(line - 1), extend, true);
      } else {
        SetCaret(0, extend, true);
      }
      break;
    case Qt::Key_Right:
      if (byte < text.size()) {
        SetCaret(lineStart + byte + CharCells(text, byte), extend, true);
      } else if (line < lastLine) {
        SetCaret(LineStart(line + 1), extend, true);
      } else {
        SetCaret(lineStart + byte, extend, true);
      }
      break;
    case Qt::Key_Up:
      MoveCaretVertically(-1, extend);
      break;
    case Qt::Key_Down:
      MoveCaretVertically(1, extend);
      break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
      // The page scrolls with the caret, so the caret keeps its row on screen.
      const int rows = FullyVisibleRows();
      const int sign = event->key() == Qt::Key_PageUp ? -1 : 1;
      verticalScrollBar()->setValue(verticalScrollBar()->value() + sign * rows);
      MoveCaretVertically(static_cast<std::ptrdiff_t>(sign) * rows, extend);
      break;
    }
    case Qt::Key_Home:
      SetCaret(wholeReport ? 0 : lineStart, extend, true);
      break;
    case Qt::Key_End:
      SetCaret(wholeReport ? LineContentEnd(lastLine) : lineStart + text.size(), extend, true);
      break;
    default:
      // Read-only: every other key, typing included, is left to the parent.
      event->ignore();
      return;
  }
}

void CReportView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  const QPoint point = event->position().toPoint();
  SetCaret(OffsetOf(PositionAt(point)), event->modifiers().testFlag(Qt::ShiftModifier), false);
  m_dragging = true;
  m_lastDragPoint = point;
}

void CReportView::mouseMoveEvent(QMouseEvent* event) {
  if (!m_dragging || !event->buttons().testFlag(Qt::LeftButton)) return;
  m_lastDragPoint = event->position().toPoint();
  const QRect area = viewport()->rect();
  if (area.contains(m_lastDragPoint)) {
    m_autoScrollTimer.stop();
    SetCaret(OffsetOf(PositionAt(m_lastDragPoint)), true, false);
  } else {
    if (!m_autoScrollTimer.isActive()) m_autoScrollTimer.start(kAutoScrollIntervalMs, this);
    AutoScroll();
  }
}

void CReportView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mouseReleaseEvent(event);
    return;
  }
  m_dragging = false;
  m_autoScrollTimer.stop();
}

void CReportView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mouseDoubleClickEvent(event);
    return;
  }
  SelectWordAt(event->position().toPoint());
  m_dragging = false;
}

void CReportView::timerEvent(QTimerEvent* event) {
  if (event->timerId() == m_autoScrollTimer.timerId()) {
    AutoScroll();
  } else {
    QAbstractScrollArea::timerEvent(event);
  }
}

void CReportView::AutoScroll() {
  const QRect area = viewport()->rect();
  const QPoint point = m_lastDragPoint;
  // The further the pointer is beyond the edge, the faster the view scrolls.
  const auto step = [](int beyond, int unit) { return 1 + beyond / unit; };
  QScrollBar* vertical = verticalScrollBar();
  if (point.y() < area.top()) {
    vertical->setValue(vertical->value() - step(area.top() - point.y(), m_lineHeight));
  } else if (point.y() > area.bottom()) {
    vertical->setValue(vertical->value() + step(point.y() - area.bottom(), m_lineHeight));
  }
  QScrollBar* horizontal = horizontalScrollBar();
  if (point.x() < area.left()) {
    horizontal->setValue(horizontal->value() - step(area.left() - point.x(), m_cellWidth));
  } else if (point.x() > area.right()) {
    horizontal->setValue(horizontal->value() + step(point.x() - area.right(), m_cellWidth));
  }
  const QPoint inside(std::clamp(point.x(), area.left(), area.right()),
                      std::clamp(point.y(), area.top(), area.bottom()));
  SetCaret(OffsetOf(PositionAt(inside)), true, false);
}

void CReportView::SelectWordAt(QPoint viewportPoint) {
  if (m_lineStarts.empty()) return;
  const ReportPos hit = PositionAt(viewportPoint);
  const std::string_view text = Line(hit.line);
  const std::int64_t column = static_cast<std::int64_t>(FirstVisibleColumn()) +
                              FloorDiv(viewportPoint.x() - kLeftMargin, m_cellWidth);
  const std::size_t lineStart = LineStart(hit.line);
  if (column < 0 || static_cast<std::size_t>(column) >= text.size()) {
    SetCaret(lineStart + hit.byte, false, false);
    return;
  }
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size(); i += CharCells(text, i)) starts.push_back(i);
  const std::size_t under = CharStartAt(text, static_cast<std::size_t>(column));
  const auto at = static_cast<std::size_t>(std::lower_bound(starts.begin(), starts.end(), under) - starts.begin());
  const int wordClass = WordClass(text, under);
  std::size_t first = at;
  while (first > 0 && WordClass(text, starts[first - 1]) == wordClass) --first;
  std::size_t last = at;
  while (last + 1 < starts.size() && WordClass(text, starts[last + 1]) == wordClass) ++last;
  m_anchor = lineStart + starts[first];
  m_caret = lineStart + starts[last] + CharCells(text, starts[last]);
  m_keepPreferredColumn = false;
  viewport()->update();
  emit SelectionChanged();
}

}  // namespace combicalc
