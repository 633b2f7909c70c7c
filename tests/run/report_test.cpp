/*
 * Pins down the plain and HTML reports of small runs, from the rules and heads to the padding of
 * single rows. The fixture's Write runs the library, writes both reports and turns them into
 * UTF-8, so that they can be compared with the literals here. Tests that need several runs set up
 * a model and a dialog of their own. The last two tests call the subscript and number formatting
 * directly, without a run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>

#include "run/report.h"
#include "runfixture.h"

namespace combicalc::test {
namespace {

// Opens and closes the plain report, line ending included; kUnder separates the header from the
// rows.
const std::string kTop = "━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━\r\n";
const std::string kUnder = "────────────────────────────────────────────────\r\n";
const std::string kTable =
    "<table border=1 width=100% cellspacing=0 cellpadding=0 bordercolorlight=#C0C0C0 bordercolordark=#FFFFFF>";

// Splits at CR LF and drops the endings. In a report, index 0 is the top rule, 1 the header, 2 the
// thin rule and 3 the first row, so row n stands at n + 2.
std::vector<std::string> Lines(const std::string& utf8) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = utf8.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(utf8.substr(start, end - start));
  }
  // Text after the last line ending would not be in the returned lines, so it has to fail here.
  EXPECT_EQ(start, utf8.size()) << "the report ends in CR LF";
  return lines;
}

class Report : public RunFixture {
 protected:
  ReportTexts Write() {
    auto result = Run();
    EXPECT_TRUE(result);
    ReportTexts texts = WriteReport(*result);
    texts.plain = Utf8(texts.plain);
    texts.html = Utf8(texts.html);
    return texts;
  }
};

// The numbered three-part row of the layout's own example.
TEST_F(Report, NumberedThreePartRun) {
  Fill(ListKind::Template, {"C2H5NO2"});
  Fill(ListKind::Block1, {"C3H7NO2"});
  Fill(ListKind::Block2, {"CH4O"});
  Start(ListKind::Template, "1");
  Start(ListKind::Block1, "1");
  Start(ListKind::Block2, "2");
  Order(kOrderTB1B2);
  const ReportTexts r = Write();
  // Each of the two joins gives off one water: the parts add up to C6H16N2O5, and less 2 H2O that
  // leaves C6H12N2O3. The codes 1, 1 and 2 join as 112.
  EXPECT_EQ(
      r.plain,
      kTop + "序号     分子编号表达式                     分子组合表达式                        组合分子重量\r\n" +
          kUnder +
          "  1    1+1+2—>112      C2H5NO2 +    C3H7NO2 +       CH4O —>       C6H12N2O3            160.1724\r\n" + kTop);
  // The table is one long line except for the CR LF that the value cell carries along from the
  // plain text.
  EXPECT_EQ(r.html,
            kTable +
                "<tr><td width=10%>序号</td><td width=36%>分子编号表达式</td> <td width=69%>分子组合反应式</td> "
                "<td width=36%>组合分子重量</td> </tr>"
                "<tr><td>  1</td><td>    1+1+2—>112</td><td>C<sub>2</sub>H<sub>5</sub>NO<sub>2</sub> + "
                "C<sub>3</sub>H<sub>7</sub>NO<sub>2</sub> + CH<sub>4</sub>O ---->       "
                "C<sub>6</sub>H<sub>12</sub>N<sub>2</sub>O<sub>3</sub></td><td>            160.1724\r\n</td></tr>"
                "</table>");
}

// H2O and CH4 less one water leave CH4, yet the product reads H4C: hydrogen comes first because
// the first part brings it in first. The table head says NO. here, while the unnumbered weight run
// in the next test has the Chinese word.
TEST_F(Report, UnnumberedTwoPartMassWithoutDecimals) {
  Fill(ListKind::Template, {"H2O"});
  Fill(ListKind::Block1, {"CH4"});
  Order(kOrderTB1);
  dialog.ClickQuantity(ResultQuantity::Mass);
  dialog.ChooseDecimals(0);
  const ReportTexts r = Write();
  EXPECT_EQ(r.plain, kTop + "序号                              分子组合表达式                  组合分子质量\r\n" +
                         kUnder + "  1          H2O +        CH4 —>             H4C                    16\r\n" + kTop);
  EXPECT_EQ(r.html,
            kTable +
                " <tr> <td width=10%>NO.</td> <td width=51%>分子组合反应式</td><td width=39%>组合分子质量</td></tr>"
                "<tr><td>  1</td><td>H<sub>2</sub>O + CH<sub>4</sub> ---->             H<sub>4</sub>C</td>"
                "<td>                    16\r\n</td></tr></table>");
}

// Covers the two pairings that the tests above leave out: numbered with mass, and unnumbered with
// weight.
TEST_F(Report, HeadersByKindOfRun) {
  struct Case {
    bool numbered;
    ResultQuantity quantity;
    std::string header;
    std::string tableHead;
  };
  const Case cases[] = {
      {true, ResultQuantity::Mass,
       "序号     分子编号表达式                     分子组合表达式                        组合分子质量",
       "<tr><td width=10%>序号</td><td width=36%>分子编号表达式</td> <td width=69%>分子组合反应式</td> "
       "<td width=36%>组合分子质量</td> </tr>"},
      {false, ResultQuantity::Weight, "序号                              分子组合表达式                  组合分子重量",
       " <tr> <td width=10%>序号</td> <td width=51%>分子组合反应式</td><td width=39%>组合分子重量</td></tr>"},
  };
  for (const Case& c : cases) {
    CCalcModel m;
    CFakeDialog d(m);
    d.Open();
    m.List(ListKind::Template).Append("H2O");
    m.List(ListKind::Block1).Append("H2O");
    if (c.numbered) {
      d.Type(ControlId::TemplateStart, "1");
      d.Type(ControlId::Block1Start, "1");
    }
    d.FocusByUser(ControlId::OrderBox);
    d.ChooseOrder(kOrderTB1);
    d.ClickQuantity(c.quantity);
    const auto result = RunCombination(m, d);
    ASSERT_TRUE(result);
    const ReportTexts r = WriteReport(*result);
    EXPECT_EQ(Lines(Utf8(r.plain))[1], c.header);
    // Compares only the beginning, so the rows that follow do not matter.
    EXPECT_EQ(Utf8(r.html).substr(0, kTable.size() + c.tableHead.size()), kTable + c.tableHead);
  }
}

// Part fields are 10 wide and the product field 15. The 15 letters of the second part and the 20
// characters of the product both overflow, and the text is kept whole at the cost of the
// alignment.
TEST_F(Report, NineDecimalsAndLongPartsShiftTheLine) {
  Fill(ListKind::Template, {"H2O"});
  Fill(ListKind::Block1, {"GlyAlaValLeuIle"});
  Fill(ListKind::Block2, {"H2O"});
  Order(kOrderTB1B2);
  dialog.ClickSymbolDisplay(SymbolDisplay::Symbol);
  dialog.ChooseDecimals(9);
  const ReportTexts r = Write();
  // The part text is longer than its field and pushes the rest to the right.
  EXPECT_EQ(Lines(r.plain)[3],
            "  1          H2O + GlyAlaValLeuIle +        H2O —> Gly1Ala1Val1Leu1Ile1       471.595825195");
}

TEST_F(Report, RowNumbersAreNeverCut) {
  FillCopies(ListKind::Template, 10, "H2O");
  FillCopies(ListKind::Block1, 10, "H2O");
  FillCopies(ListKind::Block2, 10, "H2O");
  Order(kOrderTB1B2);
  const ReportTexts r = Write();
  const auto lines = Lines(r.plain);
  // 10 * 10 * 10 rows, plus two rules, the header and the closing rule.
  ASSERT_EQ(lines.size(), 1000u + 4u);
  EXPECT_EQ(lines[3].substr(0, 3), "  1");
  EXPECT_EQ(lines[1002].substr(0, 4), "1000");
  // The row number has a field of three, so 1000 takes one character more than 999 and makes its
  // line longer by just that.
  EXPECT_EQ(lines[1002].size(), lines[1001].size() + 1);
}

// Two joins take away four H and two O, but the parts hold one H and no O. Hydrogen ends at 1 - 4
// = -3, which the formula shows, and the marker replaces the value.
TEST_F(Report, ProductsThatCannotBeWeighedAreMarked) {
  Fill(ListKind::Template, {"CH"});
  Fill(ListKind::Block1, {"C"});
  Fill(ListKind::Block2, {"C"});
  Order(kOrderTB1B2);
  const ReportTexts r = Write();
  EXPECT_EQ(Lines(r.plain)[3], "  1           CH +          C +          C —>           C3H-3            无法计算");
  EXPECT_NE(r.html.find("<td>            无法计算\r\n</td></tr>"), std::string::npos);
}

// Products without the water to give, beside products that stay numbers: the
// marker stands in the value column of both reports.
TEST_F(Report, ProductsWithoutWaterAreMarkedBesideNumbers) {
  Fill(ListKind::Template, {"NaCl", "CH4", "H2"});
  Fill(ListKind::Block1, {"NaCl", "NH3", "H2", "H2O"});
  Order(kOrderTB1);
  const ReportTexts r = Write();
  const auto lines = Lines(r.plain);
  ASSERT_EQ(lines.size(), 16u);
  // Four characters of two bytes each in GBK, so with 14 spaces the marker fills 22 bytes, the
  // width of the value field in a two-part row. In three-part rows the field is 20, hence the 12
  // spaces in the test above.
  const std::string marker = "              无法计算";
  // Each index is the row number plus 2, for the three lines ahead of the first row.
  const std::pair<int, std::string> rows[] = {
      {3, "  1         NaCl +       NaCl —>          Na2Cl2" + marker},
      {4, "  2         NaCl +        NH3 —>      Na1Cl1N1H1" + marker},  // O 0 - 1
      {6, "  4         NaCl +        H2O —>            NaCl               58.4428"},
      {8, "  6          CH4 +        NH3 —>          C1H5N1" + marker},  // H 7 - 2, O 0 - 1
      {10, "  8          CH4 +        H2O —>             CH4               16.0426"},
      {13, " 11           H2 +         H2 —>              H2" + marker},  // H 4 - 2, O 0 - 1
      {14, " 12           H2 +        H2O —>              H2                2.0158"},
  };
  for (const auto& [line, text] : rows) EXPECT_EQ(lines[static_cast<size_t>(line)], text) << line;
  const std::string html = r.html;
  size_t marked = 0;
  // Stepping on by one character after a match keeps find from returning the same cell again.
  for (size_t at = 0; (at = html.find("<td>" + marker + "\r\n</td>", at)) != std::string::npos; ++at) ++marked;
  size_t markedPlain = 0;
  for (const std::string& l : lines) markedPlain += l.ends_with("无法计算") ? 1 : 0;
  EXPECT_EQ(marked, markedPlain);
  // Of the 12 rows, only the three with H2O as the block have the oxygen to give; the other nine
  // are marked.
  EXPECT_EQ(marked, 9u);
}

// Codes and entry texts are escaped in the HTML report; the subscript tags and
// the plain report are as they were.
// Codes are escaped. An entry cannot hold "<" or "&": the reading refuses them.
TEST_F(Report, HtmlEscapesCodes) {
  Fill(ListKind::Template, {"H2O"});
  Fill(ListKind::Block1, {"NaCl"});
  Start(ListKind::Template, "a<&>");
  Start(ListKind::Block1, "1");
  Order(kOrderTB1);
  dialog.ClickSymbolDisplay(SymbolDisplay::Symbol);
  const ReportTexts r = Write();
  // The plain report shows the code as typed, both as a part and inside the product number.
  EXPECT_EQ(Lines(r.plain)[3],
            "  1 a<&> + 1 —> a<&>1          H2O +       NaCl —>          Na1Cl1               58.4428");
  EXPECT_NE(r.html.find("<tr><td>  1</td><td> a&lt;&amp;&gt; + 1 —> a&lt;&amp;&gt;1</td>"
                        "<td>H<sub>2</sub>O + NaCl ---->          "
                        "Na<sub>1</sub>Cl<sub>1</sub></td>"),
            std::string::npos)
      << r.html;
  // No tag of the report contains this pair, so finding it would mean that a code got through
  // unescaped.
  EXPECT_EQ(r.html.find("<&"), std::string::npos);
}

TEST_F(Report, EmptyPartsAndTheirRows) {
  Fill(ListKind::Template, {"H2O", "NH3"});
  Fill(ListKind::Block1, {"C"});
  Order(kOrderTB1);
  const ReportTexts r = Write();
  const auto lines = Lines(r.plain);
  EXPECT_EQ(lines.size(), 6u);  // top, header, rule, two rows, bottom
  // Lines has cut off the endings, so the two bytes of CR LF come off kTop as well.
  EXPECT_EQ(lines[5], std::string(kTop, 0, kTop.size() - 2));
  EXPECT_EQ(r.html.substr(r.html.size() - 8), "</table>");
  // The first line feed of the table is the one in the first value cell; nothing before it breaks
  // the line.
  EXPECT_EQ(r.html.find('\n'), r.html.find("\r\n</td>") + 1);
}

// Digits become a subscript when they directly follow a letter or a closing square bracket.
// Leading digits, those after a minus or a round bracket, and those inside square brackets stay as
// they are. The GBK case is split into two literals because a hex escape would otherwise take in
// the 2 that follows.
TEST(SubscriptTags, Examples) {
  const std::pair<std::string, std::string> cases[] = {
      {"C6H12O6", "C<sub>6</sub>H<sub>12</sub>O<sub>6</sub>"},
      {"GlyAla2", "GlyAla<sub>2</sub>"},
      {"", ""},
      {"NaCl", "NaCl"},
      {"2H2O", "2H<sub>2</sub>O"},
      {"   C6H5", "   C<sub>6</sub>H<sub>5</sub>"},
      {"H-2O-1", "H-2O-1"},
      {"(CH3)2", "(CH<sub>3</sub>)2"},
      {"[13C]6H12O6", "[13C]<sub>6</sub>H<sub>12</sub>O<sub>6</sub>"},  // the mass number stays as it is
      // 丄 (81 41): its second byte has the value of "A" but is no letter.
      {"\x81\x41"
       "2",
       "\x81\x41"
       "2"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(AddSubscriptTags(in), out) << in;
}

// Values are written as printf writes them, for every number of decimals.
TEST(ReportValues, MatchPrintf) {
  std::mt19937 random(20261215);
  std::uniform_real_distribution<double> exponent(-4, 8);
  std::string out;
  // The longest text is 1e300 with nine decimals: 301 digits, the point and nine more make 311
  // characters.
  char expected[512];
  for (int decimals = 0; decimals <= 9; ++decimals) {
    for (int i = 0; i < 20000; ++i) {
      // Rounded through float, so the random values are ones a float can hold, between about
      // 0.0001 and 100 million.
      const double value = static_cast<double>(static_cast<float>(std::pow(10.0, exponent(random))));
      // AppendReportValue adds to the end of out, so the previous text has to go first.
      out.clear();
      AppendReportValue(out, value, decimals, 20);
      std::snprintf(expected, sizeof expected, "%20.*f", decimals, value);
      ASSERT_EQ(out, expected) << decimals;
    }
  }
  // Exact halves between two texts; doubles that no float holds (the other
  // element table); values at the edges of the short way: below the first
  // decimal, near a billion, zero.
  for (const double v : {0.5, 1.5, 2.5, 0.125, 0.375, 1e9 + 0.5, 294.26081234567, 1e9 + 0.25, 999999936.0,
                         static_cast<double>(0.00005f), static_cast<double>(0.00004f), 0.0, 1e300, 5e-324}) {
    for (int decimals : {0, 2, 4, 9}) {
      out.clear();
      // 22 is the value width of two-part rows, as 20 above is that of three-part rows. Longer
      // texts, such as that of 1e300, must run over the width just as printf lets them.
      AppendReportValue(out, v, decimals, 22);
      std::snprintf(expected, sizeof expected, "%22.*f", decimals, v);
      EXPECT_EQ(out, expected);
    }
  }
}

}  // namespace
}  // namespace combicalc::test
