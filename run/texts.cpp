#include "texts.h"

#include "io/gbk.h"

namespace combicalc::runtext {

std::string BracketMessage(std::string_view entry) {
  return TextGbk(kEntryQuoteOpen) + std::string(entry) + TextGbk(kBracketsAfter);
}

std::string BadSymbolMessage(std::string_view entry, std::string_view symbol) {
  return TextGbk(kEntryQuoteOpen) + std::string(entry) + TextGbk(kBadSymbolMiddle) + std::string(symbol) +
         TextGbk(kBadSymbolAfter);
}

std::string TooLargeMessage(std::string_view entry) {
  return TextGbk(kEntryQuoteOpen) + std::string(entry) + TextGbk(kTooLargeAfter);
}

}  // namespace combicalc::runtext
