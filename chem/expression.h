#pragma once
// Reading a molecular expression: normalising it (brackets and dot parts
// multiplied out, blanks removed, explicit counts) and cutting the normalised
// text into (symbol, count) pairs.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace combicalc {

// The entry without its leading and trailing bytes 0x00-0x20 and 0x7F (blanks,
// tabs, line ends, NUL and other control bytes). Every entry is trimmed so
// before it is stored or weighed; an entry that trims to nothing is empty. The
// view points into entry. A GBK trailing byte is never in that range, so the cut
// never splits a character.
std::string_view TrimEntry(std::string_view entry);

// Status texts of NormalizeExpression. Callers compare with these values.
inline constexpr std::string_view kStatusAllRight = "ALLRIGHT";
inline constexpr std::string_view kStatusBrackets = "ERROR1";
inline constexpr std::string_view kStatusTooLarge = "ERROR2";

// The longest normalised text the engine accepts. Far beyond any molecule; it
// keeps an expression such as (CH2)999999999 from exhausting memory.
inline constexpr size_t kMaxNormalizedBytes = size_t{1} << 20;

// Rewrites text into its normalised form and returns kStatusAllRight:
//  - bracket groups "(...)n" and dot parts ".n..." are taken out and their
//    contents appended n times at the end, groups first, then dot parts, each
//    from left to right (a group or dot without digits after it counts once);
//  - blanks disappear;
//  - "1" is inserted after a letter followed by an upper-case letter, and
//    appended after a final letter.
// Returns kStatusBrackets, leaving text unchanged, when the numbers of "(" and ")"
// differ or a "(" has no ")" after it. Returns kStatusTooLarge, leaving text
// unchanged, when a multiplier leaves the 32-bit signed range or the result would
// be longer than kMaxNormalizedBytes.
std::string_view NormalizeExpression(std::string& text);

struct Pair {
  std::string_view symbol;
  int32_t count;
};

struct PairReading {
  std::vector<std::string_view> pieces;  // the text cut into pieces, in order (when asked for)
  std::vector<Pair> pairs;               // (piece 2k, count of piece 2k+1)
  size_t pieceCount = 0;
  std::string_view pieceBeforeLast;  // the second-last piece, empty with fewer than two
  bool tooLarge = false;             // a count leaves the 32-bit signed range
};

// Cuts text between a letter and a digit and between a digit and an upper-case
// letter. The pieces alternate symbol and count; a last symbol without a count
// is ignored. A count is the number formed by the leading digits of its piece
// (0 without any). The views point into text.
PairReading ReadPairs(std::string_view text);
// The same into out, reusing its storage; fills out.pieces only when keepPieces.
void ReadPairs(std::string_view text, PairReading& out, bool keepPieces);

// The first text of a normalised expression that reading it as pairs would
// leave out, or nothing when every byte belongs to a pair:
//  - a count piece with more than its leading digits: the text after the digits;
//  - a count piece without leading digits: the whole piece;
//  - an odd number of pieces: the last piece (a symbol without a count), unless
//    it is empty.
// A text without any pair is not looked at here (see FindUnreadText).
std::optional<std::string_view> FindIgnoredText(std::string_view normalized);

// The strict reading of an entry: the first text that its normalised form would
// leave out (as FindIgnoredText), or the whole entry when the normalised form
// holds no pair at all ("5", ".", a Chinese word); nothing when the whole entry
// is read. The view points into normalized or entry.
std::optional<std::string_view> FindUnreadText(std::string_view normalized, std::string_view entry);

}  // namespace combicalc
