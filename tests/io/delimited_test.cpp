#include "io/delimited.h"

#include <gtest/gtest.h>

namespace combicalc {
namespace {

// One rule for every delimited table: a field is quoted only when it must be,
// and nothing in it is changed or lost.
TEST(Delimited, QuotesOnlyWhatMustBeQuoted) {
  const struct {
    const char* what;
    std::string_view field;
    std::string csv;
    std::string tsv;
  } kCases[] = {
      {"plain", "C6H12O6", "C6H12O6", "C6H12O6"},
      {"empty", "", "", ""},
      {"the other separator", "a,b\tc", "\"a,b\tc\"", "\"a,b\tc\""},
      {"a tab only", "a\tb", "a\tb", "\"a\tb\""},
      {"a comma only", "a,b", "\"a,b\"", "a,b"},
      {"quotes doubled", "a\"1", "\"a\"\"1\"", "\"a\"\"1\""},
      {"a lone CR", "a\rb", "\"a\rb\"", "\"a\rb\""},
      {"a lone LF", "a\nb", "\"a\nb\"", "\"a\nb\""},
      {"CR LF", "a\r\nb", "\"a\r\nb\"", "\"a\r\nb\""},
      {"blanks kept", " a ", " a ", " a "},
      {"Chinese", "甲,1", "\"甲,1\"", "甲,1"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    for (const char separator : {',', '\t'}) {
      std::string out;
      CDelimitedWriter writer({separator, false}, out);
      writer.Field("x");
      writer.Field(c.field);
      writer.TextField(c.field);
      writer.EndRow();
      writer.Field(c.field);
      writer.EndRow();
      const std::string& field = separator == ',' ? c.csv : c.tsv;
      const std::string s(1, separator);
      EXPECT_EQ(out, "x" + s + field + s + field + "\r\n" + field + "\r\n");
    }
  }
}

// A CSV for spreadsheets keeps its texts texts: those a spreadsheet program
// would read as a number, a date, a truth value or a formula come as ="text".
TEST(Delimited, TextsThatWouldNotStayTextsBecomeFormulas) {
  const std::string digits255(255, '7');
  const struct {
    std::string text;
    bool converts;
  } kCases[] = {
      {"0E11", true},  {"1E11", true},    {"007", true},    {"0070011", true},  {"1", true},
      {"1A11", true},  {"=1+1", true},    {"+5", true},     {"-3", true},       {"@SUM(A1)", true},
      {".5", true},    {"(5)", true},     {"#N/A", true},   {"$5", true},       {"TRUE", true},
      {"false", true}, {"Jan-01", true},  {"Mar 3", true},  {"Sep/1", true},    {"A1:B2", true},
      {"甲1", true},   {"１２", true},    {"\"5\"", true},  {" 5", true},       {digits255, true},
      {"A1", false},   {"E11", false},    {"Jan", false},   {"C6H12O6", false}, {"CuSO4.5H2O", false},
      {"a\"1", false}, {"GlyAla", false}, {"TRUEX", false}, {"", false},        {"FALS", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SpreadsheetMayConvert(c.text), c.converts);
    std::string csv;
    CDelimitedWriter writer({',', true}, csv);
    writer.TextField(c.text);
    std::string plain;
    AppendDelimitedField(plain, c.text, ',');
    std::string formula = "=\"";
    for (const char ch : c.text) formula += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    formula += '"';
    std::string guarded;
    AppendDelimitedField(guarded, formula, ',');
    EXPECT_EQ(csv, c.converts ? guarded : plain);
    // Numbers and the program's own texts go as they are.
    std::string field;
    CDelimitedWriter numbers({',', true}, field);
    numbers.Field(c.text);
    EXPECT_EQ(field, plain);
  }
  // A formula holds at most 255 characters: a longer text goes as it is.
  std::string csv;
  CDelimitedWriter writer({',', true}, csv);
  writer.TextField(digits255 + "7");
  EXPECT_EQ(csv, digits255 + "7");
}

}  // namespace
}  // namespace combicalc
