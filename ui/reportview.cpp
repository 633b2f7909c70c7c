#include "reportview.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include <sys/mman.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "io/gbk.h"
#include "ui/gbkstring.h"
#include "ui/uitexts.h"
#include "view/tabletext.h"

namespace combicalc {
namespace {

// Space between the left edge of the viewport and column 0.
constexpr int kLeftMargin = 3;
constexpr int kAutoScrollIntervalMs = 50;

// Writes GBK text as UTF-16, as GbkToQString converts it, or as UTF-8, as
// QString::toUtf8 writes that, without going through a QString: a report is
// ASCII but for a few kinds of Chinese characters and signs, each converted
// once and then taken from the table.
class CGbkConverter {
 public:
  // Writes at most one code unit per byte.
  char16_t* Convert(std::string_view gbk, char16_t* out) {
    Walk(
        gbk, [&out](std::string_view ascii) { out = Widen(ascii, out); }, [&out](char16_t unit) { *out++ = unit; });
    return out;
  }
  // Writes at most three bytes per byte.
  char* ConvertToUtf8(std::string_view gbk, char* out) {
    Walk(
        gbk,
        [&out](std::string_view ascii) {
          std::memcpy(out, ascii.data(), ascii.size());
          out += ascii.size();
        },
        [&out](char16_t unit) {
          // A GBK character is never a surrogate: one to three bytes.
          if (unit < 0x80) {
            *out++ = static_cast<char>(unit);
          } else if (unit < 0x800) {
            *out++ = static_cast<char>(0xC0 | (unit >> 6));
            *out++ = static_cast<char>(0x80 | (unit & 0x3F));
          } else {
            *out++ = static_cast<char>(0xE0 | (unit >> 12));
            *out++ = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (unit & 0x3F));
          }
        });
    return out;
  }

 private:
  // ASCII bytes as UTF-16, sixteen at a time.
  static char16_t* Widen(std::string_view ascii, char16_t* out) {
    std::size_t i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= ascii.size(); i += 16, out += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ascii.data() + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(bytes, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(bytes, zero));
    }
#endif
    for (; i < ascii.size(); ++i) *out++ = static_cast<unsigned char>(ascii[i]);
    return out;
  }

  // Calls ascii with each run of ASCII bytes and unit with the code unit of
  // each other character.
  template <class Ascii, class Unit>
  void Walk(std::string_view gbk, Ascii&& ascii, Unit&& unit) {
    std::size_t i = 0;
    while (i < gbk.size()) {
      // ASCII sixteen bytes at a time.
      std::size_t run = i;
#ifdef __SSE2__
      while (run + 16 <= gbk.size() &&
             _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(gbk.data() + run))) == 0) {
        run += 16;
      }
#endif
      while (run < gbk.size() && static_cast<unsigned char>(gbk[run]) < 0x80) ++run;
      if (run > i) ascii(gbk.substr(i, run - i));
      i = run;
      if (i == gbk.size()) break;
      const auto c = static_cast<unsigned char>(gbk[i]);
      if (i + 1 < gbk.size() && IsGbkLeadByte(c) && IsGbkTrailByte(static_cast<unsigned char>(gbk[i + 1]))) {
        const auto code = static_cast<std::size_t>(c * 256 + static_cast<unsigned char>(gbk[i + 1]));
        char16_t& known = m_table[code];
        if (known == 0) {
          const QString one = GbkToQString(gbk.substr(i, 2));
          // A pair that is no character: its first byte alone, as the whole conversion takes it.
          known = one.size() == 1 && one[0] != QChar::ReplacementCharacter ? one[0].unicode() : kNoCharacter;
        }
        if (known != kNoCharacter) {
          unit(known);
          i += 2;
          continue;
        }
      }
      // One byte alone gives one code unit (the character or U+FFFD).
      const QString one = GbkToQString(gbk.substr(i, 1));
      unit(one.isEmpty() ? char16_t{0xFFFD} : one[0].unicode());
      ++i;
    }
  }

  static constexpr char16_t kNoCharacter = 0xFFFF;
  std::vector<char16_t> m_table = std::vector<char16_t>(65536, 0);
};

// Asks for large pages under a large text about to be written: the kernel
// then maps it 2 MB at a time instead of 4 KB, which takes a fifth of the time
// of writing a report's copy on a machine that pays much for each page fault.
void UseLargePages(void* start, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
  const auto from = (reinterpret_cast<std::uintptr_t>(start) + kLargePage - 1) & ~(kLargePage - 1);
  const auto to = (reinterpret_cast<std::uintptr_t>(start) + bytes) & ~(kLargePage - 1);
  // Only a hint: where the kernel has no large pages, it maps small ones.
  if (from < to) static_cast<void>(::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE));
#else
  static_cast<void>(start);
  static_cast<void>(bytes);
#endif
}

// The UTF-16 text of a range of GBK pieces, `bytes` long in all.
QString Utf16Of(std::size_t bytes, const std::function<void(const std::function<void(std::string_view)>&)>& pieces) {
  // GBK never has fewer bytes than UTF-16 code units, so this is enough room;
  // the pages beyond the text are never touched.
  QString text(static_cast<qsizetype>(bytes), Qt::Uninitialized);
  auto* const start = reinterpret_cast<char16_t*>(text.data());
  UseLargePages(start, bytes * sizeof(char16_t));
  char16_t* end = start;
  CGbkConverter converter;
  pieces([&end, &converter](std::string_view piece) { end = converter.Convert(piece, end); });
  text.truncate(end - start);
  return text;
}

// The text of a selection of a report made on demand, put on the clipboard
// without being made: it is made from the run's rows whenever the clipboard is
// asked for it (a paste here or in another program, or a clipboard manager
// taking it over as the program ends), as UTF-16 for a QString and as UTF-8
// for bytes, so that no copy of the report waits in memory for a paste. It
// keeps its own share of the lines, which outlives the view and the run.
class CSelectionMimeData : public QMimeData {
 public:
  CSelectionMimeData(std::shared_ptr<const IReportLines> lines, std::size_t from, std::size_t to)
      : m_lines(std::move(lines)), m_from(from), m_to(to) {}

  QStringList formats() const override { return {PlainText()}; }
  bool hasFormat(const QString& format) const override { return format == PlainText(); }

 protected:
  QVariant retrieveData(const QString& format, QMetaType type) const override {
    if (format != PlainText()) return {};
    // Asked from inside the window system's event handling, where no
    // exception may pass: a text that finds no memory is not given.
    try {
      if (type.id() == QMetaType::QByteArray) return Utf8();
      return Utf16Of(m_to - m_from, [this](const auto& each) { ForEachPieceOfLines(*m_lines, m_from, m_to, each); });
    } catch (const std::bad_alloc&) {
      return {};
    }
  }

 private:
  static QString PlainText() { return QStringLiteral("text/plain"); }

  QByteArray Utf8() const {
    QByteArray text;
    char* end = nullptr;
    CGbkConverter converter;
    ForEachPieceOfLines(*m_lines, m_from, m_to, [&](std::string_view piece) {
      // A report is ASCII but for a few characters of three bytes: room for
      // half as much again, and more when a piece needs it.
      const qsizetype used = end == nullptr ? 0 : end - text.data();
      const auto needed = used + static_cast<qsizetype>(3 * piece.size());
      if (needed > text.size()) {
        text.resize(std::max(needed, used + static_cast<qsizetype>((m_to - m_from) * 3 / 2) + 64));
        UseLargePages(text.data() + used, static_cast<std::size_t>(text.size() - used));
      }
      end = converter.ConvertToUtf8(piece, text.data() + used);
    });
    text.truncate(end == nullptr ? 0 : end - text.data());
    return text;
  }

  std::shared_ptr<const IReportLines> m_lines;
  std::size_t m_from;
  std::size_t m_to;
};

int ClampToInt(std::int64_t value) {
  // Far outside any viewport, and still safe to add a few widths to.
  constexpr std::int64_t kLimit = std::int64_t{1} << 30;
  return static_cast<int>(std::clamp(value, -kLimit, kLimit));
}

int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Glyphs collected per font and per colour (plain or selected), drawn in one
// run each.
class CGlyphBatches {
 public:
  void Add(const CGlyphCache::Piece& piece, QPointF origin, bool selected) {
    const std::size_t batch = std::size_t{piece.font} * 2 + (selected ? 1 : 0);
    if (m_batches.size() <= batch) m_batches.resize(batch + 1);
    m_batches[batch].glyphs.append(piece.glyph);
    m_batches[batch].positions.append(origin + piece.offset);
  }

  void Draw(QPainter& painter, const CGlyphCache& glyphs, const QColor& plain, const QColor& selected) const {
    for (std::size_t b = 0; b < m_batches.size(); ++b) {
      if (m_batches[b].glyphs.isEmpty()) continue;
      QGlyphRun run;
      run.setRawFont(glyphs.RawFont(static_cast<std::uint16_t>(b / 2)));
      run.setGlyphIndexes(m_batches[b].glyphs);
      run.setPositions(m_batches[b].positions);
      painter.setPen(b % 2 == 1 ? selected : plain);
      painter.drawGlyphRun(QPointF(0, 0), run);
    }
  }

 private:
  struct Batch {
    QList<quint32> glyphs;
    QList<QPointF> positions;
  };
  std::vector<Batch> m_batches;
};

bool IsCopyAsTable(const QKeyEvent& event) {
  return event.key() == Qt::Key_C &&
         (event.modifiers() & ~Qt::KeypadModifier) == (Qt::ControlModifier | Qt::ShiftModifier);
}

}  // namespace

QFont ReportViewFont() {
  QFont font(QStringList{QStringLiteral("DejaVu Sans Mono"), QStringLiteral("WenQuanYi Zen Hei Mono"),
                         QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Noto Sans Mono CJK SC")},
             9);
  font.setStyleHint(QFont::Monospace);
  return font;
}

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
  m_text.SetReport(std::move(gbkBytes));
  Reset();
}

void CReportView::SetLines(std::shared_ptr<const IReportLines> lines) {
  m_text.SetLines(std::move(lines));
  Reset();
}

void CReportView::Reset() {
  m_dragging = false;
  m_autoScrollTimer.stop();
  UpdateScrollBars();
  verticalScrollBar()->setValue(0);
  horizontalScrollBar()->setValue(0);
  viewport()->update();
  emit SelectionChanged();
}

void CReportView::SelectAll() {
  m_text.SelectAll();
  SelectionMoved(false);
}

void CReportView::Select(ReportPos from, ReportPos to) {
  m_text.Select(from, to);
  SelectionMoved(false);
}

void CReportView::SelectLines(std::size_t firstLine, std::size_t lastLine) {
  if (LineCount() == 0) return;
  m_text.SelectLines(firstLine, lastLine);
  // The caret is at the start of the first line: that line comes into view, at
  // the left edge.
  SelectionMoved(true);
}

void CReportView::SelectionMoved(bool ensureVisible) {
  if (ensureVisible) EnsureVisible(m_text.Caret());
  viewport()->update();
  emit SelectionChanged();
}

void CReportView::Copy() const {
  if (!HasSelection()) return;
  const std::size_t from = std::min(m_text.Anchor(), m_text.Caret());
  const std::size_t to = std::max(m_text.Anchor(), m_text.Caret());
  if (const std::shared_ptr<const IReportLines>& lines = m_text.Source()) {
    // Lines made on demand are made again when the clipboard wants them.
    QGuiApplication::clipboard()->setMimeData(new CSelectionMimeData(lines, from, to));
    return;
  }
  QGuiApplication::clipboard()->setText(
      Utf16Of(to - from, [this, from, to](const auto& each) { m_text.ForEachPiece(from, to, each); }));
}

void CReportView::SetTableSource(TableSource source) { m_tableSource = std::move(source); }

void CReportView::CopyAsTable() const {
  const auto lines = m_text.SelectedLines();
  if (!lines || !m_tableSource) return;
  CTableText table;
  m_tableSource(lines->first, lines->second, table);
  if (table.RowCount() == 0) return;
  auto* mime = new QMimeData;
  // Each text is copied once and let go at once: on the largest report they
  // run to a few hundred megabytes.
  const auto put = [mime](const QString& format, std::string text) {
    mime->setData(format, QByteArray(text.data(), static_cast<qsizetype>(text.size())));
  };
  put(QStringLiteral("text/plain"), table.TakeTsv());
  put(QStringLiteral("text/html"), table.TakeHtml());
  QGuiApplication::clipboard()->setMimeData(mime);
}

QMenu* CReportView::CreateContextMenu() {
  auto* menu = new QMenu(this);
  QAction* copy = menu->addAction(UiText(uitext::kCopy), this, &CReportView::Copy);
  copy->setShortcut(QKeySequence::Copy);
  copy->setEnabled(HasSelection());
  QAction* table = menu->addAction(UiText(uitext::kCopyAsTable), this, &CReportView::CopyAsTable);
  table->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
  table->setEnabled(HasSelection() && HasTableSource());
  menu->addSeparator();
  QAction* all = menu->addAction(UiText(uitext::kSelectAll), this, &CReportView::SelectAll);
  all->setShortcut(QKeySequence::SelectAll);
  all->setEnabled(LineCount() > 0);
  return menu;
}

void CReportView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = CreateContextMenu();
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

void CReportView::SetSelectionAlwaysVisible(bool on) {
  if (m_selectionAlwaysVisible == on) return;
  m_selectionAlwaysVisible = on;
  viewport()->update();
}

double CReportView::ColumnAt(int x) const {
  return static_cast<double>(x - kLeftMargin) / m_cellWidth + static_cast<double>(FirstVisibleColumn());
}

ReportPos CReportView::PositionAt(QPoint viewportPoint) const {
  if (LineCount() == 0) return {};
  const std::int64_t row = FloorDiv(viewportPoint.y(), m_lineHeight);
  const std::int64_t lastLine = static_cast<std::int64_t>(LineCount()) - 1;
  const auto line = static_cast<std::size_t>(
      std::clamp(static_cast<std::int64_t>(FirstVisibleLine()) + row, std::int64_t{0}, lastLine));
  return m_text.NearestBoundary(line, ColumnAt(viewportPoint.x()));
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

int CReportView::FullyVisibleColumns() const { return std::max(1, (viewport()->width() - kLeftMargin) / m_cellWidth); }

void CReportView::UpdateMetrics() {
  const QFont& latin = font();
  const QFontMetrics metrics(latin);
  const int digit = metrics.horizontalAdvance(QLatin1Char('0'));
  int ascent = metrics.ascent();
  int lineSpacing = metrics.lineSpacing();
  int han = metrics.horizontalAdvance(QString(QChar(0x4E2D)));
  // With a separate font for double-byte characters, its characters must fit
  // two cells and its ascent and descent the line.
  if (latin.families().size() > 1) {
    QFont cjk(latin);
    cjk.setFamilies(latin.families().mid(1));
    const QFontMetrics cjkMetrics(cjk);
    han = cjkMetrics.horizontalAdvance(QString(QChar(0x4E2D)));
    const int descent = std::max(metrics.descent(), cjkMetrics.descent());
    ascent = std::max(ascent, cjkMetrics.ascent());
    lineSpacing = std::max(lineSpacing, ascent + descent + std::max(metrics.leading(), cjkMetrics.leading()));
  }
  m_cellWidth = std::max({1, digit, (han + 1) / 2});
  m_lineHeight = std::max(1, lineSpacing);
  m_ascent = ascent;
  m_glyphs.Reset(latin, m_cellWidth);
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
  horizontal->setRange(0, rangeOf(ColumnCount(), columns));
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

void CReportView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const QRect exposed = event->rect();
  const QPalette& colours = palette();
  painter.fillRect(exposed, colours.color(QPalette::Base));
  if (LineCount() == 0) return;

  const QPalette::ColorGroup selectionGroup =
      hasFocus() || m_selectionAlwaysVisible ? QPalette::Active : QPalette::Inactive;
  const QColor highlight = colours.color(selectionGroup, QPalette::Highlight);
  const std::size_t selectionFrom = std::min(m_text.Anchor(), m_text.Caret());
  const std::size_t selectionTo = std::max(m_text.Anchor(), m_text.Caret());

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

  CGlyphBatches batches;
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
    const std::size_t lineStart = m_text.LineStart(line);
    const std::size_t lineEnd = m_text.LineContentEnd(line);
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
        const auto code =
            static_cast<std::uint16_t>(cells == 2 ? lead * 256 + static_cast<unsigned char>(text[i + 1]) : lead);
        const bool selected = lineStart + i >= selectionFrom && lineStart + i < selectionTo;
        const QPointF origin(ColumnX(i), baseline);
        for (const CGlyphCache::Piece& piece : m_glyphs.GlyphsFor(code)) batches.Add(piece, origin, selected);
      }
      i += cells;
    }
  }

  const QColor textColour = colours.color(QPalette::Text);
  batches.Draw(painter, m_glyphs, textColour, colours.color(selectionGroup, QPalette::HighlightedText));

  if (hasFocus()) {
    const QRect cell = CellRect(m_text.PosOf(m_text.Caret()));
    painter.fillRect(QRect(cell.left(), cell.top(), 1, cell.height()), textColour);
  }
}

void CReportView::EnsureVisible(std::size_t offset) {
  if (LineCount() == 0) return;
  const ReportPos pos = m_text.PosOf(offset);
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

void CReportView::keyPressEvent(QKeyEvent* event) {
  if (IsCopyAsTable(*event)) {
    CopyAsTable();
    return;
  }
  if (event->matches(QKeySequence::SelectAll)) {
    SelectAll();
    return;
  }
  if (event->matches(QKeySequence::Copy)) {
    Copy();
    return;
  }
  if (LineCount() == 0) {
    event->ignore();
    return;
  }
  const bool extend = event->modifiers().testFlag(Qt::ShiftModifier);
  const bool wholeReport = event->modifiers().testFlag(Qt::ControlModifier);
  switch (event->key()) {
    case Qt::Key_Left:
      m_text.MoveCaret(CaretMove::Left, extend);
      break;
    case Qt::Key_Right:
      m_text.MoveCaret(CaretMove::Right, extend);
      break;
    case Qt::Key_Up:
      m_text.MoveCaretLines(-1, extend);
      break;
    case Qt::Key_Down:
      m_text.MoveCaretLines(1, extend);
      break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
      // The page scrolls with the caret, so the caret keeps its row on screen.
      const int rows = FullyVisibleRows();
      const int sign = event->key() == Qt::Key_PageUp ? -1 : 1;
      verticalScrollBar()->setValue(verticalScrollBar()->value() + sign * rows);
      m_text.MoveCaretLines(static_cast<std::ptrdiff_t>(sign) * rows, extend);
      break;
    }
    case Qt::Key_Home:
      m_text.MoveCaret(wholeReport ? CaretMove::ReportStart : CaretMove::LineStart, extend);
      break;
    case Qt::Key_End:
      m_text.MoveCaret(wholeReport ? CaretMove::ReportEnd : CaretMove::LineEnd, extend);
      break;
    default:
      // Read-only: every other key, typing and Enter included, is left to the
      // parent (in a dialog, Enter presses its default button).
      event->ignore();
      return;
  }
  SelectionMoved(true);
}

void CReportView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  const QPoint point = event->position().toPoint();
  m_text.SetCaret(m_text.OffsetOf(PositionAt(point)), event->modifiers().testFlag(Qt::ShiftModifier));
  SelectionMoved(false);
  m_dragging = true;
  m_lastDragPoint = point;
}

void CReportView::mouseMoveEvent(QMouseEvent* event) {
  if (!m_dragging || !event->buttons().testFlag(Qt::LeftButton)) return;
  m_lastDragPoint = event->position().toPoint();
  const QRect area = viewport()->rect();
  if (area.contains(m_lastDragPoint)) {
    m_autoScrollTimer.stop();
    m_text.SetCaret(m_text.OffsetOf(PositionAt(m_lastDragPoint)), true);
    SelectionMoved(false);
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
  if (LineCount() > 0) {
    const QPoint point = event->position().toPoint();
    m_text.SelectWordAt(PositionAt(point).line, ColumnAt(point.x()));
    SelectionMoved(false);
  }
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
  m_text.SetCaret(m_text.OffsetOf(PositionAt(inside)), true);
  SelectionMoved(false);
}

}  // namespace combicalc
