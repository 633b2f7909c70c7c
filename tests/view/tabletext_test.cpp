#include "view/tabletext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/gbk.h"

namespace combicalc {
namespace {

TEST(TableText, WritesTabSeparatedRowsAndAnHtmlTable) {
  CTableText table;
  table.Reserve(2, 3, 4);  // room only; the texts are as without it
  table.Field(TextGbk("序号"));
  table.Field("C2H5NO2");
  table.EndRow();
  table.EndRow();  // a row without fields is left out
  table.Field("1");
  table.Field("");
  table.Field(TextGbk("无法计算"));
  table.EndRow();

  EXPECT_EQ(table.RowCount(), 2u);
  EXPECT_EQ(table.Tsv(), "序号\tC2H5NO2\r\n1\t\t无法计算\r\n");
  EXPECT_EQ(table.Html(),
            "<html><head><meta charset=\"utf-8\"></head><body><table>"
            "<tr><td>序号</td><td>C2H5NO2</td></tr>\r\n"
            "<tr><td>1</td><td></td><td>无法计算</td></tr>\r\n"
            "</table></body></html>\r\n");
  // Taken out, the texts are the same.
  const std::string tsv = table.Tsv();
  const std::string html = table.Html();
  EXPECT_EQ(table.TakeTsv(), tsv);
  EXPECT_EQ(table.TakeHtml(), html);
}

TEST(TableText, AnEmptyTableIsAnEmptyDocument) {
  CTableText table;
  table.EndRow();
  EXPECT_EQ(table.RowCount(), 0u);
  EXPECT_EQ(table.Tsv(), "");
  EXPECT_EQ(table.TakeHtml(), "<html><head><meta charset=\"utf-8\"></head><body><table></table></body></html>\r\n");
}

// A field keeps its text and the table its shape: the tab-separated text
// quotes as every delimited table does, the HTML table escapes its markup.
TEST(TableText, KeepsTheTableShapeWhateverAFieldHolds) {
  struct Case {
    const char* name;
    std::string gbk;
    std::string tsv;
    std::string html;
  };
  const Case cases[] = {
      {"tab, CR and LF", "a\tb\r\nc", "\"a\tb\r\nc\"", "a\tb\r\nc"},
      {"a lone CR", "a\rb", "\"a\rb\"", "a\rb"},
      {"quotes", "a\"1", "\"a\"\"1\"", "a\"1"},
      {"a comma", "a,1", "a,1", "a,1"},
      {"markup", "<b>&amp;</b>", "<b>&amp;</b>", "&lt;b&gt;&amp;amp;&lt;/b&gt;"},
      {"Chinese with markup", TextGbk("中<文>"), "中<文>", "中&lt;文&gt;"},
      {"Chinese with a tab", TextGbk("中\t文"), "\"中\t文\"", "中\t文"},
      {"a byte that is no GBK character", "a\xFF", "a\xEF\xBF\xBD", "a\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool utf8 : {false, true}) {
      CTableText table;
      table.Field("x");
      if (utf8) {
        table.FieldUtf8(GbkToUtf8(c.gbk));
      } else {
        table.Field(c.gbk);
      }
      table.EndRow();
      EXPECT_EQ(table.Tsv(), "x\t" + c.tsv + "\r\n");
      const std::string html = table.Html();
      EXPECT_NE(html.find("<tr><td>x</td><td>" + c.html + "</td></tr>"), std::string::npos) << html;
    }
  }
}

}  // namespace
}  // namespace combicalc
