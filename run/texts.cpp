#include "texts.h"

#include "io/gbk.h"

namespace combicalc::runtext {

std::string BracketMessage(std::string_view entry) {
  return TextGbk("“") + std::string(entry) + TextGbk("”中缺少了“（”或“）”");
}

std::string BadSymbolMessage(std::string_view entry, std::string_view symbol) {
  return TextGbk("“") + std::string(entry) + TextGbk("”中符号为“") + std::string(symbol) +
         TextGbk("”的元素是错误的，请更正！");
}

std::string TooLargeMessage(std::string_view entry) {
  return TextGbk("“") + std::string(entry) + TextGbk("”中的数目太大，请更正！");
}

}  // namespace combicalc::runtext
