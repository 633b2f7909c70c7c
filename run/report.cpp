#include "report.h"

#include <charconv>
#include <cstring>

#include "io/gbk.h"
#include "model/calcmodel.h"
#include "texts.h"

namespace combicalc {
namespace {

constexpr size_t kFlushBytes = size_t{1} << 20;

// Right-aligns text in a field of width bytes; a longer text is written whole.
void AppendPadded(std::string& out, std::string_view text, size_t width) {
  if (text.size() < width) out.append(width - text.size(), ' ');
  out.append(text);
}

// Wraps the digits after each letter, and after the "]" of an isotope label
// ([13C]6), in <sub> tags; the text around the tags is written as escaped HTML
// when escape is set.
void AppendSubscriptTags(std::string& out, std::string_view s, bool escape) {
  auto copy = [&out, escape](std::string_view piece) {
    if (escape) {
      AppendHtmlEscaped(out, piece);
    } else {
      out.append(piece);
    }
  };
  size_t copied = 0;
  GbkWalker walker;
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    const bool letter = !walker.Next(c) && (IsAsciiLetter(c) || c == ']');
    if (!letter || i + 1 >= s.size() || !IsAsciiDigit(static_cast<unsigned char>(s[i + 1]))) continue;
    size_t j = i + 1;
    while (j < s.size() && IsAsciiDigit(static_cast<unsigned char>(s[j]))) ++j;
    copy(s.substr(copied, i + 1 - copied));
    out.append("<sub>");
    out.append(s.substr(i + 1, j - i - 1));
    out.append("</sub>");
    copied = j;
    i = j - 1;
    walker = GbkWalker();  // a digit ends any double-byte character
  }
  copy(s.substr(copied));
}

// The fixed pieces of the layout, in GBK.
struct Layout {
  explicit Layout(const CCombinationResult& result) {
    using namespace runtext;
    const bool mass = result.Quantity() != ResultQuantity::Weight;
    const bool numbered = result.Numbered();
    const std::string quantity = TextGbk(mass ? kMassHeading : kWeightHeading);
    std::string topRule, underRule;
    for (int i = 0; i < kRuleLength; ++i) {
      topRule += TextGbk(kTopRuleCharacter);
      underRule += TextGbk(kUnderRuleCharacter);
    }
    const std::string header = numbered ? TextGbk(kRowHeading) + std::string(5, ' ') + TextGbk(kNumbersHeading) +
                                              std::string(21, ' ') + TextGbk(kExpressionHeading) +
                                              std::string(24, ' ') + quantity
                                        : TextGbk(kRowHeading) + std::string(30, ' ') + TextGbk(kExpressionHeading) +
                                              std::string(18, ' ') + quantity;
    plainStart = topRule + "\r\n" + header + "\r\n" + underRule + "\r\n";
    plainEnd = topRule + "\r\n";

    const std::string table(kHtmlTable);
    if (numbered) {
      htmlStart = table + TextGbk(kHtmlHeadNumbered) + quantity + std::string(kHtmlHeadNumberedEnd);
    } else {
      htmlStart = table + TextGbk(mass ? kHtmlHeadMass : kHtmlHeadWeight) + quantity + std::string(kHtmlHeadEnd);
    }
    htmlEnd = kHtmlTableEnd;

    arrow = TextGbk(kArrow);
    marker = TextGbk(kNotWeighedMarker);
  }

  std::string plainStart, plainEnd, htmlStart, htmlEnd, arrow, marker;
};

class CReportWriter {
 public:
  CReportWriter(const CCombinationResult& result, IReportSink* plain, IReportSink* html)
      : m_layout(result),
        m_plainSink(plain),
        m_htmlSink(html),
        m_threeParts(result.Parts() == 3),
        m_numbered(result.Numbered()),
        m_decimals(result.DecimalPlaces()),
        m_escape(NeedsEscaping(result)) {
    if (m_plainSink) m_plain = m_layout.plainStart;
    if (m_htmlSink) m_html = m_layout.htmlStart;
  }

  void Row(const CProductRow& row) {
    m_rowNumber.clear();
    AppendPadded(m_rowNumber, Number(row.row), 3);
    m_numbers.clear();
    if (m_numbered) {
      AppendPadded(m_numbers, row.partNumbers[0], 5);
      const std::string_view sep = m_threeParts ? "+" : " + ";
      m_numbers += sep;
      m_numbers += row.partNumbers[1];
      if (m_threeParts) {
        m_numbers += sep;
        m_numbers += row.partNumbers[2];
        m_numbers += m_layout.arrow;
      } else {
        m_numbers += ' ';
        m_numbers += m_layout.arrow;
        m_numbers += ' ';
      }
      m_numbers += row.productNumber;
      if (m_htmlSink && m_escape) HtmlNumbers(row);
    }
    m_value.clear();
    if (row.weighed) {
      AppendReportValue(m_value, row.value, m_decimals, m_threeParts ? 20 : 22);
    } else {
      AppendPadded(m_value, m_layout.marker, m_threeParts ? 20 : 22);
    }
    m_value += "\r\n";

    if (m_plainSink) PlainRow(row);
    if (m_htmlSink) HtmlRow(row);
  }

  void Finish() {
    if (m_plainSink) {
      m_plain += m_layout.plainEnd;
      m_plainSink->Write(m_plain);
    }
    if (m_htmlSink) {
      m_html += m_layout.htmlEnd;
      m_htmlSink->Write(m_html);
    }
  }

 private:
  std::string_view Number(int32_t n) {
    const auto r = std::to_chars(m_numberBuffer, m_numberBuffer + sizeof m_numberBuffer, n);
    return std::string_view(m_numberBuffer, static_cast<size_t>(r.ptr - m_numberBuffer));
  }

  // Whether any text of the rows can hold "&", "<" or ">": a product's texts are
  // made of its parts' symbols, so the parts' numbers and texts tell.
  static bool NeedsEscaping(const CCombinationResult& result) {
    for (ListKind kind : kAllKinds) {
      for (const CPreparedEntry& e : result.Prepared(kind)) {
        for (const std::string* text : {&e.number, &e.formula, &e.symbolForm}) {
          if (text->find_first_of("&<>") != std::string::npos) return true;
        }
      }
    }
    return false;
  }

  // The numbers column as the plain report lays it out, with the codes escaped
  // and the arrow left as it is.
  void HtmlNumbers(const CProductRow& row) {
    m_numbersHtml.clear();
    const size_t pad = row.partNumbers[0].size() < 5 ? 5 - row.partNumbers[0].size() : 0;
    m_numbersHtml.append(pad, ' ');
    AppendHtmlEscaped(m_numbersHtml, row.partNumbers[0]);
    const std::string_view sep = m_threeParts ? "+" : " + ";
    m_numbersHtml += sep;
    AppendHtmlEscaped(m_numbersHtml, row.partNumbers[1]);
    if (m_threeParts) {
      m_numbersHtml += sep;
      AppendHtmlEscaped(m_numbersHtml, row.partNumbers[2]);
      m_numbersHtml += m_layout.arrow;
    } else {
      m_numbersHtml += ' ';
      m_numbersHtml += m_layout.arrow;
      m_numbersHtml += ' ';
    }
    AppendHtmlEscaped(m_numbersHtml, row.productNumber);
  }

  void PlainRow(const CProductRow& row) {
    std::string& out = m_plain;
    out += m_rowNumber;
    out += m_numbers;
    AppendPadded(out, row.partTexts[0], 13);
    out += " + ";
    AppendPadded(out, row.partTexts[1], 10);
    if (m_threeParts) {
      out += " + ";
      AppendPadded(out, row.partTexts[2], 10);
    }
    out += ' ';
    out += m_layout.arrow;
    out += ' ';
    AppendPadded(out, row.productText, 15);
    out += m_value;
    if (out.size() >= kFlushBytes) {
      m_plainSink->Write(out);
      out.clear();
    }
  }

  void HtmlRow(const CProductRow& row) {
    std::string& out = m_html;
    out += "<tr><td>";
    out += m_rowNumber;
    out += "</td>";
    if (m_numbered) {
      out += "<td>";
      out += m_escape ? m_numbersHtml : m_numbers;
      out += "</td>";
    }
    out += "<td>";
    AppendSubscriptTags(out, row.partTexts[0], m_escape);
    out += " + ";
    AppendSubscriptTags(out, row.partTexts[1], m_escape);
    if (m_threeParts) {
      out += " + ";
      AppendSubscriptTags(out, row.partTexts[2], m_escape);
    }
    out += runtext::kHtmlArrow;
    m_padded.clear();
    AppendPadded(m_padded, row.productText, 15);
    AppendSubscriptTags(out, m_padded, m_escape);
    out += "</td><td>";
    out += m_value;
    out += "</td></tr>";
    if (out.size() >= kFlushBytes) {
      m_htmlSink->Write(out);
      out.clear();
    }
  }

  Layout m_layout;
  IReportSink* m_plainSink;
  IReportSink* m_htmlSink;
  bool m_threeParts;
  bool m_numbered;
  int m_decimals;
  bool m_escape;
  std::string m_plain, m_html;
  std::string m_rowNumber, m_numbers, m_numbersHtml, m_value, m_padded;
  char m_numberBuffer[16];
};

}  // namespace

void AppendReportValue(std::string& out, double value, int decimals, size_t width) {
  // Exact and correctly rounded, like printf; far faster per row.
  char buffer[400];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  AppendPadded(out, std::string_view(buffer, static_cast<size_t>(r.ptr - buffer)), width);
}

void WriteReport(const CCombinationResult& result, IReportSink* plain, IReportSink* html, IProgressNotices* progress) {
  CReportWriter writer(result, plain, html);
  result.ForEachRow([&writer](const CProductRow& row) { writer.Row(row); }, progress);
  writer.Finish();
}

ReportTexts WriteReport(const CCombinationResult& result, IProgressNotices* progress) {
  CStringReportSink plain, html;
  WriteReport(result, &plain, &html, progress);
  return {plain.Take(), html.Take()};
}

bool IsHtmlReportName(std::string_view path) { return FileNameEndsWith(path, "html") || FileNameEndsWith(path, "htm"); }

std::string AddSubscriptTags(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  AppendSubscriptTags(out, text, false);
  return out;
}

}  // namespace combicalc
