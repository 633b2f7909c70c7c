// The expression engine on arbitrary bytes: the GBK conversion of messages,
// trimming, the prepared outcome of an entry (weighed only when its reading
// leaves nothing out) and of a product (impossible exactly when its water
// cannot come off), weighing and water removal on the raw text, then the steps of a list entry
// and of a product (normalise, expand, weigh with both quantities, take water
// off, weigh again), checking after each step what its contract promises.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "check.h"
#include "chem/chem.h"
#include "io/gbk.h"

namespace combicalc {
namespace {

// Normalising a text of at most this size adds at most a "1" per byte; the
// expansion adds at most one entry (a symbol and an 11-character count) per
// element of the composition tables, and the water changes only the hydrogen
// and oxygen counts.
constexpr size_t kGrowthSlack = 5 * 12 + 2 * 12;

bool IsFloat(double v) { return static_cast<double>(static_cast<float>(v)) == v; }

// Weighs text with both quantities; returns the canonical formula when both
// succeed. Checks that the two agree on everything but the value.
bool CheckWeighing(const std::string& text, std::string* canonical = nullptr, double* weight = nullptr) {
  std::string byWeight = text, byMass = text, badWeight, badMass;
  const double w = WeighFormula(byWeight, ResultQuantity::Weight, badWeight);
  const double m = WeighFormula(byMass, ResultQuantity::Mass, badMass);
  // Any quantity other than Weight reads the mass column.
  std::string byOther = text, badOther;
  const double other = WeighFormula(byOther, static_cast<ResultQuantity>(7), badOther);
  FUZZ_CHECK(std::memcmp(&other, &m, sizeof m) == 0 && byOther == byMass && badOther == badMass);

  if (w == kBadSymbolValue || m == kBadSymbolValue) {
    FUZZ_CHECK(w == kBadSymbolValue && m == kBadSymbolValue);
    FUZZ_CHECK(byWeight == text && byMass == text);
    FUZZ_CHECK(!badWeight.empty() && badWeight == badMass);
    FUZZ_CHECK(FindAtom(badWeight) < 0);
    return false;
  }
  if (w == kTooLargeValue || m == kTooLargeValue) {
    FUZZ_CHECK(w == kTooLargeValue && m == kTooLargeValue);
    FUZZ_CHECK(byWeight == text && byMass == text);
    return false;
  }
  for (const double v : {w, m}) {
    FUZZ_CHECK(std::isfinite(v) && v >= 0 && IsFloat(v));
  }
  FUZZ_CHECK(byWeight == byMass);
  FUZZ_CHECK(byWeight.size() <= text.size());

  // The canonical formula is made of element symbols and plain counts: with its
  // counts of 1 written again it weighs the same and is its own canonical form.
  std::string again = byWeight;
  FUZZ_CHECK(NormalizeExpression(again) == kStatusAllRight);
  std::string bad;
  const double reweighed = WeighFormula(again, ResultQuantity::Weight, bad);
  FUZZ_CHECK(std::memcmp(&reweighed, &w, sizeof w) == 0);
  FUZZ_CHECK(again == byWeight);

  if (canonical) *canonical = std::move(byWeight);
  if (weight) *weight = w;
  return true;
}

void CheckRemoveWater(const std::string& text, int32_t n, size_t limit) {
  std::string watered = text;
  const std::optional<std::string> copy = RemoveWater(watered, n);
  if (!copy) {
    FUZZ_CHECK(watered == text);
    return;
  }
  FUZZ_CHECK(*copy == watered);
  FUZZ_CHECK(watered.size() <= limit);
  // A product without negative counts is weighed from this text.
  if (watered.find('-') == std::string::npos) CheckWeighing(watered);
}

// Whether text is well-formed UTF-8 (shortest forms, no surrogates).
bool IsUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    uint32_t code = length == 1 ? c : c & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      const auto t = static_cast<unsigned char>(text[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      code = code << 6 | (t & 0x3F);
    }
    constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

// The messages of an entry show its bytes through this conversion: it always
// gives UTF-8, and a text it converts without replacing anything comes back.
void CheckGbkConversion(const std::string& gbk) {
  const std::string utf8 = GbkToUtf8(gbk);
  FUZZ_CHECK(IsUtf8(utf8));
  if (utf8.find("\xEF\xBF\xBD") == std::string::npos) {
    const std::optional<std::string> back = Utf8ToGbk(utf8);
    FUZZ_CHECK(back && *back == gbk);
  }
}

// The hydrogen and oxygen totals of a text's pairs.
std::pair<int64_t, int64_t> HydrogenAndOxygen(std::string_view text) {
  int64_t h = 0, o = 0;
  for (const Pair& p : ReadPairs(text).pairs) {
    if (p.symbol == "H") h += p.count;
    if (p.symbol == "O") o += p.count;
  }
  return {h, o};
}

// Trimming takes bytes 0x00-0x20 and 0x7F off both ends and nothing else.
void CheckTrim(std::string_view input, std::string_view trimmed) {
  auto cut = [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; };
  FUZZ_CHECK(trimmed.data() >= input.data() && trimmed.data() + trimmed.size() <= input.data() + input.size());
  FUZZ_CHECK(trimmed.empty() || (!cut(trimmed.front()) && !cut(trimmed.back())));
  for (const char* c = input.data(); c < trimmed.data(); ++c) FUZZ_CHECK(cut(*c));
  for (const char* c = trimmed.data() + trimmed.size(); c < input.data() + input.size(); ++c) FUZZ_CHECK(cut(*c));
  FUZZ_CHECK(TrimEntry(trimmed) == trimmed);
}

unsigned char Byte(std::string_view text, size_t i) {
  return i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
}

// Whether the brackets of a text match, each closed by its own kind; read here
// without the engine. An isotope label ("[", digits,
// a capital, small letters, "]") is a symbol, and the second byte of a GBK
// character is never a bracket.
bool BracketsMatch(std::string_view text) {
  std::string open;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = Byte(text, i);
    if (IsGbkLeadByte(c) && i + 1 < text.size() && IsGbkTrailByte(Byte(text, i + 1))) {
      ++i;
      continue;
    }
    if (c == '[') {
      size_t j = i + 1;
      while (IsAsciiDigit(Byte(text, j))) ++j;
      if (j > i + 1 && IsAsciiUpper(Byte(text, j))) {
        ++j;
        while (Byte(text, j) >= 'a' && Byte(text, j) <= 'z') ++j;
        if (Byte(text, j) == ']') {
          i = j;
          continue;
        }
      }
    }
    if (c == '(' || c == '[' || c == '{') {
      open.push_back(static_cast<char>(c));
    } else if (c == ')' || c == ']' || c == '}') {
      const char expected = open.empty() ? 0 : open.back() == '(' ? ')' : open.back() == '[' ? ']' : '}';
      if (static_cast<char>(c) != expected) return false;
      open.pop_back();
    }
  }
  return open.empty();
}

bool KnownSymbol(std::string_view symbol) { return FindAtom(symbol) >= 0 || FindResidue(symbol) >= 0; }

// An entry is weighed only when its reading leaves nothing out: the normalised
// text is pieces of symbol and count, every symbol in a table, every count all
// digits and not 0, and they join up to the whole text; its element formula
// reads as atoms and reweighs to its value. Its brackets match (at any depth),
// and it is refused for its brackets exactly when they do not. A refusal names
// text of the entry as typed.
void CheckPreparedEntry(const std::string& entry) {
  const PreparedReading r = PrepareEntry(entry, ResultQuantity::Weight);
  std::string normalized = entry;
  const std::string_view status = NormalizeExpression(normalized);
  const bool brackets = BracketsMatch(entry);
  if (entry.size() <= kMaxNormalizedBytes) FUZZ_CHECK((status == kStatusBrackets) == !brackets);
  switch (r.outcome) {
    case EntryOutcome::Weighed: {
      FUZZ_CHECK(status == kStatusAllRight);
      const PairReading reading = ReadPairs(normalized);
      FUZZ_CHECK(!reading.pairs.empty() && reading.pieces.size() % 2 == 0);
      std::string joined;
      for (size_t i = 0; i < reading.pieces.size(); ++i) {
        const std::string_view piece = reading.pieces[i];
        joined += piece;
        if (i % 2 == 0) {
          FUZZ_CHECK(KnownSymbol(piece));
        } else {
          FUZZ_CHECK(!piece.empty() && piece.find_first_not_of('0') != std::string_view::npos);
          for (const char c : piece) FUZZ_CHECK(c >= '0' && c <= '9');
        }
      }
      FUZZ_CHECK(joined == normalized);
      FUZZ_CHECK(brackets);
      std::string canonical;
      double weight = 0;
      FUZZ_CHECK(CheckWeighing(r.elementFormula, &canonical, &weight));
      FUZZ_CHECK(canonical == r.formula && std::memcmp(&weight, &r.value, sizeof weight) == 0);
      FUZZ_CHECK(HillFormula(r.elementFormula).has_value());
      break;
    }
    case EntryOutcome::Unread:
      FUZZ_CHECK(status == kStatusAllRight && brackets);
      FUZZ_CHECK(entry.find(r.symbol) != std::string::npos);
      break;
    case EntryOutcome::BadSymbol:
      FUZZ_CHECK(status == kStatusAllRight && brackets);
      FUZZ_CHECK(!r.symbol.empty() && !KnownSymbol(r.symbol) && entry.find(r.symbol) != std::string::npos);
      break;
    case EntryOutcome::Brackets:
      FUZZ_CHECK(status == kStatusBrackets && !brackets);
      break;
    case EntryOutcome::TooLarge:
      break;
    case EntryOutcome::Impossible:
      FUZZ_CHECK(false);
      break;  // products only
  }
}

// Brackets of any kinds around a weighed entry without hydrate dots or a
// leading count change nothing, however deep; closed by another kind they are
// the bracket error.
void CheckBracketsAround(const std::string& entry, size_t depth) {
  const PreparedReading bare = PrepareEntry(entry, ResultQuantity::Weight);
  if (!bare.Weighed() || IsAsciiDigit(Byte(entry, 0))) return;
  for (const char c : entry) {
    if (c == '.' || c == '*' || static_cast<unsigned char>(c) >= 0x80) return;  // a dot, or a GBK dot
  }
  static constexpr std::string_view kOpen = "([{", kClose = ")]}";
  std::string opening, closing;
  for (size_t i = 0; i < depth; ++i) {
    opening += kOpen[i % 3];
    closing.insert(closing.begin(), kClose[i % 3]);
  }
  const PreparedReading wrapped = PrepareEntry(opening + entry + closing, ResultQuantity::Weight);
  if (wrapped.outcome == EntryOutcome::TooLarge) return;  // the brackets took it past the size limit
  FUZZ_CHECK(wrapped.Weighed());
  FUZZ_CHECK(wrapped.symbolForm == bare.symbolForm && wrapped.elementFormula == bare.elementFormula);
  FUZZ_CHECK(wrapped.formula == bare.formula && std::memcmp(&wrapped.value, &bare.value, sizeof bare.value) == 0);
  std::string mismatched = opening + entry + closing;
  mismatched.back() = mismatched.back() == ')' ? ']' : ')';
  FUZZ_CHECK(PrepareEntry(mismatched, ResultQuantity::Weight).outcome == EntryOutcome::Brackets);
}

// A product is weighed exactly when its water can come off.
void CheckPreparedProduct(const std::string& joined, int32_t waters) {
  const PreparedReading r = PrepareProduct(joined, ResultQuantity::Mass, waters);
  if (r.outcome != EntryOutcome::Weighed && r.outcome != EntryOutcome::Impossible) return;
  const auto [h, o] = HydrogenAndOxygen(r.elementFormula);
  FUZZ_CHECK((r.outcome == EntryOutcome::Impossible) == (h < 2 * int64_t{waters} || o < waters));
  if (r.Weighed()) FUZZ_CHECK(r.formula.find('-') == std::string::npos);
}

}  // namespace
}  // namespace combicalc

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace combicalc;
  const std::string input(reinterpret_cast<const char*>(data), size);

  CheckGbkConversion(input);
  const std::string_view trimmed = TrimEntry(input);
  CheckTrim(input, trimmed);
  CheckPreparedEntry(std::string(trimmed));
  CheckBracketsAround(std::string(trimmed), 1 + size % 40);
  for (const int32_t n : {1, 2}) CheckPreparedProduct(input, n);
  // Reading pairs from whatever bytes there are.
  CheckWeighing(input);
  CheckRemoveWater(input, static_cast<int32_t>(size % 5), std::numeric_limits<size_t>::max());

  std::string text = input;
  const std::string_view status = NormalizeExpression(text);
  FUZZ_CHECK(status == kStatusAllRight || status == kStatusBrackets || status == kStatusTooLarge);
  if (status != kStatusAllRight) {
    FUZZ_CHECK(text == input);  // a refused text stays as it was
    return 0;
  }
  FUZZ_CHECK(text.size() <= kMaxNormalizedBytes);
  FUZZ_CHECK(text.find(' ') == std::string::npos);

  const std::string normalized = text;
  const std::optional<std::string> symbolForm = ExpandSymbols(text);
  if (!symbolForm) {
    FUZZ_CHECK(text == normalized);
    return 0;
  }
  FUZZ_CHECK(symbolForm->size() <= normalized.size());
  FUZZ_CHECK(text.size() <= normalized.size() + kGrowthSlack);

  CheckWeighing(text);
  // A product of two or three parts loses one or two waters; a fuzzed count
  // tries the limits.
  const int32_t fuzzedWaters =
      size >= 4 ? static_cast<int32_t>(data[0] | data[1] << 8 | data[2] << 16 | static_cast<uint32_t>(data[3]) << 24)
                : 0;
  for (const int32_t n : {1, 2, fuzzedWaters}) CheckRemoveWater(text, n, normalized.size() + kGrowthSlack);
  return 0;
}
