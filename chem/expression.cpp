#include "expression.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "io/gbk.h"
#include "isotopes.h"
#include "tables.h"

namespace combicalc {
namespace {

constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
constexpr int32_t kInserted = -1;  // the origin of a "1" that the normalisation wrote

unsigned char At(std::string_view text, size_t i) { return static_cast<unsigned char>(text[i]); }

// Reads the run of digits at text[pos...]; returns its end. value saturates just
// above the int32 range so that any run of digits can be read safely.
size_t ReadDigits(std::string_view text, size_t pos, int64_t& value) {
  value = 0;
  while (pos < text.size() && IsAsciiDigit(At(text, pos))) {
    value = std::min(value * 10 + (text[pos] - '0'), kInt32Max + 1);
    ++pos;
  }
  return pos;
}

// The bytes of the character at p: 2 for a GBK lead byte with its trail byte,
// else 1 (so a lone lead byte is a character of its own, as GbkWalker reads it).
size_t CharLength(std::string_view text, size_t p) {
  return IsGbkLeadByte(At(text, p)) && p + 1 < text.size() && IsGbkTrailByte(At(text, p + 1)) ? 2 : 1;
}

// The bytes of the hydrate dot at p, or 0: ".", "*", and the GBK middle dot
// A1A4 and full-width full stop A3AE.
size_t DotLength(std::string_view text, size_t p) {
  const unsigned char c = At(text, p);
  if (c == '.' || c == '*') return 1;
  if (p + 1 < text.size() && ((c == 0xA1 && At(text, p + 1) == 0xA4) || (c == 0xA3 && At(text, p + 1) == 0xAE))) {
    return 2;
  }
  return 0;
}

bool IsOpening(char c) { return c == '(' || c == '[' || c == '{'; }
bool IsClosing(char c) { return c == ')' || c == ']' || c == '}'; }
char ClosingOf(char open) { return open == '(' ? ')' : open == '[' ? ']' : '}'; }

// Writes "1" after a letter or a label that is followed by an upper-case letter
// or a label, and after a final letter or label; carries the origins along
// when asked for. Returns false, leaving out unfinished, when the result would
// be longer than kMaxNormalizedBytes.
bool InsertExplicitCounts(std::string_view s, const std::vector<int32_t>* origins, std::string& out,
                          std::vector<int32_t>* outOrigins) {
  // At most one "1" per byte and one at the end: room for that is made once
  // (no more than the longest result allowed), and the text between two "1"s
  // is copied whole.
  const size_t room = std::min(2 * s.size() + 1, kMaxNormalizedBytes);
  out.clear();
  out.reserve(room);
  if (outOrigins) {
    outOrigins->clear();
    outOrigins->reserve(room);
  }
  size_t copied = 0;  // the text before this is in the output
  // Copies the text up to p, then a "1" when asked; false when it does not fit.
  auto copyTo = [&](size_t p, bool one) {
    const size_t length = p - copied;
    if (out.size() + length + (one ? 1 : 0) > room) return false;
    out.append(s.substr(copied, length));
    if (outOrigins) {
      const auto from = origins->begin() + static_cast<std::ptrdiff_t>(copied);
      outOrigins->insert(outOrigins->end(), from, from + static_cast<std::ptrdiff_t>(length));
    }
    copied = p;
    if (one) {
      out.push_back('1');
      if (outOrigins) outOrigins->push_back(kInserted);
    }
    return true;
  };
  bool lastWasLetter = false;
  for (size_t p = 0; p < s.size();) {
    const char c = s[p];
    if (c == '[') {
      if (const size_t label = LabelLength(s.substr(p))) {
        if (lastWasLetter && !copyTo(p, true)) return false;
        p += label;
        lastWasLetter = true;
        continue;
      }
    }
    const size_t length = CharLength(s, p);
    const bool letter = length == 1 && IsAsciiLetter(static_cast<unsigned char>(c));
    if (lastWasLetter && letter && IsAsciiUpper(static_cast<unsigned char>(c)) && !copyTo(p, true)) return false;
    p += length;
    lastWasLetter = letter;
  }
  return copyTo(s.size(), lastWasLetter);
}

// A range of the text as typed, with what it is.
struct Problem {
  size_t begin;
  size_t end;
  bool badSymbol;  // a symbol or a count of 0; otherwise text that cannot be read
};

// The structure of an expression (brackets, hydrate dots, multipliers) and the
// normalised text made from it.
class CExpressionReader {
 public:
  CExpressionReader(std::string_view text, bool keepOrigins) : m_text(text), m_keepOrigins(keepOrigins) {}

  std::string_view Read() {
    if (m_text.size() > kMaxNormalizedBytes) return kStatusTooLarge;
    const std::string_view status = Scan();
    if (status != kStatusAllRight) return status;
    if (!Write()) return kStatusTooLarge;
    std::vector<int32_t> origins;
    std::string out;
    if (!InsertExplicitCounts(m_out, m_keepOrigins ? &m_origins : nullptr, out, m_keepOrigins ? &origins : nullptr)) {
      return kStatusTooLarge;
    }
    m_out = std::move(out);
    m_origins = std::move(origins);
    return kStatusAllRight;
  }

  std::string& Normalized() { return m_out; }
  const std::vector<int32_t>& Origins() const { return m_origins; }
  const std::vector<Problem>& Problems() const { return m_problems; }

 private:
  // A hydrate part: [begin, end) after its multiplier; part 0 is before the first dot.
  struct Part {
    size_t begin;
    size_t end;
    int64_t times;
  };

  struct Multiplier {
    int64_t value = 1;
    size_t end = 0;  // after its digits; where it would start without any
    bool written = false;
  };

  // The multiplier at position p: blanks, then digits.
  Multiplier ReadMultiplier(size_t p) const {
    Multiplier m;
    m.end = p;
    size_t q = p;
    while (q < m_text.size() && m_text[q] == ' ') ++q;
    if (q == m_text.size() || !IsAsciiDigit(At(m_text, q))) return m;
    m.end = ReadDigits(m_text, q, m.value);
    m.written = true;
    return m;
  }

  // A multiplier of the bracket, dot or count that starts at owner: beyond the
  // 32-bit range the text is too large; a written 0 is a problem.
  void CheckMultiplier(const Multiplier& m, size_t owner) {
    if (m.value > kInt32Max) m_tooLarge = true;
    if (m.written && m.value == 0) m_problems.push_back({owner, m.end, true});
  }

  // Matches the brackets, finds the hydrate dots outside them and the leading
  // count, and checks every multiplier once.
  std::string_view Scan() {
    const size_t n = m_text.size();
    m_close.assign(n, -1);
    std::vector<size_t> open;
    for (size_t p = 0; p < n;) {
      const char c = m_text[p];
      if (c == '[') {
        if (const size_t label = LabelLength(m_text.substr(p))) {
          p += label;
          continue;
        }
      }
      if (IsOpening(c)) {
        open.push_back(p);
      } else if (IsClosing(c)) {
        if (open.empty() || ClosingOf(m_text[open.back()]) != c) return kStatusBrackets;
        const size_t from = open.back();
        open.pop_back();
        m_close[from] = static_cast<int32_t>(p);
        // A bracket that starts with a mass number means a label, and is none.
        if (c == ']' && IsAsciiDigit(At(m_text, from + 1))) m_problems.push_back({from, p + 1, false});
        CheckMultiplier(ReadMultiplier(p + 1), p);
      } else if (open.empty()) {
        if (const size_t dot = DotLength(m_text, p)) {
          m_dots.push_back(p);
          CheckMultiplier(ReadMultiplier(p + dot), p);
          p += dot;
          continue;
        }
      }
      p += CharLength(m_text, p);
    }
    if (!open.empty()) return kStatusBrackets;

    // A count at the start multiplies the part before the first dot when a
    // symbol or a bracket follows it; other digits there are text to read.
    size_t first = 0;
    while (first < n && m_text[first] == ' ') ++first;
    m_lead = {first, m_dots.empty() ? n : m_dots.front(), 1};
    const Multiplier count = ReadMultiplier(first);
    if (count.written) {
      size_t next = count.end;
      while (next < m_lead.end && m_text[next] == ' ') ++next;
      if (next < m_lead.end && (IsAsciiUpper(At(m_text, next)) || IsOpening(m_text[next]))) {
        CheckMultiplier(count, first);
        m_lead.begin = count.end;
        m_lead.times = count.value;
      }
    }
    return m_tooLarge ? kStatusTooLarge : kStatusAllRight;
  }

  // Appends text[p, p + length) to the output.
  void Copy(size_t p, size_t length) {
    m_out.append(m_text.substr(p, length));
    if (m_keepOrigins) {
      for (size_t i = p; i < p + length; ++i) m_origins.push_back(static_cast<int32_t>(i));
    }
  }

  // Appends the text of [begin, end) outside its brackets, without blanks; a
  // bracket group is skipped with its multiplier.
  bool WriteOwnText(size_t begin, size_t end) {
    for (size_t p = begin; p < end;) {
      const char c = m_text[p];
      if (c == ' ') {
        ++p;
        continue;
      }
      if (c == '[') {
        if (const size_t label = LabelLength(m_text.substr(p))) {
          Copy(p, label);
          p += label;
          continue;
        }
      }
      if (IsOpening(c)) {
        const auto close = static_cast<size_t>(m_close[p]);
        p = ReadMultiplier(close + 1).end;
        continue;
      }
      const size_t length = CharLength(m_text, p);
      Copy(p, length);
      p += length;
    }
    return m_out.size() <= kMaxNormalizedBytes;
  }

  // Makes the output from start on `times` copies of itself.
  bool Repeat(size_t start, int64_t times) {
    const size_t length = m_out.size() - start;
    if (times == 1 || length == 0) return true;
    if (times == 0) {
      m_out.resize(start);
      if (m_keepOrigins) m_origins.resize(start);
      return true;
    }
    if (static_cast<uint64_t>(times - 1) > (kMaxNormalizedBytes - m_out.size()) / length) return false;
    // Sized first, then the copies made so far copied again (one, two, four...),
    // so that a million copies of one letter take twenty copies, not a million.
    const auto copies = static_cast<size_t>(times);
    m_out.resize(start + copies * length);
    if (m_keepOrigins) m_origins.resize(m_out.size());
    for (size_t made = 1; made < copies;) {
      const size_t more = std::min(made, copies - made);
      std::memcpy(m_out.data() + start + made * length, m_out.data() + start, more * length);
      if (m_keepOrigins) {
        std::memcpy(m_origins.data() + start + made * length, m_origins.data() + start,
                    more * length * sizeof(int32_t));
      }
      made += more;
    }
    return true;
  }

  // The first bracket group at or after p and before end, outside labels; end
  // when there is none.
  size_t NextGroup(size_t p, size_t end) const {
    while (p < end) {
      const char c = m_text[p];
      if (c == '[') {
        if (const size_t label = LabelLength(m_text.substr(p))) {
          p += label;
          continue;
        }
      }
      if (IsOpening(c)) return p;
      p += CharLength(m_text, p);
    }
    return end;
  }

  // Appends `times` copies of the group that opens at `open`: its own text, then
  // its inner groups in the same way. Without recursion, so that the depth of
  // the brackets is limited by the size of the text only.
  bool WriteGroup(size_t open, int64_t times) {
    struct Frame {
      size_t close;
      size_t next;   // where the search for the next inner group goes on
      size_t start;  // where the group's output begins
      int64_t times;
    };
    std::vector<Frame> frames;
    auto enter = [&](size_t at, int64_t copies) {
      const auto close = static_cast<size_t>(m_close[at]);
      frames.push_back({close, at + 1, m_out.size(), copies});
      return WriteOwnText(at + 1, close);
    };
    if (!enter(open, times)) return false;
    while (!frames.empty()) {
      Frame& f = frames.back();
      const size_t inner = NextGroup(f.next, f.close);
      if (inner < f.close) {
        const auto innerClose = static_cast<size_t>(m_close[inner]);
        const Multiplier m = ReadMultiplier(innerClose + 1);
        f.next = m.end;
        if (!enter(inner, m.value)) return false;
        continue;
      }
      if (!Repeat(f.start, f.times)) return false;
      frames.pop_back();
    }
    return true;
  }

  // The normalised text without its explicit counts: the text before the first
  // dot (times the leading count), the outermost groups, the hydrate parts.
  bool Write() {
    std::vector<Part> parts = {m_lead};
    for (size_t d = 0; d < m_dots.size(); ++d) {
      const size_t at = m_dots[d];
      const Multiplier m = ReadMultiplier(at + DotLength(m_text, at));
      parts.push_back({m.end, d + 1 < m_dots.size() ? m_dots[d + 1] : m_text.size(), m.value});
    }
    if (!WriteOwnText(parts[0].begin, parts[0].end) || !Repeat(0, parts[0].times)) return false;
    for (const Part& part : parts) {
      // A leading count multiplies the groups of its part; a hydrate part's
      // multiplier does not reach its groups, which keeps the reading that
      // entries such as CuSO4.5(H2O) have always had.
      const int64_t partTimes = &part == &parts.front() ? part.times : 1;
      for (size_t p = NextGroup(part.begin, part.end); p < part.end; p = NextGroup(p, part.end)) {
        const auto close = static_cast<size_t>(m_close[p]);
        const Multiplier m = ReadMultiplier(close + 1);
        if (!WriteGroup(p, m.value * partTimes)) return false;
        p = m.end;
      }
    }
    for (size_t i = 1; i < parts.size(); ++i) {
      const size_t start = m_out.size();
      if (!WriteOwnText(parts[i].begin, parts[i].end) || !Repeat(start, parts[i].times)) return false;
    }
    return true;
  }

  std::string_view m_text;
  bool m_keepOrigins;
  bool m_tooLarge = false;
  std::vector<int32_t> m_close;  // at an opening bracket: the position of its closing one
  std::vector<size_t> m_dots;    // the hydrate dots outside brackets
  Part m_lead{0, 0, 1};          // the part before the first dot, after a leading count
  std::string m_out;
  std::vector<int32_t> m_origins;  // for each output byte, its position in the text
  std::vector<Problem> m_problems;
};

// Whether the text needs more than explicit counts: brackets, dots, blanks, a
// leading count.
bool Structured(std::string_view text) {
  if (!text.empty() && IsAsciiDigit(At(text, 0))) return true;
  for (size_t p = 0; p < text.size();) {
    const char c = text[p];
    if (c == ' ' || IsOpening(c) || IsClosing(c) || DotLength(text, p) != 0) return true;
    p += CharLength(text, p);
  }
  return false;
}

bool KnownSymbol(std::string_view symbol) {
  return FindElement(symbol) >= 0 || FindResidue(symbol) >= 0 || FindNuclide(symbol).has_value();
}

}  // namespace

size_t LabelLength(std::string_view text) {
  auto at = [text](size_t i) -> unsigned char { return i < text.size() ? At(text, i) : 0; };
  if (at(0) != '[') return 0;
  size_t i = 1;
  while (IsAsciiDigit(at(i))) ++i;
  if (i == 1 || !IsAsciiUpper(at(i))) return 0;
  ++i;
  while (at(i) >= 'a' && at(i) <= 'z') ++i;
  return at(i) == ']' ? i + 1 : 0;
}

std::string_view NormalizeExpression(std::string& text) {
  if (!Structured(text)) {
    std::string out;
    if (!InsertExplicitCounts(text, nullptr, out, nullptr)) return kStatusTooLarge;
    text = std::move(out);
    return kStatusAllRight;
  }
  CExpressionReader reader(text, false);
  const std::string_view status = reader.Read();
  if (status == kStatusAllRight) text = std::move(reader.Normalized());
  return status;
}

namespace {

// Calls piece(p) for each piece of text in order, as ReadPairs cuts them, until
// it returns false.
template <typename Piece>
void ForEachPiece(std::string_view text, Piece piece) {
  // Cut between p and p+1 when p is a letter and p+1 a digit, or p a digit and
  // p+1 an upper-case letter. The second byte of a double-byte character is
  // never a letter, although its value may be that of one; an isotope label is
  // one upper-case letter as far as cutting goes.
  size_t start = 0;
  bool prevLetter = false;
  bool prevDigit = false;
  for (size_t p = 0; p < text.size();) {
    const auto c = At(text, p);
    size_t length = 1;
    bool letter = false;
    bool upper = false;
    if (c == '[') length = LabelLength(text.substr(p));
    if (length > 1) {
      letter = upper = true;
    } else {
      length = CharLength(text, p);
      letter = length == 1 && IsAsciiLetter(c);
      upper = letter && IsAsciiUpper(c);
    }
    const bool digit = IsAsciiDigit(c);
    if ((prevLetter && digit) || (prevDigit && upper)) {
      if (!piece(text.substr(start, p - start))) return;
      start = p;
    }
    prevLetter = letter;
    prevDigit = digit;
    p += length;
  }
  piece(text.substr(start));
}

}  // namespace

void ReadPairs(std::string_view text, PairReading& out, bool keepPieces) {
  out.pieces.clear();
  out.pairs.clear();
  out.pieceCount = 0;
  out.pieceBeforeLast = {};
  out.tooLarge = false;
  // A pair takes at least two bytes; reserving avoids regrowth.
  out.pairs.reserve(text.size() / 2 + 1);
  if (keepPieces) out.pieces.reserve(text.size() + 1);

  std::string_view previous;  // the piece before the current one
  std::string_view symbol;    // the symbol waiting for its count
  auto endPiece = [&](std::string_view piece) {
    if (keepPieces) out.pieces.push_back(piece);
    if (out.pieceCount % 2 == 0) {
      symbol = piece;
    } else {
      int64_t count = 0;
      ReadDigits(piece, 0, count);
      if (count > kInt32Max) {
        out.tooLarge = true;
        count = 0;
      }
      out.pairs.push_back({symbol, static_cast<int32_t>(count)});
    }
    ++out.pieceCount;
    out.pieceBeforeLast = previous;
    previous = piece;
    return true;
  };

  ForEachPiece(text, endPiece);
}

PairReading ReadPairs(std::string_view text) {
  PairReading reading;
  ReadPairs(text, reading, true);
  return reading;
}

std::string_view TrimEntry(std::string_view entry) {
  auto trimmed = [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b <= 0x20 || b == 0x7F;
  };
  size_t begin = 0;
  size_t end = entry.size();
  while (begin < end && trimmed(entry[begin])) ++begin;
  while (end > begin && trimmed(entry[end - 1])) --end;
  return entry.substr(begin, end - begin);
}

namespace {

// Calls found(piece, badSymbol) for every piece of a normalised text that the
// strict reading cannot take: a symbol in no table, a count of 0 with its
// symbol, text where a count belongs or after the last one. Text left unread
// puts the pieces after it out of step (a symbol read as a count and so on),
// so the walk ends at the first one; symbols and counts of 0 before it are what
// they look like. found returns whether the walk goes on. Returns whether the
// text holds any pair (a symbol and its count).
template <typename Found>
bool WalkProblems(std::string_view normalized, Found found) {
  // The pieces one by one, never all of them at once: a normalised text of a
  // megabyte has hundreds of thousands.
  std::string_view symbol, last;
  size_t pieces = 0;
  bool inStep = true;
  bool goOn = true;
  ForEachPiece(normalized, [&](std::string_view piece) {
    last = piece;
    if (pieces++ % 2 == 0) {
      symbol = piece;
      return true;
    }
    const std::string_view count = piece;
    size_t digits = 0;
    while (digits < count.size() && IsAsciiDigit(At(count, digits))) ++digits;
    // A count of 0 is named with its symbol, before the symbol alone.
    if (digits > 0 && count.find_first_not_of('0') >= digits) {
      goOn = found(std::string_view(symbol.data(), symbol.size() + digits), true);
    }
    if (goOn && !KnownSymbol(symbol)) goOn = found(symbol, true);
    if (goOn && digits < count.size()) {
      found(count.substr(digits), false);
      inStep = false;
    }
    return goOn && inStep;
  });
  if (goOn && inStep && pieces % 2 == 1 && !last.empty() && pieces >= 2) found(last, false);
  return pieces >= 2;
}

}  // namespace

EntryText ReadEntryText(std::string_view entry) {
  EntryText result;
  // Most entries read whole: the origins of the bytes, which only name what
  // cannot be read, are made for a refusal only.
  bool refused = false;
  if (!Structured(entry)) {
    result.status =
        InsertExplicitCounts(entry, nullptr, result.normalized, nullptr) ? kStatusAllRight : kStatusTooLarge;
  } else {
    CExpressionReader reader(entry, false);
    result.status = reader.Read();
    result.normalized = std::move(reader.Normalized());
    refused = !reader.Problems().empty();
  }
  if (result.status != kStatusAllRight) {
    result.normalized.clear();
    return result;
  }
  // Whether anything is refused: the walk ends at the first problem.
  const bool pairs = WalkProblems(result.normalized, [&refused](std::string_view, bool) {
    refused = true;
    return false;
  });
  if (!refused) {
    // Without a cut there is one piece and no pair: nothing of the entry is weighed.
    if (!pairs) result.unread = entry;
    return result;
  }

  CExpressionReader reader(entry, true);
  static_cast<void>(reader.Read());
  const std::string_view normalized = reader.Normalized();
  const std::vector<int32_t>& origins = reader.Origins();
  std::vector<Problem> problems = reader.Problems();
  // A piece of the normalised text as a range of the entry. A symbol (or a
  // count of 0 with its symbol) is named by all the entry's text it came from,
  // from its first byte to its last (the "C(x" of C(x), where the bracket made
  // one symbol of C and x); text left unread from its first byte as far as it
  // stands in the entry without a gap but blanks (the "中" of (Gly2中)3, not
  // the start of the next copy after it). A "1" that the normalisation wrote
  // stands nowhere in the entry; a piece made of nothing else names nothing.
  WalkProblems(normalized, [&](std::string_view piece, bool badSymbol) {
    const auto begin = static_cast<size_t>(piece.data() - normalized.data());
    const size_t end = begin + piece.size();
    int32_t first = -1, last = -1;
    for (size_t k = begin; k < end; ++k) {
      const int32_t at = origins[k];
      if (at == kInserted) continue;
      if (first < 0) {
        first = last = at;
      } else if (badSymbol) {
        first = std::min(first, at);
        last = std::max(last, at);
      } else if (at > last && entry.find_first_not_of(' ', static_cast<size_t>(last) + 1) == static_cast<size_t>(at)) {
        last = at;
      } else {
        break;
      }
    }
    if (first >= 0) problems.push_back({static_cast<size_t>(first), static_cast<size_t>(last) + 1, badSymbol});
    return true;
  });
  if (problems.empty()) {
    // Only "1"s the normalisation wrote were out of place: nothing of the entry
    // can be named but the entry.
    result.unread = entry;
    return result;
  }
  const auto first = std::min_element(problems.begin(), problems.end(),
                                      [](const Problem& a, const Problem& b) { return a.begin < b.begin; });
  result.unread = entry.substr(first->begin, first->end - first->begin);
  result.badSymbol = first->badSymbol;
  return result;
}

}  // namespace combicalc
