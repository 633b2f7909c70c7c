/*
 * Composes the GBK messages of a run by joining fixed UTF-8 texts, converted piece by piece with
 * TextGbk, around entries, symbols, numbers and formulas that are already GBK and so are never
 * converted again. The functions keep no state and show nothing themselves; the caller gets the
 * finished string.
 */
#include "texts.h"

#include "io/gbk.h"

namespace combicalc::runtext {

// Entries and symbols are quoted whole: an entry that ends inside a double-byte
// character (a lead byte from a file) must not take the closing quote with it.
std::string BracketMessage(std::string_view entry) {
  return TextGbk(kEntryQuoteOpen) + QuotableGbk(entry) + TextGbk(kBracketsAfter);
}

std::string BadSymbolMessage(std::string_view entry, std::string_view symbol) {
  return TextGbk(kEntryQuoteOpen) + QuotableGbk(entry) + TextGbk(kBadSymbolMiddle) + QuotableGbk(symbol) +
         TextGbk(kBadSymbolAfter);
}

std::string TooLargeMessage(std::string_view entry) {
  return TextGbk(kEntryQuoteOpen) + QuotableGbk(entry) + TextGbk(kTooLargeAfter);
}

std::string RepeatedNumbersMessage(int64_t count, std::string_view number, int32_t firstRow,
                                   const std::vector<std::string>& firstParts, int32_t repeatRow,
                                   const std::vector<std::string>& repeatParts) {
  // The plus signs keep the parts apart: 1, 11, 1 and 11, 1, 1 both run together as 1111, but read
  // 1+11+1 and 11+1+1 here.
  auto joined = [](const std::vector<std::string>& parts) {
    std::string s;
    for (size_t i = 0; i < parts.size(); ++i) s += (i > 0 ? "+" : "") + parts[i];
    return s;
  };
  return TextGbk(kRepeatedBefore) + std::to_string(count) + TextGbk(kRepeatedCountAfter) + std::to_string(firstRow) +
         TextGbk(kRepeatedRowAfter) + joined(firstParts) + TextGbk(kRepeatedBetweenRows) + std::to_string(repeatRow) +
         TextGbk(kRepeatedRowAfter) + joined(repeatParts) + TextGbk(kRepeatedNumberBefore) + std::string(number) +
         TextGbk(kRepeatedAfter);
}

// Each clause depends on its own argument, so zero counts, a firstRow of 0 and an empty list give
// an empty string.
std::string UnsoundProductsMessage(int64_t oddElectron, int64_t tooMuchHydrogen, int32_t firstRow,
                                   std::string_view number, std::string_view formula,
                                   const std::vector<std::string>& impossibleEntries) {
  std::string out;
  if (oddElectron > 0) out += TextGbk(kOddBefore) + std::to_string(oddElectron) + TextGbk(kOddAfter);
  if (tooMuchHydrogen > 0) {
    // The comma is needed only when the odd-electron clause precedes this one.
    if (!out.empty()) out += TextGbk(kListSeparator);
    out += TextGbk(kHydrogenBefore) + std::to_string(tooMuchHydrogen) + TextGbk(kHydrogenAfter);
  }
  // The example's text opens with a comma, so it reads properly only after one of the count
  // clauses.
  if (firstRow > 0) {
    out += TextGbk(kExampleRow) + std::to_string(firstRow) + TextGbk(kExampleRowAfter);
    if (!number.empty()) out += TextGbk(kExampleNumberOpen) + std::string(number) + TextGbk(kExampleNumberClose);
    out += TextGbk(kExampleFormula) + std::string(formula) + TextGbk(kSentenceEnd);
  }
  if (!impossibleEntries.empty()) {
    out += TextGbk(kEntryBefore);
    for (size_t i = 0; i < impossibleEntries.size(); ++i) {
      // The joining text closes one quotation and opens the next; kEntryBefore and kEntryAfter
      // supply the outermost quotes.
      if (i > 0) out += TextGbk(kEntryJoin);
      out += QuotableGbk(impossibleEntries[i]);
    }
    out += TextGbk(kEntryAfter);
  }
  // The end-group hint concerns odd counts alone, and follows the entries as the closing advice.
  if (oddElectron > 0) out += TextGbk(kEndGroupHint);
  return out;
}

}  // namespace combicalc::runtext
