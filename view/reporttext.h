#pragma once
// The text behind the report view: the report's GBK bytes, an index of line
// starts, character boundaries on the fixed grid, the caret and the selection
// and how the keys and the mouse move them. No window and no painting here.

#include <algorithm>
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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
  // clang-tidy 14 takes the defaulted comparison for a 0 used as a pointer.
  // NOLINTNEXTLINE(modernize-use-nullptr)
  friend constexpr auto operator<=>(const ReportPos&, const ReportPos&) = default;
};

// Cells taken by the character that starts at byte `i` of a line: 2 for a GBK
// lead byte followed by a trail byte, otherwise 1 (a lead byte without a trail
// byte stands alone).
std::size_t CharCells(std::string_view line, std::size_t i);

// Start of the character that covers byte `byte`, or the line length when
// `byte` is at or past the end. Reads from the start of the line: a trail byte
// can also look like a lead byte, so no backward scan can pair them.
std::size_t CharStartAt(std::string_view line, std::size_t byte);

// Classes for double-click word selection.
enum class WordClass {
  Blank,        // blanks and control bytes
  Word,         // ASCII letters, digits, '_' and '.', so that "186.1940" is one word
  DoubleByte,   // a double-byte character
  Punctuation,  // any other single byte
};
WordClass WordClassAt(std::string_view line, std::size_t i);

// One caret move of the keyboard.
enum class CaretMove {
  Left,         // one character back; from a line start, to the end of the line before
  Right,        // one character on; from a line end, to the start of the next line
  LineStart,    // Home
  LineEnd,      // End
  ReportStart,  // Ctrl+Home
  ReportEnd,    // Ctrl+End: the end of the last line
};

// The lines of a report made on demand, so that a report of a million lines
// need not be kept as text. Every line a source makes ends in CR LF.
class IReportLines {
 public:
  virtual ~IReportLines() = default;
  // The offset of the first byte of every line in the whole text, in order.
  virtual const std::vector<std::size_t>& LineStarts() const = 0;
  // Bytes of the whole text.
  virtual std::size_t Size() const = 0;
  // Appends lines first to first + count - 1, each with its CR LF.
  virtual void AppendLines(std::size_t first, std::size_t count, std::string& out) const = 0;
  // Calls each with lines first to first + count - 1 (cut to the text), in
  // order, in pieces of whole lines; each piece is valid only during its call.
  // By default made with AppendLines a few thousand lines at a time; a source
  // may call each on other threads, one call at a time.
  virtual void ForEachLinePiece(std::size_t first, std::size_t count,
                                const std::function<void(std::string_view)>& each) const;
};

// Calls emit with the bytes from offset `from` to offset `to` of the text of
// `lines`, in order, in pieces; each piece but the last ends with a line end.
void ForEachPieceOfLines(const IReportLines& lines, std::size_t from, std::size_t to,
                         const std::function<void(std::string_view)>& emit);

class CReportText {
 public:
  // Replaces the report (moved in, not copied) and clears the selection. A line
  // end (CR LF or LF) after the last line does not start another line; an empty
  // report has no lines. A CR not followed by LF stays in its line.
  void SetReport(std::string gbkBytes);
  // Shows the lines of a source instead (kept, not copied) and clears the
  // selection; a line is made when it is asked for.
  void SetLines(std::shared_ptr<const IReportLines> lines);
  // The report as given to SetReport (empty for a source of lines).
  const std::string& Report() const { return m_report; }
  // The source of lines given to SetLines (null for a report given as text).
  const std::shared_ptr<const IReportLines>& Source() const { return m_lines; }
  // Bytes of the whole report.
  std::size_t Size() const { return m_size; }
  std::size_t LineCount() const { return Starts().size(); }
  // The bytes of line `line` (< LineCount()) without its line end.
  std::string_view Line(std::size_t line) const;
  // Cells of the longest line.
  std::size_t ColumnCount() const { return m_columnCount; }
  // Offsets in the report of the first byte of a line (< LineCount()) and of its line end.
  std::size_t LineStart(std::size_t line) const { return Starts()[line]; }
  std::size_t LineContentEnd(std::size_t line) const;

  // The offset of a place; a byte beyond its line is the line's end, a line
  // beyond the last is the end of the report.
  std::size_t OffsetOf(ReportPos pos) const;
  // The place of an offset; an offset inside a line end is the start of the next
  // line (or the report end after the last line). {0, 0} for an empty report.
  ReportPos PosOf(std::size_t offset) const;
  // The boundary nearest to fractional grid column `column` of line `line`
  // (clamped to the last line): the one before the first character whose middle
  // lies right of the column. Never inside a double-byte character.
  ReportPos NearestBoundary(std::size_t line, double column) const;

  // The selection lies between the anchor and the caret, byte offsets into
  // the report that are always on character boundaries and never inside a line end.
  std::size_t Anchor() const { return m_anchor; }
  std::size_t Caret() const { return m_caret; }
  bool HasSelection() const { return m_anchor != m_caret; }
  ReportPos SelectionStart() const { return PosOf(std::min(m_anchor, m_caret)); }
  ReportPos SelectionEnd() const { return PosOf(std::max(m_anchor, m_caret)); }
  // The whole report's bytes (made again for a source of lines).
  std::string Bytes() const;
  // The selected bytes exactly as in the report, line ends inside included.
  std::string SelectedBytes() const;
  // Calls emit with the bytes from offset `from` to offset `to` in order, in
  // pieces; each piece but the last ends with a line end.
  void ForEachPiece(std::size_t from, std::size_t to, const std::function<void(std::string_view)>& emit) const;
  // The first and last line that hold a selected byte (a selected line end
  // counts for its line); nothing when nothing is selected.
  std::optional<std::pair<std::size_t, std::size_t>> SelectedLines() const;

  // The whole report, including the line end of the last line.
  void SelectAll();
  // The text between two places, in either order; the caret goes to `to`.
  // Places are taken as OffsetOf takes them, and a place inside a double-byte
  // character moves outward so that the character is selected whole.
  void Select(ReportPos from, ReportPos to);
  // Lines first to last (clamped to the report) whole, with the line end of the
  // last; the caret goes to the start of `firstLine`. Nothing for an empty report.
  void SelectLines(std::size_t firstLine, std::size_t lastLine);
  // Moves the caret to an offset on a boundary; without `extend` the anchor follows.
  void SetCaret(std::size_t offset, bool extend);
  // A keyboard move; does nothing in an empty report.
  void MoveCaret(CaretMove move, bool extend);
  // Up or down by `lines` (negative: up), keeping the column the first of a
  // series of vertical moves started from. Moving past the first or last line
  // goes to its start or end. Does nothing in an empty report.
  void MoveCaretLines(std::ptrdiff_t lines, bool extend);
  // A double click at fractional grid column `column` of line `line`: selects the
  // run of characters of one word class around the cell under it; beside the
  // text it only places the caret at the nearest boundary.
  void SelectWordAt(std::size_t line, double column);

 private:
  std::size_t OutwardBoundary(ReportPos pos, bool forward) const;
  void Place(std::size_t anchor, std::size_t caret);

  const std::vector<std::size_t>& Starts() const { return m_lines ? m_lines->LineStarts() : m_lineStarts; }

  std::string m_report;
  std::vector<std::size_t> m_lineStarts;
  std::shared_ptr<const IReportLines> m_lines;
  std::size_t m_size = 0;
  // The last two blocks of lines made by the source, the latest first.
  struct CBlock {
    std::size_t firstLine = static_cast<std::size_t>(-1);
    std::string text;
  };
  mutable std::array<CBlock, 2> m_blocks;
  std::size_t m_columnCount = 0;
  std::size_t m_anchor = 0;
  std::size_t m_caret = 0;
  // The column that vertical caret moves try to keep; reset by other moves.
  std::size_t m_preferredColumn = 0;
  bool m_keepPreferredColumn = false;
};

}  // namespace combicalc
