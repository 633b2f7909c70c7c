#pragma once
// Reading a molecular expression: normalising it (brackets and hydrate parts
// multiplied out, blanks removed, explicit counts), cutting the normalised text
// into (symbol, count) pairs, and the strict reading of an entry that names the
// first text it cannot read, as typed.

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

// The longest text, and the longest normalised text, the engine accepts. Far
// beyond any molecule; it keeps an expression such as (CH2)999999999 from
// exhausting memory.
inline constexpr size_t kMaxNormalizedBytes = size_t{1} << 20;

// Rewrites text into its normalised form and returns kStatusAllRight. The text
// is read as:
//  - brackets "(...)", "[...]" and "{...}", each closed by its own kind and
//    nested to any depth, followed by an optional multiplier (digits, blanks
//    before them allowed);
//  - an isotope label "[13C]" (see LabelLength) is a symbol, not a bracket;
//  - hydrate dots ".", "*", "·" (GBK A1A4) and "．" (GBK A3AE) outside
//    brackets, each followed by an optional multiplier: ".5H2O" is five H2O up
//    to the next dot or the end;
//  - a count at the very start, followed by a symbol, a label or a bracket,
//    multiplies everything up to the first hydrate dot ("2H2O", "3(NH4)2SO4").
// The normalised text is the text before the first dot (times its leading
// count), then the contents of the outermost bracket groups from left to right,
// each times its multiplier and the multiplier of its hydrate part (a group's
// own text first, then its inner groups, in the same way), then the hydrate
// parts from left to right, each times its multiplier; blanks disappear; "1" is
// inserted after a letter or a label followed by an upper-case letter or a
// label, and appended after a final letter or label. A multiplier of 0 drops
// its part; a dot inside brackets is no hydrate dot and stays in the text.
// Returns kStatusBrackets, leaving text unchanged, when a bracket is not closed,
// is closed by another kind, or closes nothing. Returns kStatusTooLarge, leaving
// text unchanged, when the text or the result would be longer than
// kMaxNormalizedBytes or a multiplier leaves the 32-bit signed range.
std::string_view NormalizeExpression(std::string& text);

// The length of the isotope label at the start of text: "[", digits, an
// upper-case letter, lower-case letters, "]" ([13C], [15N], [2H], also [13X]
// or [99C], which name no isotope); 0 when text does not start with one.
size_t LabelLength(std::string_view text);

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
// letter; an isotope label counts as letters. The pieces alternate symbol and
// count; a last symbol without a count is ignored. A count is the number formed
// by the leading digits of its piece (0 without any). The views point into text.
PairReading ReadPairs(std::string_view text);
// The same into out, reusing its storage; fills out.pieces only when keepPieces.
void ReadPairs(std::string_view text, PairReading& out, bool keepPieces);

// The strict reading of an entry (already trimmed).
struct EntryText {
  std::string_view status;  // NormalizeExpression's status
  std::string normalized;   // the normalised text, when status is kStatusAllRight
  // The first text of the entry, as typed, that the reading cannot take whole:
  //  - a symbol in none of the tables (Xx, h, [13X]);
  //  - an explicit count of 0 with the symbol, bracket or dot it counts (C0,
  //    ")0", ".0"), or a leading count of 0;
  //  - text where a count belongs or after the last count (the "-C" of CH3-CH3);
  //  - a bracket that opens with a mass number but is no label ([13]);
  //  - the whole entry when nothing of it is a pair ("", "5", "中").
  // Of several, the one that starts first in the entry. Nothing when every byte
  // is read and every symbol is known. Set only with kStatusAllRight; the view
  // points into the entry.
  std::optional<std::string_view> unread;
  bool badSymbol = false;  // unread is a symbol or a count of 0, not stray text
};

EntryText ReadEntryText(std::string_view entry);

}  // namespace combicalc
