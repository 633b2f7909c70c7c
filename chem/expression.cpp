#include "expression.h"

#include <algorithm>
#include <limits>

#include "gbk.h"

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
  if (static_cast<uint64_t>(count) > (kMaxNormalizedBytes - std::min(tail.size(), kMaxNormalizedBytes)) / piece.size()) {
    return false;
  }
  tail.reserve(tail.size() + piece.size() * static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i) tail.append(piece);
  return true;
}

}  // namespace

std::string_view NormalizeExpression(std::string& text) {
  if (std::count(text.begin(), text.end(), '(') != std::count(text.begin(), text.end(), ')')) {
    return kStatusBrackets;
  }

  // Work on a copy so that an error leaves the text as it was. Parts that are
  // taken out are overwritten with blanks, which go at the end.
  std::string s = text;
  std::string tail;
  const size_t n = s.size();

  // Bracket groups. Brackets do not nest: a group ends at the first ")".
  for (size_t i = 0; i < n;) {
    if (s[i] != '(') {
      ++i;
      continue;
    }
    const size_t close = s.find(')', i + 1);
    if (close == std::string::npos) return kStatusBrackets;
    const std::string content = s.substr(i + 1, close - i - 1);
    int64_t multiplier = 1;
    size_t next = close + 1;
    if (next < n && IsAsciiDigit(static_cast<unsigned char>(s[next]))) {
      next = ReadDigits(s, next, multiplier);
    }
    if (!AppendCopies(tail, content, multiplier)) return kStatusTooLarge;
    std::fill(s.begin() + static_cast<ptrdiff_t>(i), s.begin() + static_cast<ptrdiff_t>(next), ' ');
    i = next;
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
  if (s.size() > kMaxNormalizedBytes) return kStatusTooLarge;

  // Explicit counts: a letter directly followed by an upper-case letter, or a
  // final letter, gets the count 1.
  std::string out;
  out.reserve(s.size() + s.size() / 2 + 1);
  GbkWalker walker;
  bool lastWasLetter = false;
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    const bool trail = walker.Next(c);
    const bool letter = !trail && IsAsciiLetter(c);
    if (lastWasLetter && letter && IsAsciiUpper(c)) out.push_back('1');
    out.push_back(s[i]);
    lastWasLetter = letter;
  }
  if (lastWasLetter) out.push_back('1');
  if (out.size() > kMaxNormalizedBytes) return kStatusTooLarge;

  text = std::move(out);
  return kStatusAllRight;
}

void ReadPairs(std::string_view text, PairReading& out) {
  out.pieces.clear();
  out.pairs.clear();
  out.tooLarge = false;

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
    if (p > 0 && ((prevLetter && digit) || (prevDigit && letter && IsAsciiUpper(c)))) {
      out.pieces.push_back(text.substr(start, p - start));
      start = p;
    }
    prevLetter = letter;
    prevDigit = digit;
  }
  out.pieces.push_back(text.substr(start));

  for (size_t k = 0; k + 1 < out.pieces.size(); k += 2) {
    int64_t count = 0;
    ReadDigits(out.pieces[k + 1], 0, count);
    if (count > kInt32Max) {
      out.tooLarge = true;
      count = 0;
    }
    out.pairs.push_back({out.pieces[k], static_cast<int32_t>(count)});
  }
}

PairReading ReadPairs(std::string_view text) {
  PairReading reading;
  ReadPairs(text, reading);
  return reading;
}

}  // namespace combicalc
