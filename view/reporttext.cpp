/*
 * Holds a report of GBK text for display, as offsets of line starts over either bytes kept here or
 * a source that makes lines on demand, and keeps a caret and an anchor in it. SetReport and
 * SetLines each replace the other's content; whether m_lines is set then decides how Line,
 * LineContentEnd and ForEachPiece get their text. The caret and the anchor are byte offsets into
 * the whole report, which PosOf and OffsetOf convert to and from a line and a byte in it. Mouse
 * and keyboard moves are first brought to character boundaries, then stored through Place or
 * SetCaret.
 */
#include "reporttext.h"

#include <cmath>
#include <cstring>

#include "io/gbk.h"

namespace combicalc {

// A lead byte without a valid trail byte, such as one cut off at the end of the line, counts as
// one cell, so a scan moves on over damaged text.
std::size_t CharCells(std::string_view line, std::size_t i) {
  if (i + 1 < line.size() && IsGbkLeadByte(static_cast<unsigned char>(line[i])) &&
      IsGbkTrailByte(static_cast<unsigned char>(line[i + 1]))) {
    return 2;
  }
  return 1;
}

// The scan has to begin at the start of the line: a GBK trail byte can look like a lead byte or an
// ASCII letter, so looking backwards from the byte cannot tell where its character starts. A byte
// at or past the end gives line.size().
std::size_t CharStartAt(std::string_view line, std::size_t byte) {
  std::size_t i = 0;
  while (i < line.size()) {
    const std::size_t cells = CharCells(line, i);
    if (byte < i + cells) return i;
    i += cells;
  }
  return line.size();
}

// The index must be the start of a character and less than line.size(). A high byte that forms no
// pair ends up as Punctuation.
WordClass WordClassAt(std::string_view line, std::size_t i) {
  if (CharCells(line, i) == 2) return WordClass::DoubleByte;
  const auto c = static_cast<unsigned char>(line[i]);
  if (c <= 0x20 || c == 0x7F) return WordClass::Blank;
  if (IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_' || c == '.') return WordClass::Word;
  return WordClass::Punctuation;
}

namespace {

// Lines made together by a source, and copied together.
constexpr std::size_t kBlockLines = 256;
// The most lines in one piece of the default ForEachLinePiece, which bounds the text held in
// memory while a long report is streamed.
constexpr std::size_t kPieceLines = 8192;

}  // namespace

// The source must not be null, and each of its lines must end in CR LF: the widths here and
// LineContentEnd take two bytes off without looking.
void CReportText::SetLines(std::shared_ptr<const IReportLines> lines) {
  m_report.clear();
  // Clearing alone would keep the capacity, and with it the memory of a large report held before.
  m_report.shrink_to_fit();
  m_lineStarts.clear();
  m_lineStarts.shrink_to_fit();
  m_blocks = {};
  m_lines = std::move(lines);
  m_size = m_lines->Size();
  m_columnCount = 0;
  const std::vector<std::size_t>& starts = m_lines->LineStarts();
  // Finds the widest line from the offsets alone, so no text is made: starts 0 and 12 with a size
  // of 20 give widths 10 and 6, hence 10 columns.
  for (std::size_t line = 0; line < starts.size(); ++line) {
    const std::size_t next = line + 1 < starts.size() ? starts[line + 1] : m_size;
    m_columnCount = std::max(m_columnCount, next - starts[line] - 2);
  }
  m_anchor = m_caret = 0;
  m_keepPreferredColumn = false;
}

// Accepts lines ending in LF or CR LF and a last line without an end. "AB\r\nC" gives the starts 0
// and 4; a final line end opens no further line.
void CReportText::SetReport(std::string gbkBytes) {
  m_lines.reset();
  m_blocks = {};
  m_report = std::move(gbkBytes);
  m_size = m_report.size();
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
      // Only a CR right before the LF belongs to the line end; any other CR counts as content.
      if (end > start && bytes[end - 1] == '\r') --end;
    }
    m_columnCount = std::max(m_columnCount, end - start);
    start = next;
  }
  m_anchor = m_caret = 0;
  m_keepPreferredColumn = false;
}

std::string_view CReportText::Line(std::size_t line) const {
  const std::size_t start = LineStart(line);
  const std::size_t length = LineContentEnd(line) - start;
  if (!m_lines) return std::string_view(m_report.data() + start, length);
  const std::size_t first = line / kBlockLines * kBlockLines;
  if (m_blocks[0].firstLine != first) {
    // The block before stays: a caller may still hold a line of it.
    std::swap(m_blocks[0], m_blocks[1]);
    // After the swap the wanted block may already be in front, so going back and forth across a
    // block border makes nothing anew.
    if (m_blocks[0].firstLine != first) {
      m_blocks[0].text.clear();
      m_lines->AppendLines(first, std::min(kBlockLines, LineCount() - first), m_blocks[0].text);
      m_blocks[0].firstLine = first;
    }
  }
  return std::string_view(m_blocks[0].text).substr(start - LineStart(first), length);
}

std::size_t CReportText::LineContentEnd(std::size_t line) const {
  const std::size_t start = LineStart(line);
  const std::size_t next = line + 1 < LineCount() ? LineStart(line + 1) : m_size;
  if (m_lines) return next - 2;  // every line ends in CR LF
  std::size_t end = next;
  if (end > start && m_report[end - 1] == '\n') {
    --end;
    if (end > start && m_report[end - 1] == '\r') --end;
  }
  return end;
}

// A byte past the content is held at the content's end, before the line end, and a line past the
// last gives the size of the report.
std::size_t CReportText::OffsetOf(ReportPos pos) const {
  if (pos.line >= LineCount()) return m_size;
  const std::size_t start = LineStart(pos.line);
  return start + std::min(pos.byte, LineContentEnd(pos.line) - start);
}

ReportPos CReportText::PosOf(std::size_t offset) const {
  const std::vector<std::size_t>& starts = Starts();
  if (starts.empty()) return {};
  const auto it = std::upper_bound(starts.begin(), starts.end(), offset);
  const auto line = static_cast<std::size_t>(it - starts.begin()) - 1;
  if (offset > LineContentEnd(line)) {
    return line + 1 < LineCount() ? ReportPos{line + 1, 0} : ReportPos{LineCount(), 0};
  }
  return {line, offset - LineStart(line)};
}

ReportPos CReportText::NearestBoundary(std::size_t line, double column) const {
  if (Starts().empty()) return {};
  line = std::min(line, LineCount() - 1);
  const std::string_view text = Line(line);
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t cells = CharCells(text, i);
    // The boundary changes at the middle of a character: for a double-byte one at cell 4, column
    // 4.9 gives 4 and column 5 gives 6.
    if (column < static_cast<double>(i) + static_cast<double>(cells) / 2) break;
    i += cells;
  }
  return {line, i};
}

std::string CReportText::Bytes() const {
  std::string bytes;
  ForEachPiece(0, m_size, [&bytes](std::string_view piece) { bytes.append(piece); });
  return bytes;
}

std::string CReportText::SelectedBytes() const {
  std::string bytes;
  // The anchor lies after the caret when the selection was made backwards.
  ForEachPiece(std::min(m_anchor, m_caret), std::max(m_anchor, m_caret),
               [&bytes](std::string_view piece) { bytes.append(piece); });
  return bytes;
}

// Bytes held here go out as one piece, those of a source as several. The receiver must use or copy
// a piece during the call, as the default source reuses its buffer for the next one.
void CReportText::ForEachPiece(std::size_t from, std::size_t to,
                               const std::function<void(std::string_view)>& emit) const {
  to = std::min(to, m_size);
  if (from >= to) return;
  if (!m_lines) {
    emit(std::string_view(m_report).substr(from, to - from));
    return;
  }
  ForEachPieceOfLines(*m_lines, from, to, emit);
}

void ForEachPieceOfLines(const IReportLines& lines, std::size_t from, std::size_t to,
                         const std::function<void(std::string_view)>& emit) {
  const std::vector<std::size_t>& starts = lines.LineStarts();
  to = std::min(to, lines.Size());
  if (from >= to || starts.empty()) return;
  const auto line = [&starts](std::size_t offset) {
    return static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin()) - 1;
  };
  const std::size_t first = line(from);
  // The offset of the next piece's first byte; the pieces cut to [from, to).
  std::size_t at = starts[first];
  // Looking up to - 1, the last byte wanted, keeps a range that ends at a line start from fetching
  // that line too.
  lines.ForEachLinePiece(first, line(to - 1) + 1 - first, [&](std::string_view piece) {
    const std::size_t begin = std::max(at, from);
    const std::size_t end = std::min(at + piece.size(), to);
    if (begin < end) emit(piece.substr(begin - at, end - begin));
    at += piece.size();
  });
}

// Walks through AppendLines in steps: 20000 lines come as pieces of 8192, 8192 and 3616. A count
// beyond the last line is cut.
void IReportLines::ForEachLinePiece(std::size_t first, std::size_t count,
                                    const std::function<void(std::string_view)>& each) const {
  const std::size_t end = std::min(first + count, LineStarts().size());
  std::string piece;
  for (std::size_t line = first; line < end; line += kPieceLines) {
    piece.clear();
    AppendLines(line, std::min(kPieceLines, end - line), piece);
    each(piece);
  }
}

// Both line numbers are inclusive.
std::optional<std::pair<std::size_t, std::size_t>> CReportText::SelectedLines() const {
  if (!HasSelection()) return std::nullopt;
  const ReportPos start = SelectionStart();
  const ReportPos end = SelectionEnd();
  // A selection that ends at the start of a line holds nothing of that line.
  const std::size_t last = end.byte == 0 ? end.line - 1 : end.line;
  return std::make_pair(start.line, std::min(last, LineCount() - 1));
}

// Stores the offsets unchecked, so callers pass character boundaries. The column kept for vertical
// moves is dropped, as it belongs to the old caret.
void CReportText::Place(std::size_t anchor, std::size_t caret) {
  m_anchor = anchor;
  m_caret = caret;
  m_keepPreferredColumn = false;
}

void CReportText::SelectAll() { Place(0, m_size); }

// Moves a position inside a double-byte character to one of its edges: for a character at bytes 4
// and 5, byte 5 becomes 6 when forward and 4 otherwise.
std::size_t CReportText::OutwardBoundary(ReportPos pos, bool forward) const {
  if (pos.line >= LineCount()) return m_size;
  const std::string_view line = Line(pos.line);
  const std::size_t byte = std::min(pos.byte, line.size());
  std::size_t start = CharStartAt(line, byte);
  if (start != byte && forward) start += CharCells(line, start);
  return LineStart(pos.line) + start;
}

void CReportText::Select(ReportPos from, ReportPos to) {
  const bool forward = from <= to;
  // The two ends snap away from each other, whichever way the selection runs, so a character
  // touched by half is selected whole.
  Place(OutwardBoundary(from, !forward), OutwardBoundary(to, forward));
}

void CReportText::SelectLines(std::size_t firstLine, std::size_t lastLine) {
  if (Starts().empty()) return;
  if (firstLine > lastLine) std::swap(firstLine, lastLine);
  firstLine = std::min(firstLine, LineCount() - 1);
  lastLine = std::min(lastLine, LineCount() - 1);
  const std::size_t end = lastLine + 1 < LineCount() ? LineStart(lastLine + 1) : m_size;
  // The caret goes to the start of the first line and the anchor behind the last line's end, so
  // the selection includes that line end.
  Place(end, LineStart(firstLine));
}

void CReportText::SetCaret(std::size_t offset, bool extend) {
  m_caret = offset;
  if (!extend) m_anchor = offset;
  m_keepPreferredColumn = false;
}

void CReportText::MoveCaret(CaretMove move, bool extend) {
  if (Starts().empty()) return;
  const ReportPos caret = PosOf(m_caret);
  const std::size_t lastLine = LineCount() - 1;
  // The report end after a final line end behaves as the end of the last line.
  const std::size_t line = std::min(caret.line, lastLine);
  const std::string_view text = Line(line);
  const std::size_t byte = caret.line > lastLine ? text.size() : caret.byte;
  const std::size_t lineStart = LineStart(line);
  std::size_t to = lineStart + byte;
  switch (move) {
    case CaretMove::Left:
      if (byte > 0) {
        // Stepping back one byte may land on a trail byte; CharStartAt then finds its lead byte.
        to = lineStart + CharStartAt(text, byte - 1);
      } else if (line > 0) {
        // The line end is crossed in one step, so the caret never stops between CR and LF here.
        to = LineContentEnd(line - 1);
      } else {
        to = 0;
      }
      break;
    case CaretMove::Right:
      if (byte < text.size()) {
        to = lineStart + byte + CharCells(text, byte);
      } else if (line < lastLine) {
        to = LineStart(line + 1);
      }
      break;
    case CaretMove::LineStart:
      to = lineStart;
      break;
    case CaretMove::LineEnd:
      to = lineStart + text.size();
      break;
    case CaretMove::ReportStart:
      to = 0;
      break;
    case CaretMove::ReportEnd:
      // Stays before a final line end, whereas SelectAll reaches past it to m_size.
      to = LineContentEnd(lastLine);
      break;
  }
  SetCaret(to, extend);
}

// Vertical moves in a row aim at the column where the first began: from byte 30 through a line of
// 10 bytes, the caret stops at 10 and returns to 30 on a longer line.
void CReportText::MoveCaretLines(std::ptrdiff_t lines, bool extend) {
  if (Starts().empty()) return;
  const ReportPos pos = PosOf(m_caret);
  if (!m_keepPreferredColumn) m_preferredColumn = pos.byte;
  const auto last = static_cast<std::ptrdiff_t>(LineCount()) - 1;
  const std::ptrdiff_t from = std::min(static_cast<std::ptrdiff_t>(pos.line), last);
  const std::ptrdiff_t target = std::clamp(from + lines, std::ptrdiff_t{0}, last);
  const auto line = static_cast<std::size_t>(target);
  const std::string_view text = Line(line);
  std::size_t byte = CharStartAt(text, std::min(m_preferredColumn, text.size()));
  // A move that cannot leave the first or last line goes to that line's start or end instead.
  if (target == from && lines < 0) byte = 0;
  if (target == from && lines > 0) byte = text.size();
  const std::size_t preferred = m_preferredColumn;
  SetCaret(LineStart(line) + byte, extend);
  m_preferredColumn = preferred;
  // Has to follow SetCaret, which clears the flag.
  m_keepPreferredColumn = true;
}

void CReportText::SelectWordAt(std::size_t line, double column) {
  if (Starts().empty()) return;
  const ReportPos hit = NearestBoundary(line, column);
  const std::string_view text = Line(hit.line);
  const std::size_t lineStart = LineStart(hit.line);
  const double cell = std::floor(column);
  // Beside the text there is no character to take a word from, so only the caret is set.
  if (cell < 0 || cell >= static_cast<double>(text.size())) {
    SetCaret(lineStart + hit.byte, false);
    return;
  }
  std::vector<std::size_t> starts;
  // The starts are collected from the left so that the word can be widened to the left, which the
  // bytes alone do not allow.
  for (std::size_t i = 0; i < text.size(); i += CharCells(text, i)) starts.push_back(i);
  const std::size_t under = CharStartAt(text, static_cast<std::size_t>(cell));
  const auto at = static_cast<std::size_t>(std::lower_bound(starts.begin(), starts.end(), under) - starts.begin());
  const WordClass wordClass = WordClassAt(text, under);
  std::size_t first = at;
  while (first > 0 && WordClassAt(text, starts[first - 1]) == wordClass) --first;
  std::size_t last = at;
  while (last + 1 < starts.size() && WordClassAt(text, starts[last + 1]) == wordClass) ++last;
  // Selects the run of characters of one class: in "A1-B", column 1.7 falls on cell 1 and selects
  // bytes 0 to 2, since the hyphen is Punctuation.
  Place(lineStart + starts[first], lineStart + starts[last] + CharCells(text, starts[last]));
}

}  // namespace combicalc
