#pragma once
// Glyphs of the report view's characters, shaped once per font and reused for
// every cell that shows the same character.

#include <QFont>
#include <QPointF>
#include <QRawFont>
#include <cstdint>
#include <vector>

namespace combicalc {

class CGlyphCache {
 public:
  // One glyph of a character, placed relative to the left edge of the
  // character's cells and to the baseline.
  struct Piece {
    std::uint32_t glyph = 0;
    std::uint16_t font = 0;
    QPointF offset;
  };

  // Forgets every glyph; characters are shaped again with `font`, centred in
  // cells `cellWidth` pixels wide.
  void Reset(const QFont& font, int cellWidth);

  // The glyphs of one character, by its code: a single byte, or lead byte *
  // 256 + trail byte. Shaped on first use. A blank or a line end has none; a
  // control byte, a stray byte or a code without a character shows a
  // placeholder, so the grid stays intact. The digit zero carries a dot in its
  // middle, and dashes and box-drawing lines reach across their cells.
  struct Range {
    const Piece* first = nullptr;
    std::uint16_t count = 0;
    const Piece* begin() const { return first; }
    const Piece* end() const { return first + count; }
  };
  Range GlyphsFor(std::uint16_t code);

  // The fonts the pieces refer to by index.
  const QRawFont& RawFont(std::uint16_t index) const { return m_rawFonts[index]; }

 private:
  struct Slot {
    std::uint32_t first = 0;
    std::uint16_t count = 0;
    bool known = false;
  };

  void Shape(std::uint16_t code);
  void AddZeroDot();
  // Copies of one line glyph covering `cells` cells; false when `font` gives no
  // single glyph for it.
  bool ShapeRule(QChar line, const QFont& font, int cells);
  std::uint16_t RawFontIndex(const QRawFont& font);

  QFont m_font;
  int m_cellWidth = 1;
  std::vector<Slot> m_slots;
  std::vector<Piece> m_pieces;
  std::vector<QRawFont> m_rawFonts;
};

}  // namespace combicalc
