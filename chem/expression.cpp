#include "expression.h"

#include <algorithm>
#include <limits>

#include "io/gbk.h"

namespace combicalc {
namespace {

constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

// Reads the run of digits at text[pos...]; returns its end. value saturates just
// above the int32 range so that any run of digits can be read safely.
size_t ReadDigits(std::string_view text, size_t pos, int64_t& value) {
  value = 0;
  while (pos < text.size() && IsAsciiDigit(static_cast<unsigned char>(text[pos]))) {
    value = std::min(value * 10 + (text[pos] - '0'), kInt32Max + 1);
    ++pos;
  }
  return pos;
}

// Appends piece to tail count times, unless that would pass the size limit.
bool AppendCopies(std::string& tail, std::string_view piece, int64_t count) {
  if (count > kInt32Max) return false;
  if (piece.empty() || count == 0) return true;
  if (static_cast<uint64_t>(count) >
      (kMaxNormalizedBytes - std::min(tail.size(), kMaxNormalizedBytes)) / piece.size()) {
    return false;
  }
  tail.reserve(tail.size() + piece.size() * static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i) tail.append(piece);
  return true;
}

}  // namespace

namespace {

// Step of the normalisation that needs no structure: "1" after a letter that is
// followed by an upper-case letter, and after a final letter.
bool InsertExplicitCounts(std::string_view s, std::string& out) {
  out.clear();
  out.reserve(s.size() + s.size() / 2 + 1);
  GbkWalker walker;
  bool lastWasLetter = false;
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    const bool trail = walker.Next(c);
    const bool letter = !trail && IsAsciiLetter(c);
    if (lastWasLetter && letter && IsAsciiUpper(c)) out.push_back('1');
    out.push_back(ch);
    lastWasLetter = letter;
  }
  if (lastWasLetter) out.push_back('1');
  return out.size() <= kMaxNormalizedBytes;
}

}  // namespace

std::string_view NormalizeExpression(std::string& text) {
  size_t opening = 0, closing = 0;
  bool structured = false;  // brackets, dots or blanks to take out
  for (const char c : text) {
    opening += c == '(' ? 1 : 0;
    closing += c == ')' ? 1 : 0;
    structured |= c == '(' || c == '.' || c == ' ';
  }
  if (opening != closing) return kStatusBrackets;

  std::string out;
  if (!structured) {
    if (!InsertExplicitCounts(text, out)) return kStatusTooLarge;
    text = std::move(out);
    return kStatusAllRight;
  }

  // Work on a copy so that an error leaves the text as it was. Parts that are
  // taken out are overwritten with blanks, which go at the end.
  std::string s = text;
  std::string tail;
  const size_t n = s.size();

  // Bracket groups. Brackets do not nest: a group ends at the first ")".
  for (size_t i = s.find('('); i != std::string::npos && i < n;) {
    const size_t close = s.find(')', i + 1);
    if (close == std::string::npos) return kStatusBrackets;
    int64_t multiplier = 1;
    size_t next = close + 1;
    if (next < n && IsAsciiDigit(static_cast<unsigned char>(s[next]))) {
      next = ReadDigits(s, next, multiplier);
    }
    if (!AppendCopies(tail, std::string_view(s).substr(i + 1, close - i - 1), multiplier)) return kStatusTooLarge;
    std::fill(s.begin() + static_cast<ptrdiff_t>(i), s.begin() + static_cast<ptrdiff_t>(next), ' ');
    i = s.find('(', next);
  }

  // Dot parts: ".5H2O" stands for five copies of H2O, up to the next "." or the end.
  for (size_t i = s.find('.'); i != std::string::npos;) {
    s[i] = ' ';
    int64_t multiplier = 1;
    size_t start = i + 1;
    if (start < n && IsAsciiDigit(static_cast<unsigned char>(s[start]))) {
      const size_t end = ReadDigits(s, start, multiplier);
      std::fill(s.begin() + static_cast<ptrdiff_t>(start), s.begin() + static_cast<ptrdiff_t>(end), ' ');
      start = end;
    }
    const size_t stop = std::min(s.find('.', start), n);
    if (!AppendCopies(tail, std::string_view(s).substr(start, stop - start), multiplier)) return kStatusTooLarge;
    std::fill(s.begin() + static_cast<ptrdiff_t>(start), s.begin() + static_cast<ptrdiff_t>(stop), ' ');
    i = stop < n ? stop : std::string::npos;
  }

  s += tail;
  std::erase(s, ' ');
  if (s.size() > kMaxNormalizedBytes || !InsertExplicitCounts(s, out)) return kStatusTooLarge;
  text = std::move(out);
  return kStatusAllRight;
}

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
  };

  // Cut between p and p+1 when p is a letter and p+1 a digit, or p a digit and
  // p+1 an upper-case letter. The second byte of a double-byte character is
  // never a letter, although its value may be that of one.
  size_t start = 0;
  GbkWalker walker;
  bool prevLetter = false;
  bool prevDigit = false;
  for (size_t p = 0; p < text.size(); ++p) {
    const auto c = static_cast<unsigned char>(text[p]);
    const bool trail = walker.Next(c);
    const bool letter = !trail && IsAsciiLetter(c);
    const bool digit = IsAsciiDigit(c);
    if ((prevLetter && digit) || (prevDigit && letter && IsAsciiUpper(c))) {
      endPiece(text.substr(start, p - start));
      start = p;
    }
    prevLetter = letter;
    prevDigit = digit;
  }
  endPiece(text.substr(start));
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

std::optional<std::string_view> FindIgnoredText(std::string_view normalized) {
  PairReading reading;
  ReadPairs(normalized, reading, true);
  const std::vector<std::string_view>& pieces = reading.pieces;
  for (size_t i = 1; i < pieces.size(); i += 2) {
    const std::string_view piece = pieces[i];
    size_t digits = 0;
    while (digits < piece.size() && IsAsciiDigit(static_cast<unsigned char>(piece[digits]))) ++digits;
    if (digits == 0) return piece;
    if (digits < piece.size()) return piece.substr(digits);
  }
  if (pieces.size() % 2 == 1 && !pieces.back().empty()) return pieces.back();
  return std::nullopt;
}

std::optional<std::string_view> FindUnreadText(std::string_view normalized, std::string_view entry) {
  // Without a cut there is one piece and no pair: nothing of the entry is weighed.
  PairReading reading;
  ReadPairs(normalized, reading, false);
  if (reading.pairs.empty()) return entry;
  return FindIgnoredText(normalized);
}

}  // namespace combicalc
