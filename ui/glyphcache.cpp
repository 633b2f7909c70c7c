#include "glyphcache.h"

#include <QGlyphRun>
#include <QPainterPath>
#include <QStringList>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <string_view>

#include "ui/gbkstring.h"

namespace combicalc {
namespace {

// The font that shapes a character: with several families, the first draws the
// single-byte characters and the others the double-byte ones, so that a Latin
// font with a plain zero can sit beside a CJK font whose dashes and rules fill
// their two cells.
QFont FontFor(const QFont& font, bool doubleByte) {
  const QStringList families = font.families();
  if (!doubleByte || families.size() < 2) return font;
  QFont rest(font);
  rest.setFamilies(families.mid(1));
  return rest;
}

// A single line of text laid out with `font`.
struct Shaped {
  explicit Shaped(const QString& text, const QFont& font) : layout(text, font) {
    layout.beginLayout();
    line = layout.createLine();
    layout.endLayout();
  }
  QTextLayout layout;
  QTextLine line;
};

}  // namespace

void CGlyphCache::Reset(const QFont& font, int cellWidth) {
  m_font = font;
  m_cellWidth = cellWidth;
  m_slots.clear();
  m_pieces.clear();
  m_rawFonts.clear();
}

std::uint16_t CGlyphCache::RawFontIndex(const QRawFont& font) {
  for (std::size_t i = 0; i < m_rawFonts.size(); ++i) {
    if (m_rawFonts[i] == font) return static_cast<std::uint16_t>(i);
  }
  m_rawFonts.push_back(font);
  return static_cast<std::uint16_t>(m_rawFonts.size() - 1);
}

CGlyphCache::Range CGlyphCache::GlyphsFor(std::uint16_t code) {
  if (m_slots.empty()) m_slots.resize(std::size_t{1} << 16);
  Slot& slot = m_slots[code];
  if (!slot.known) {
    slot.known = true;
    slot.first = static_cast<std::uint32_t>(m_pieces.size());
    if (code != ' ' && code != '\r' && code != '\n') Shape(code);
    slot.count = static_cast<std::uint16_t>(m_pieces.size() - slot.first);
  }
  return {m_pieces.data() + slot.first, slot.count};
}

void CGlyphCache::Shape(std::uint16_t code) {
  const bool doubleByte = code > 0xFF;
  QString text;
  if (doubleByte || (code > 0x20 && code < 0x7F)) {
    const char bytes[2] = {static_cast<char>(doubleByte ? code >> 8 : code), static_cast<char>(code & 0xFF)};
    text = GbkToQString(std::string_view(bytes, doubleByte ? 2 : 1));
  }
  if (text.size() != 1 || text.front() == QChar::ReplacementCharacter || !text.front().isPrint()) {
    text = QString(QChar(QChar::ReplacementCharacter));
  }
  const int cells = doubleByte ? 2 : 1;
  // Lines are drawn across the whole of their cells, so that a rule of box
  // drawing characters has no gaps and the em dash of the report's arrows
  // meets the ">" after it: one arrow, not a dash and a sign. The em dash is
  // drawn as a box-drawing line of the single-byte font, which reaches the
  // edges of its advance as an em dash does not.
  const char16_t unicode = text.front().unicode();
  if (doubleByte && (unicode == 0x2014 || unicode == 0x2015) &&
      ShapeRule(QChar(0x2500), FontFor(m_font, false), cells)) {
    return;
  }
  if (doubleByte && unicode >= 0x2500 && unicode <= 0x257F && ShapeRule(text.front(), FontFor(m_font, true), cells)) {
    return;
  }
  // Shaping the single character lets Qt pick a fallback font for it when the
  // chosen font lacks it.
  const Shaped shaped(text, FontFor(m_font, doubleByte));
  const double left = std::floor((cells * m_cellWidth - shaped.line.horizontalAdvance()) / 2);
  for (const QGlyphRun& run : shaped.layout.glyphRuns()) {
    const std::uint16_t fontIndex = RawFontIndex(run.rawFont());
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    for (qsizetype k = 0; k < glyphs.size() && k < positions.size(); ++k) {
      m_pieces.push_back(
          {glyphs[k], fontIndex, QPointF(left + positions[k].x(), positions[k].y() - shaped.line.ascent())});
    }
  }
  if (code == '0') AddZeroDot();
}

void CGlyphCache::AddZeroDot() {
  // At the sizes of the report a font's dotted or slashed zero loses its mark
  // (C6H12O6 would read as C6H1206), so the zero gets a middle dot of its own,
  // centred in the zero's ink.
  if (m_pieces.empty()) return;
  const Piece zero = m_pieces.back();
  const Shaped shaped(QString(QChar(0x00B7)), FontFor(m_font, false));
  const QList<QGlyphRun> runs = shaped.layout.glyphRuns();
  if (runs.size() != 1 || runs.front().glyphIndexes().size() != 1) return;
  const QGlyphRun& run = runs.front();
  const quint32 dot = run.glyphIndexes().front();
  // The outlines' bounds: the bounding rectangles of hinted glyphs can be their
  // whole advance.
  const QRectF zeroInk = m_rawFonts[zero.font].pathForGlyph(zero.glyph).boundingRect().translated(zero.offset);
  const QRectF dotInk = run.rawFont().pathForGlyph(dot).boundingRect();
  if (zeroInk.isEmpty() || dotInk.isEmpty() || dotInk.width() >= zeroInk.width() / 2) return;
  const QPointF offset = zeroInk.center() - dotInk.center();
  m_pieces.push_back({dot, RawFontIndex(run.rawFont()), QPointF(std::round(offset.x()), std::round(offset.y()))});
}

bool CGlyphCache::ShapeRule(QChar line, const QFont& font, int cells) {
  // A box-drawing line fills its advance edge to edge; copies of it are laid
  // from the left edge, the last one flush with the right edge, so they cover
  // the cells whatever the advance.
  const Shaped shaped(QString(line), font);
  const QList<QGlyphRun> runs = shaped.layout.glyphRuns();
  const double advance = shaped.line.horizontalAdvance();
  if (runs.size() != 1 || runs.front().glyphIndexes().size() != 1 || advance < 1) return false;
  const QGlyphRun& run = runs.front();
  const std::uint16_t fontIndex = RawFontIndex(run.rawFont());
  const quint32 glyph = run.glyphIndexes().front();
  const double y = run.positions().front().y() - shaped.line.ascent();
  const double width = cells * m_cellWidth;
  for (double x = 0;; x += advance) {
    const double placed = std::min(x, width - advance);
    m_pieces.push_back({glyph, fontIndex, QPointF(placed, y)});
    if (placed + advance >= width) break;
  }
  return true;
}

}  // namespace combicalc
