#include "run/tablewriter.h"
#include "run/xlsxtable.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <locale>
#include <map>
#include <sstream>

#include "io/delimited.h"
#include "io/file.h"
#include "io/texts.h"
#include "runfixture.h"

namespace combicalc::test {
namespace {

namespace fs = std::filesystem;

// One cell as a file gives it back: its text, and whether the file stores it as
// a number (XLSX only; delimited text has no types).
struct Cell {
  std::string text;
  bool number = false;
  bool guarded = false;  // a CSV text written as ="text", so that it stays text
};
using Grid = std::vector<std::vector<Cell>>;

// An RFC 4180 reader: fields separated by sep, quoted fields with doubled
// quotes and line breaks inside, records ending in CR LF (or LF).
Grid ReadDelimited(std::string_view text, char sep) {
  Grid grid;
  std::vector<Cell> record;
  std::string field;
  bool quoted = false, wasQuoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"' && field.empty() && !wasQuoted) {
      quoted = wasQuoted = true;
    } else if (c == sep) {
      record.push_back({field});
      field.clear();
      wasQuoted = false;
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      continue;
    } else if (c == '\n') {
      record.push_back({field});
      grid.push_back(std::move(record));
      record.clear();
      field.clear();
      wasQuoted = false;
    } else {
      EXPECT_FALSE(wasQuoted) << "text after a closing quote";
      field += c;
    }
  }
  EXPECT_FALSE(quoted) << "an unclosed quote";
  EXPECT_TRUE(field.empty() && record.empty()) << "the last record does not end in a line break";
  return grid;
}

// The texts of a CSV that a spreadsheet program would otherwise misread come
// as formulas ="text" (their quotes doubled): the text they give.
void Unguard(Grid& grid) {
  for (auto& record : grid) {
    for (Cell& cell : record) {
      const std::string& t = cell.text;
      if (t.size() < 3 || !t.starts_with("=\"") || !t.ends_with('"')) continue;
      std::string text;
      for (size_t i = 2; i + 1 < t.size(); ++i) {
        text += t[i];
        if (t[i] == '"') {
          EXPECT_EQ(t[i + 1], '"') << "a lone quote inside " << t;
          ++i;
        }
      }
      cell.text = text;
      cell.guarded = true;
    }
  }
}

// The shortest decimal (in %g form) that reads back as the single-precision
// value, found by trying every precision.
std::string ShortestSingle(double value) {
  char buffer[64];
  for (int digits = 1;; ++digits) {
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
    if (std::strtof(buffer, nullptr) == static_cast<float>(value)) return buffer;
  }
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// One member of a zip file, through unzip.
std::string Unzip(const std::string& zip, const std::string& member) {
  const std::string command = "unzip -p '" + zip + "' '" + member + "'";
  FILE* pipe = popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  if (pipe == nullptr) return {};
  std::string out;
  char buffer[65536];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0) << command;
  return out;
}

// XML's entities, and the escapes of a spreadsheet's texts: _x000D_ for a
// character XML cannot hold (read as spreadsheet programs read them).
std::string Unescape(std::string_view xml) {
  static const std::pair<std::string_view, char> kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  for (size_t i = 0; i < xml.size(); ++i) {
    unsigned code = 0;
    if (xml.substr(i, 2) == "_x" && i + 7 <= xml.size() && xml[i + 6] == '_' &&
        std::from_chars(xml.data() + i + 2, xml.data() + i + 6, code, 16).ptr == xml.data() + i + 6) {
      out += static_cast<char>(code);
      i += 6;
      continue;
    }
    bool replaced = false;
    for (const auto& [entity, c] : kEntities) {
      if (xml.substr(i, entity.size()) == entity) {
        out += c;
        i += entity.size() - 1;
        replaced = true;
        break;
      }
    }
    if (!replaced) out += xml[i];
  }
  return out;
}

// The cells of a worksheet's XML by their references (A1, B2, ...): inline
// strings and numbers, the only kinds the table writes. Missing cells are empty.
Grid ReadSheet(const std::string& xml) {
  Grid grid;
  for (size_t at = 0; (at = xml.find("<c r=\"", at)) != std::string::npos;) {
    at += 6;
    size_t col = 0, i = at;
    for (; std::isupper(static_cast<unsigned char>(xml[i])); ++i)
      col = col * 26 + static_cast<size_t>(xml[i] - 'A' + 1);
    const size_t row = std::stoul(xml.substr(i));
    const size_t tagEnd = xml.find('>', at);
    const std::string attributes = xml.substr(at, tagEnd - at);
    Cell cell;
    if (xml[tagEnd - 1] != '/') {
      const size_t end = xml.find("</c>", tagEnd);
      const std::string inner = xml.substr(tagEnd + 1, end - tagEnd - 1);
      if (attributes.find("t=\"inlineStr\"") != std::string::npos) {
        const size_t t = inner.find('>', inner.find("<t")) + 1;
        cell.text = Unescape(inner.substr(t, inner.find("</t>") - t));
      } else {
        EXPECT_EQ(attributes.find("t=\""), std::string::npos) << "a cell of another type: " << attributes;
        const size_t v = inner.find("<v>") + 3;
        cell.text = inner.substr(v, inner.find("</v>") - v);
        cell.number = true;
      }
    }
    if (grid.size() < row) grid.resize(row);
    if (grid[row - 1].size() < col) grid[row - 1].resize(col);
    grid[row - 1][col - 1] = cell;
  }
  return grid;
}

std::string Fixed(double value, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

// A product as the run made it, copied out of its visit (UTF-8).
struct Product {
  int32_t row;
  std::string productNumber;
  std::vector<std::string> numbers, texts;
  std::string formula;
  double value;
  bool weighed;
};

std::vector<Product> Products(const CCombinationResult& result) {
  std::vector<Product> out;
  result.ForEachRow([&](const CProductRow& r) {
    Product p{r.row, Utf8(r.productNumber), {}, {}, Utf8(r.productFormula), r.value, r.weighed};
    for (int i = 0; i < r.parts; ++i) {
      p.numbers.push_back(Utf8(r.partNumbers[static_cast<size_t>(i)]));
      p.texts.push_back(Utf8(r.partTexts[static_cast<size_t>(i)]));
    }
    out.push_back(std::move(p));
  });
  return out;
}

struct TemporaryFolder {
  TemporaryFolder() {
    std::string pattern = (fs::temp_directory_path() / "tablewriter-XXXXXX").string();
    path = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    if (!path.empty()) {
      fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
      fs::remove_all(path, ignored);
    }
  }
  std::string File(const std::string& name) const { return path + "/" + name; }
  std::string path;
};

class TableWriter : public RunFixture {
 protected:
  // A small library with every kind of cell: numbers holding a quote, a comma
  // and Chinese; a product that cannot be weighed (CH + C leaves H-1 after the
  // water, and C + CH + N leaves H-3); a symbol form; the same numbers again (numbering unchanged).
  void FillLibrary(bool numbered, bool threeParts) {
    Fill(ListKind::Template, {"CH", "C6H12O6"});
    Fill(ListKind::Block1, {"C", "GlyAla"});
    if (threeParts) Fill(ListKind::Block2, {"N", "CH3OH"});
    if (numbered) {
      Start(ListKind::Template, "a\"1");
      Start(ListKind::Block1, "甲,1");
      if (threeParts) Start(ListKind::Block2, "b", NumberingDirection::Increase);
    }
  }
};

struct LibraryCase {
  const char* name;
  bool numbered;
  bool threeParts;
  std::string_view order;
  SymbolDisplay display;
  ResultQuantity quantity;
  int decimals;
  std::vector<std::string> header;
};

void PrintTo(const LibraryCase& c, std::ostream* os) { *os << c.name; }

const LibraryCase kLibraries[] = {
    {"numbered, three parts, symbols, weight",
     true,
     true,
     kOrderB1TB2,
     SymbolDisplay::Symbol,
     ResultQuantity::Weight,
     4,
     {"序号", "组合分子编号", "构件单元一编号", "模板分子编号", "构件单元二编号", "构件单元一", "模板分子",
      "构件单元二", "组合分子式", "组合分子重量", "组合分子重量（保留4位小数）", "备注"}},
    {"unnumbered, two parts, formulas, mass",
     false,
     false,
     kOrderTB1,
     SymbolDisplay::NonSymbol,
     ResultQuantity::Mass,
     0,
     {"序号", "模板分子", "构件单元一", "组合分子式", "组合分子质量", "组合分子质量（保留0位小数）", "备注"}},
    {"numbered, two parts, 9 decimals",
     true,
     false,
     kOrderB1T,
     SymbolDisplay::NonSymbol,
     ResultQuantity::Weight,
     9,
     {"序号", "组合分子编号", "构件单元一编号", "模板分子编号", "构件单元一", "模板分子", "组合分子式", "组合分子重量",
      "组合分子重量（保留9位小数）", "备注"}},
};

const std::pair<const char*, TableFormat> kFormats[] = {
    {"table.csv", TableFormat::Csv}, {"table.tsv", TableFormat::Tsv}, {"table.xlsx", TableFormat::Xlsx}};

class TableWriterCells : public TableWriter, public ::testing::WithParamInterface<LibraryCase> {};

// Every cell of every file against the run's products.
TEST_P(TableWriterCells, EveryCellReadsBackAsTheRunsRows) {
  {
    const LibraryCase& c = GetParam();
    FillLibrary(c.numbered, c.threeParts);
    Order(c.order);
    dialog.ClickSymbolDisplay(c.display);
    dialog.ClickQuantity(c.quantity);
    dialog.ChooseDecimals(c.decimals);
    const auto result = Run();
    ASSERT_TRUE(result);
    ASSERT_EQ(result->Numbered(), c.numbered);
    const std::vector<Product> products = Products(*result);
    ASSERT_EQ(products.size(), c.threeParts ? 8u : 4u);
    ASSERT_FALSE(products[0].weighed) << "the library's first product cannot be weighed";

    TemporaryFolder folder;
    ASSERT_FALSE(folder.path.empty());
    for (const auto& [name, format] : kFormats) {
      SCOPED_TRACE(name);
      const std::string path = folder.File(name);
      CFileFault fault;
      ASSERT_TRUE(WriteTableFile(*result, format, path, fault)) << fault.Reason();
      Grid grid;
      if (format == TableFormat::Xlsx) {
        grid = ReadSheet(Unzip(path, "xl/worksheets/sheet1.xml"));
        const std::string formatCode = c.decimals == 0 ? "0" : "0." + std::string(static_cast<size_t>(c.decimals), '0');
        EXPECT_NE(Unzip(path, "xl/styles.xml").find("formatCode=\"" + formatCode + "\""), std::string::npos);
        EXPECT_NE(Unzip(path, "xl/workbook.xml").find("name=\"组合结果\""), std::string::npos);
      } else {
        std::string text = ReadAll(path);
        const std::string bom = "\xEF\xBB\xBF";
        EXPECT_EQ(text.compare(0, 3, bom) == 0, format == TableFormat::Csv) << "a byte-order mark in CSV only";
        if (text.compare(0, 3, bom) == 0) text.erase(0, 3);
        grid = ReadDelimited(text, format == TableFormat::Csv ? ',' : '\t');
        Unguard(grid);
      }
      ASSERT_EQ(grid.size(), products.size() + 1);
      for (auto& record : grid) record.resize(c.header.size());  // XLSX leaves out empty cells at the end

      for (size_t i = 0; i < c.header.size(); ++i) EXPECT_EQ(grid[0][i].text, c.header[i]) << "header " << i;
      for (const Product& p : products) {
        SCOPED_TRACE("row " + std::to_string(p.row));
        const std::vector<Cell>& cells = grid[static_cast<size_t>(p.row)];
        ASSERT_EQ(cells.size(), c.header.size());
        std::vector<std::string> expected = {std::to_string(p.row)};
        if (c.numbered) {
          expected.push_back(p.productNumber);
          expected.insert(expected.end(), p.numbers.begin(), p.numbers.end());
        }
        expected.insert(expected.end(), p.texts.begin(), p.texts.end());
        // A product that cannot be weighed has no formula either.
        expected.push_back(p.weighed ? p.formula : "");
        for (size_t i = 0; i < expected.size(); ++i) {
          EXPECT_EQ(cells[i].text, expected[i]) << "column " << i;
          // Texts a spreadsheet would misread are kept as texts in CSV only.
          EXPECT_EQ(cells[i].guarded, format == TableFormat::Csv && i > 0 && SpreadsheetMayConvert(expected[i]))
              << "column " << i;
        }
        EXPECT_EQ(cells[0].number, format == TableFormat::Xlsx);

        const Cell& full = cells[expected.size()];
        const Cell& rounded = cells[expected.size() + 1];
        const Cell& remark = cells[expected.size() + 2];
        if (!p.weighed) {
          EXPECT_EQ(full.text, "");
          EXPECT_EQ(rounded.text, "");
          EXPECT_EQ(remark.text, "无法计算");
          continue;
        }
        EXPECT_EQ(remark.text, "");
        // Every value of the program's table is a single-precision sum: the
        // full value is the shortest decimal that reads back as it.
        EXPECT_EQ(static_cast<double>(static_cast<float>(p.value)), p.value);
        EXPECT_EQ(full.text, ShortestSingle(p.value));
        EXPECT_EQ(rounded.text, Fixed(p.value, c.decimals));
        EXPECT_EQ(full.number && rounded.number, format == TableFormat::Xlsx);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Libraries, TableWriterCells, ::testing::ValuesIn(kLibraries),
                         [](const auto& param) { return std::string("library") + std::to_string(param.index); });

TEST(TableFormatOfName, FollowsTheEndOfTheName) {
  const struct {
    const char* name;
    std::optional<TableFormat> format;
  } kCases[] = {
      {"a.csv", TableFormat::Csv},    {"A.CSV", TableFormat::Csv}, {"dir.xlsx/a.tsv", TableFormat::Tsv},
      {"库.Xlsx", TableFormat::Xlsx}, {"a.xls", std::nullopt},     {"acsv", std::nullopt},
      {"a.csv.txt", std::nullopt},    {"a.html", std::nullopt},    {"", std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TableFormatOfName(c.name), c.format);
  }
}

// Texts that mean something to XML, or to a spreadsheet reading it, come back
// as they were.
TEST_F(TableWriter, XlsxKeepsEveryCharacterOfItsTexts) {
  Fill(ListKind::Template, {"H2O"});
  Fill(ListKind::Block1, {"NH3"});
  Fill(ListKind::Block2, {"CH4"});
  Start(ListKind::Template, "<&>\"");
  Start(ListKind::Block1, "_x0041_");
  Start(ListKind::Block2, "a\rb c ");
  Order(kOrderTB1B2);
  const auto result = Run();
  ASSERT_TRUE(result) << ::testing::PrintToString(log);
  const std::vector<Product> products = Products(*result);
  ASSERT_EQ(products.size(), 1u);
  ASSERT_EQ(products[0].numbers, (std::vector<std::string>{"<&>\"", "_x0041_", "a\rb c "}));
  TemporaryFolder folder;
  ASSERT_FALSE(folder.path.empty());
  CFileFault fault;
  ASSERT_TRUE(WriteTableFile(*result, TableFormat::Xlsx, folder.File("t.xlsx"), fault)) << fault.Reason();
  const std::string xml = Unzip(folder.File("t.xlsx"), "xl/worksheets/sheet1.xml");
  const Grid grid = ReadSheet(xml);
  ASSERT_EQ(grid.size(), 2u);
  ASSERT_GE(grid[1].size(), 5u);
  EXPECT_EQ(grid[1][1].text, products[0].productNumber);
  EXPECT_EQ(grid[1][2].text, "<&>\"");
  EXPECT_EQ(grid[1][3].text, "_x0041_");
  EXPECT_EQ(grid[1][4].text, "a\rb c ");
  // A blank at either end is kept only when the cell says so.
  EXPECT_NE(xml.find("<t xml:space=\"preserve\">a_x000D_b c </t>"), std::string::npos) << xml;
}

// Any table as a workbook: a header in bold, texts and numbers where they were
// written, empty cells left out, columns past Z (AA, AB, ...), rows past the
// pieces the sheet is deflated in, and the sheet's name.
TEST(XlsxSheetWriter, WritesAnyTableWhole) {
  TemporaryFolder folder;
  ASSERT_FALSE(folder.path.empty());
  constexpr size_t kColumns = 30;
  constexpr int kRows = 1000;  // several of the sheet's pieces
  std::vector<std::string> header;
  for (size_t c = 0; c < kColumns; ++c) header.push_back("列" + std::to_string(c));
  std::string bytes;
  CXlsxSheetWriter sheet([&bytes](std::string_view b) { return bytes.append(b), true; }, "peaks");
  ASSERT_TRUE(sheet.Begin(header));
  for (int r = 0; r < kRows; ++r) {
    for (size_t c = 0; c < kColumns; ++c) {
      if (c == 1) {
        sheet.Number(std::to_string(r) + ".25");
      } else if (c == 2) {
        sheet.Text(r % 2 ? "<&>\"" : "");  // every other one empty
      } else if (c == kColumns - 1) {
        sheet.Number(std::to_string(-r));
      } else {
        sheet.Text("t" + std::to_string(c));
      }
    }
    ASSERT_TRUE(sheet.EndRow());
  }
  ASSERT_TRUE(sheet.Finish());
  EXPECT_EQ(sheet.Error(), 0);
  const std::string path = folder.File("any.xlsx");
  std::ofstream(path, std::ios::binary) << bytes;
  const std::string test = "unzip -tq '" + path + "' > /dev/null";
  EXPECT_EQ(std::system(test.c_str()), 0);
  const std::string xml = Unzip(path, "xl/worksheets/sheet1.xml");
  EXPECT_NE(xml.find("<c r=\"A1\" s=\"1\" t=\"inlineStr\"><is><t>列0</t>"), std::string::npos);
  EXPECT_NE(xml.find("state=\"frozen\""), std::string::npos);
  EXPECT_TRUE(
      xml.ends_with("</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
                    "header=\"0.3\" footer=\"0.3\"/></worksheet>"));
  // Row by row, each read on its own (the whole sheet is large for the reader).
  const auto sheetRow = [&xml](int r) {
    const std::string start = "<row r=\"" + std::to_string(r) + "\">";
    const size_t at = xml.find(start);
    EXPECT_NE(at, std::string::npos) << start;
    if (at == std::string::npos) return std::vector<Cell>();
    const Grid grid = ReadSheet(xml.substr(at, xml.find("</row>", at) - at));
    return grid.size() == static_cast<size_t>(r) ? grid.back() : std::vector<Cell>();
  };
  EXPECT_EQ(xml.find("<row r=\"" + std::to_string(kRows + 2) + "\">"), std::string::npos);
  const std::vector<Cell> head = sheetRow(1);
  ASSERT_EQ(head.size(), kColumns);
  EXPECT_EQ(head[kColumns - 1].text, "列29");
  for (const int r : {0, 1, 499, kRows - 1}) {
    SCOPED_TRACE(r);
    const std::vector<Cell> row = sheetRow(r + 2);
    ASSERT_EQ(row.size(), kColumns);
    EXPECT_EQ(row[0].text, "t0");
    EXPECT_FALSE(row[0].number);
    EXPECT_EQ(row[1].text, std::to_string(r) + ".25");
    EXPECT_TRUE(row[1].number);
    EXPECT_EQ(row[2].text, r % 2 ? "<&>\"" : "");
    EXPECT_EQ(row[27].text, "t27");  // column AB
    EXPECT_EQ(row[kColumns - 1].text, std::to_string(-r));
    EXPECT_TRUE(row[kColumns - 1].number);
  }
  EXPECT_NE(Unzip(path, "xl/workbook.xml").find("<sheet name=\"peaks\""), std::string::npos);
}

// An output that refuses bytes fails the writer at once and says so.
TEST(XlsxSheetWriter, AnOutputThatRefusesFailsIt) {
  CXlsxSheetWriter sheet([](std::string_view) { return false; }, "x");
  EXPECT_FALSE(sheet.Begin({"a"}));
  sheet.Text("b");
  EXPECT_FALSE(sheet.EndRow());
  EXPECT_FALSE(sheet.Finish());
  EXPECT_EQ(sheet.Error(), CZipWriter::kOutputRefused);
}

// The full value: single-precision sums (the program's own table) as their
// shortest decimal; double-precision values (the current table) as theirs.
TEST(FormatFullValue, ShortestDecimalOfItsPrecision) {
  const struct {
    double value;
    const char* text;
  } kCases[] = {
      {278.13787841796875, "278.13788"},                 // a float
      {18.0, "18"},                                      // a whole number
      {static_cast<double>(1.0f / 3.0f), "0.33333334"},  // a float below 1
      {static_cast<double>(16777216.0f), "16777216"},    // the last whole number a float holds exactly
      {0.1, "0.1"},                                      // a double a float cannot hold
      {18.010564684, "18.010564684"},                    // the current table's monoisotopic water
      {278.1378784179688, "278.1378784179688"},          // one step of a double above the float
      {16777217.0, "16777217"},                          // a whole number beyond the float's
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    char buffer[64];
    EXPECT_EQ(std::string(buffer, FormatFullValue(buffer, c.value)), c.text);
  }
}

// A write that fails says why and leaves the file that was there whole.
TEST_F(TableWriter, FailedWritesKeepTheOldFile) {
  FillLibrary(true, false);
  Order(kOrderTB1);
  const auto result = Run();
  ASSERT_TRUE(result);

  TemporaryFolder folder;
  ASSERT_FALSE(folder.path.empty());
  const struct {
    const char* name;
    TableFormat format;
    const char* target;  // relative to the folder, or absolute
    bool readOnly;
    const char* reason;
    int error;          // the fault handed back for the desktop's own words
    bool pipe = false;  // the target is a pipe that nothing reads, and the write does not wait
  } kCases[] = {
      {"csv into a missing folder", TableFormat::Csv, "missing/t.csv", false, "No such file or directory", ENOENT},
      {"xlsx into a missing folder", TableFormat::Xlsx, "missing/t.xlsx", false, "No such file or directory", ENOENT},
      {"xlsx over a read-only file", TableFormat::Xlsx, "ro.xlsx", true, "Permission denied", EACCES},
      {"csv on a full disk", TableFormat::Csv, "/dev/full", false, "No space left on device", ENOSPC},
      {"xlsx on a full disk", TableFormat::Xlsx, "/dev/full", false, "No space left on device", ENOSPC},
      {"csv into a pipe that nothing reads", TableFormat::Csv, "pipe.csv", false, iotext::kNoReaderEn.data(), kNoReader,
       true},
      {"xlsx into a pipe that nothing reads", TableFormat::Xlsx, "pipe.xlsx", false, iotext::kNoReaderEn.data(),
       kNoReader, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const bool absolute = c.target[0] == '/';
    const std::string target = absolute ? c.target : folder.File(c.target);
    const std::string old = "the old file";
    if (!absolute && !c.pipe && fs::exists(fs::path(target).parent_path())) {
      std::string reason;
      ASSERT_TRUE(WriteFileSafely(target, old, reason)) << reason;
      if (c.readOnly) fs::permissions(target, fs::perms::owner_read);
    }
    if (c.pipe) {
      ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
    }
    CFileFault fault;
    const bool written =
        WriteTableFile(*result, c.format, target, fault, {.wait = c.pipe ? PipeWait::NoWait : PipeWait::Wait});
    EXPECT_FALSE(written);
    EXPECT_EQ(fault.Reason(), c.reason);
    EXPECT_EQ(fault.error, c.error);
    if (!absolute && !c.pipe && fs::exists(target)) {
      EXPECT_EQ(ReadAll(target), old);
    }
  }
  // No temporary file is left beside the targets.
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder.path)) left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"pipe.csv", "pipe.xlsx", "ro.xlsx"}));
}

// The workbook is written straight into its file: the temporary folder plays
// no part, not even when it is missing.
TEST_F(TableWriter, XlsxNeedsNoTemporaryFolder) {
  FillLibrary(true, false);
  Order(kOrderTB1);
  const auto result = Run();
  ASSERT_TRUE(result);
  TemporaryFolder folder;
  ASSERT_FALSE(folder.path.empty());
  const char* saved = std::getenv("TMPDIR");
  const std::string kept = saved != nullptr ? saved : "";
  setenv("TMPDIR", folder.File("missing").c_str(), 1);
  CFileFault fault;
  const bool written = WriteTableFile(*result, TableFormat::Xlsx, folder.File("t.xlsx"), fault);
  if (saved != nullptr) {
    setenv("TMPDIR", kept.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  EXPECT_TRUE(written) << fault.Reason();
  EXPECT_EQ(ReadSheet(Unzip(folder.File("t.xlsx"), "xl/worksheets/sheet1.xml")).size(), 5u);
}

// A cell as LibreOffice holds it after opening a CSV: its type and its text
// (for a number, its value as LibreOffice writes it).
struct OfficeCell {
  std::string type;  // "string", "float", or empty for an empty cell
  std::string text;
};

std::string Attribute(const std::string& tag, const std::string& name) {
  const size_t at = tag.find(" " + name + "=\"");
  if (at == std::string::npos) return {};
  const size_t start = at + name.size() + 3;
  return Unescape(tag.substr(start, tag.find('"', start) - start));
}

// The rows of the first table of a flat OpenDocument spreadsheet (.fods).
std::vector<std::vector<OfficeCell>> ReadFlatSpreadsheet(const std::string& xml) {
  std::vector<std::vector<OfficeCell>> rows;
  for (size_t at = 0; (at = xml.find("<table:table-row", at)) != std::string::npos;) {
    const size_t end = xml.find("</table:table-row>", at);
    const std::string row = xml.substr(at, end - at);
    at = end;
    std::vector<OfficeCell> cells;
    for (size_t c = 0; (c = row.find("<table:table-cell", c)) != std::string::npos;) {
      const size_t tagEnd = row.find('>', c);
      const std::string tag = row.substr(c, tagEnd - c + 1);
      OfficeCell cell;
      cell.type = Attribute(tag, "office:value-type");
      if (cell.type == "float") cell.text = Attribute(tag, "office:value");
      c = tagEnd;
      if (tag.ends_with("/>") == false) {
        const size_t close = row.find("</table:table-cell>", c);
        const std::string inner = row.substr(c + 1, close - c - 1);
        if (cell.type == "string") {
          for (size_t p = 0; (p = inner.find("<text:p>", p)) != std::string::npos;) {
            p += 8;
            cell.text += Unescape(inner.substr(p, inner.find("</text:p>", p) - p));
          }
        }
        c = close;
      }
      const std::string repeated = Attribute(tag, "table:number-columns-repeated");
      const size_t times = repeated.empty() ? 1 : std::min<size_t>(std::stoul(repeated), 64);
      for (size_t i = 0; i < times; ++i) cells.push_back(cell);
    }
    while (!cells.empty() && cells.back().type.empty()) cells.pop_back();
    rows.push_back(std::move(cells));
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();  // the sheet's empty rest
  return rows;
}

// A chemist opens the CSV or the XLSX in a spreadsheet program: every product
// number and every other text stays the text it was (0E11, 1E11, 007, 0070011
// and texts that look like formulas are no numbers), and the values are
// numbers.
TEST_F(TableWriter, LibreOfficeOpensTheTablesWithEveryCellAsWritten) {
  if (std::system("command -v soffice > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "LibreOffice (soffice, Debian package libreoffice-calc-nogui) is not installed: the CSV is not "
                    "opened as a spreadsheet program opens it";
  }
  struct Library {
    std::vector<std::string_view> templates, block1, block2;
    std::string_view templateStart, block1Start, block2Start;
  };
  const Library kTrickyLibraries[] = {
      {{"H2O", "CH4"}, {"NH3"}, {"C2H5O2N"}, "0", "E1", "1"},      // 0E11, 1E11
      {{"H2O", "CH4"}, {"NH3", "CH5N"}, {}, "00", "7", ""},        // 007, 017, 018
      {{"H2O", "H2"}, {"NH3", "H2"}, {}, "007", "0011", ""},       // 0070011; H2 + H2 cannot be weighed
      {{"C6H12O6"}, {"GlyAla"}, {"CH3OH"}, "=1+1", "-3", "TRUE"},  // texts like formulas and truth values
      {{"C2H6O"}, {"CH4"}, {}, "甲1", "Jan-1", ""},
  };
  TemporaryFolder folder;
  ASSERT_FALSE(folder.path.empty());
  std::vector<std::vector<Product>> products;
  std::vector<std::vector<std::string>> headers;
  std::string files[2];  // the CSV files, the XLSX files
  for (size_t i = 0; i < std::size(kTrickyLibraries); ++i) {
    const Library& library = kTrickyLibraries[i];
    for (const ListKind kind : kAllKinds) model.List(kind).Clear();
    for (auto e : library.templates) model.List(ListKind::Template).Append(Gbk(e));
    for (auto e : library.block1) model.List(ListKind::Block1).Append(Gbk(e));
    for (auto e : library.block2) model.List(ListKind::Block2).Append(Gbk(e));
    // A code such as =1+1 cannot count: a list of one entry keeps its number.
    const auto direction = [](size_t entries) {
      return entries > 1 ? NumberingDirection::Increase : NumberingDirection::Unchanged;
    };
    Start(ListKind::Template, library.templateStart, direction(library.templates.size()));
    Start(ListKind::Block1, library.block1Start, direction(library.block1.size()));
    if (!library.block2.empty()) Start(ListKind::Block2, library.block2Start);
    Order(library.block2.empty() ? kOrderTB1 : kOrderTB1B2);
    const auto result = Run();
    ASSERT_TRUE(result) << i << ": " << ::testing::PrintToString(log);
    products.push_back(Products(*result));
    headers.push_back(TableHeader(*result));
    for (const TableFormat format : {TableFormat::Csv, TableFormat::Xlsx}) {
      const bool csv = format == TableFormat::Csv;
      const std::string path = folder.File("library" + std::to_string(i) + (csv ? ".csv" : ".xlsx"));
      CFileFault fault;
      ASSERT_TRUE(WriteTableFile(*result, format, path, fault)) << fault.Reason();
      files[csv ? 0 : 1] += " '" + path + "'";
    }
  }
  // As a user's LibreOffice opens them (a CSV: comma-separated, double quotes,
  // UTF-8, formulas evaluated), with its profile and home in the test's folder.
  const char* const kOutFolders[2] = {"/csv", "/xlsx"};
  for (int f = 0; f < 2; ++f) {
    const std::string command = "cd '" + folder.path + "' && HOME='" + folder.path +
                                "' soffice --headless -env:UserInstallation=file://" + folder.path + "/profile" +
                                (f == 0 ? " --infilter=CSV:44,34,76,1" : "") + " --convert-to fods --outdir '" +
                                folder.path + kOutFolders[f] + "'" + files[f] + " > soffice.log 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadAll(folder.File("soffice.log"));
  }

  for (size_t i = 0; i < products.size(); ++i) {
    for (const char* out : kOutFolders) {
      SCOPED_TRACE("library " + std::to_string(i) + " from " + (out + 1));
      const auto rows = ReadFlatSpreadsheet(ReadAll(folder.path + out + "/library" + std::to_string(i) + ".fods"));
      ASSERT_EQ(rows.size(), products[i].size() + 1);
      ASSERT_EQ(rows[0].size(), headers[i].size());
      for (size_t c = 0; c < headers[i].size(); ++c) EXPECT_EQ(rows[0][c].text, headers[i][c]);
      for (const Product& p : products[i]) {
        SCOPED_TRACE("row " + std::to_string(p.row));
        const std::vector<OfficeCell>& cells = rows[static_cast<size_t>(p.row)];
        ASSERT_GE(cells.size(), 3u);
        EXPECT_EQ(cells[0].type, "float");
        EXPECT_EQ(cells[0].text, std::to_string(p.row));
        std::vector<std::string> texts = {p.productNumber};
        texts.insert(texts.end(), p.numbers.begin(), p.numbers.end());
        texts.insert(texts.end(), p.texts.begin(), p.texts.end());
        texts.push_back(p.weighed ? p.formula : "");
        for (size_t t = 0; t < texts.size(); ++t) {
          const OfficeCell cell = 1 + t < cells.size() ? cells[1 + t] : OfficeCell{};
          EXPECT_EQ(cell.type, texts[t].empty() ? "" : "string") << texts[t];
          EXPECT_EQ(cell.text, texts[t]);
        }
        const size_t value = 1 + texts.size();
        if (!p.weighed) {
          ASSERT_EQ(cells.size(), value + 3);
          EXPECT_EQ(cells[value].type, "");
          EXPECT_EQ(cells[value + 1].type, "");
          EXPECT_EQ(cells[value + 2].text, "无法计算");
          continue;
        }
        ASSERT_EQ(cells.size(), value + 2);
        EXPECT_EQ(cells[value].type, "float");
        EXPECT_EQ(std::strtof(cells[value].text.c_str(), nullptr), static_cast<float>(p.value));
        EXPECT_EQ(cells[value + 1].type, "float");
        EXPECT_EQ(std::strtod(cells[value + 1].text.c_str(), nullptr), std::strtod(Fixed(p.value, 4).c_str(), nullptr));
      }
    }
  }
}

// The sheet, half a gigabyte of XML for the largest library, is deflated at
// zlib's fastest level: the archive says so, and its size is what zlib makes
// of the sheet at that level.
TEST_F(TableWriter, XlsxSheetIsDeflatedAtTheFastestLevel) {
  for (int i = 1; i <= 10; ++i) {
    model.List(ListKind::Template).Append("C" + std::to_string(i) + "H" + std::to_string(2 * i + 2));
    model.List(ListKind::Block1).Append("C" + std::to_string(i) + "H" + std::to_string(2 * i + 3) + "N");
    model.List(ListKind::Block2).Append("C" + std::to_string(i) + "H" + std::to_string(2 * i + 2) + "O");
  }
  Start(ListKind::Template, "1", NumberingDirection::Increase);
  Start(ListKind::Block1, "A1", NumberingDirection::Increase);
  Start(ListKind::Block2, "1", NumberingDirection::Increase);
  Order(kOrderTB1B2);
  const auto result = Run();
  ASSERT_TRUE(result);
  ASSERT_EQ(result->RowCount(), 1000);
  TemporaryFolder folder;
  ASSERT_FALSE(folder.path.empty());
  const std::string path = folder.File("t.xlsx");
  CFileFault fault;
  ASSERT_TRUE(WriteTableFile(*result, TableFormat::Xlsx, path, fault)) << fault.Reason();

  // unzip -v: Length Method Size Cmpr Date Time CRC-32 Name
  FILE* pipe = popen(("unzip -v '" + path + "'").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string listing;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) listing.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0);
  std::istringstream lines(listing);
  size_t storedSize = 0;
  for (std::string line; std::getline(lines, line);) {
    if (!line.ends_with("xl/worksheets/sheet1.xml")) continue;
    std::istringstream fields(line);
    std::string length, method;
    fields >> length >> method >> storedSize;
    EXPECT_EQ(method, "Defl:S") << "super fast: zlib's level 1";
  }
  const std::string sheet = Unzip(path, "xl/worksheets/sheet1.xml");
  ASSERT_GT(sheet.size(), 100000u);
  z_stream z{};
  ASSERT_EQ(deflateInit2(&z, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::vector<unsigned char> out(deflateBound(&z, sheet.size()));
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(sheet.data()));
  z.avail_in = static_cast<uInt>(sheet.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  EXPECT_EQ(storedSize, z.total_out);
  deflateEnd(&z);
}

// glibc's setlocale keeps the locale search path it builds from LOCPATH (a
// small argz list) on one of its paths, which the leak checker of the sanitizer
// build reports when the German locale is made in the test's folder: that
// allocation is the C library's own, not the program's.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:__argz_add_sep\n"; }

// The C library's locale for the calling process, set for a test and put back.
class CLocaleForTest {
 public:
  explicit CLocaleForTest(const char* name) {
    m_ok = std::setlocale(LC_ALL, name) != nullptr;
    if (m_ok) std::locale::global(std::locale(name));
  }
  ~CLocaleForTest() {
    std::setlocale(LC_ALL, "C");
    std::locale::global(std::locale::classic());
  }
  CLocaleForTest(const CLocaleForTest&) = delete;
  CLocaleForTest& operator=(const CLocaleForTest&) = delete;
  bool Ok() const { return m_ok; }

 private:
  bool m_ok = false;
};

// The desktop program takes the user's locale, which in German and many others
// writes numbers with a decimal comma: every table keeps the decimal point.
TEST_F(TableWriter, NumbersKeepTheirPointUnderADecimalCommaLocale) {
  FillLibrary(true, true);
  Order(kOrderTB1B2);
  const auto result = Run();
  ASSERT_TRUE(result);
  const std::vector<Product> products = Products(*result);
  std::vector<std::pair<std::string, std::string>> expected;  // full and rounded, in the classic locale
  for (const Product& p : products) {
    expected.emplace_back(p.weighed ? ShortestSingle(p.value) : "", p.weighed ? Fixed(p.value, 4) : "");
  }
  TemporaryFolder folder;
  ASSERT_FALSE(folder.path.empty());
  const char* kGerman = "de_DE.UTF-8";
  if (std::setlocale(LC_ALL, kGerman) == nullptr) {
    // Not installed: made from the system's definitions into the test's folder.
    const std::string make = "localedef -i de_DE -f UTF-8 '" + folder.File(kGerman) + "' > /dev/null 2>&1";
    if (std::system(make.c_str()) == 0) ::setenv("LOCPATH", folder.path.c_str(), 1);
  }
  std::setlocale(LC_ALL, "C");
  {
    const CLocaleForTest german(kGerman);
    if (!german.Ok()) {
      ::unsetenv("LOCPATH");
      GTEST_SKIP() << "no " << kGerman << " locale, and localedef cannot make one (Debian package locales): the "
                   << "decimal comma is not tried";
    }
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    for (const auto& [name, format] : kFormats) {
      SCOPED_TRACE(name);
      CFileFault fault;
      ASSERT_TRUE(WriteTableFile(*result, format, folder.File(name), fault)) << fault.Reason();
    }
  }
  ::unsetenv("LOCPATH");
  for (const auto& [name, format] : kFormats) {
    SCOPED_TRACE(name);
    Grid grid;
    if (format == TableFormat::Xlsx) {
      grid = ReadSheet(Unzip(folder.File(name), "xl/worksheets/sheet1.xml"));
    } else {
      std::string text = ReadAll(folder.File(name));
      if (format == TableFormat::Csv) text.erase(0, 3);
      grid = ReadDelimited(text, format == TableFormat::Csv ? ',' : '\t');
    }
    ASSERT_EQ(grid.size(), products.size() + 1);
    const size_t columns = grid[0].size();
    for (size_t i = 0; i < products.size(); ++i) {
      std::vector<Cell> cells = grid[i + 1];
      cells.resize(columns);
      EXPECT_EQ(cells[columns - 3].text, expected[i].first) << "row " << i + 1;
      EXPECT_EQ(cells[columns - 2].text, expected[i].second) << "row " << i + 1;
    }
  }
}

// Counts the notices and asks for a stop after stopAfter products (never when 0).
class CStoppingProgress : public IProgressNotices {
 public:
  explicit CStoppingProgress(int32_t stopAfter) : m_stopAfter(stopAfter) {}
  void OnStart(int32_t count) override {
    ++starts;
    rows = count;
  }
  void OnStep() override {
    if (++steps == m_stopAfter) source.request_stop();
  }

  std::stop_source source;
  int starts = 0;
  int32_t rows = -1;
  int32_t steps = 0;

 private:
  int32_t m_stopAfter;
};

// The desktop writes on a worker thread with a progress bar and a cancel
// button: every product is told, and a stop keeps the old file and leaves
// nothing behind.
TEST_F(TableWriter, TellsEveryProductAndStopsWhenAsked) {
  FillLibrary(true, true);
  Order(kOrderTB1B2);
  const auto result = Run();
  ASSERT_TRUE(result);
  ASSERT_EQ(result->RowCount(), 8);
  TemporaryFolder folder;
  ASSERT_FALSE(folder.path.empty());
  for (const auto& [name, format] : kFormats) {
    for (const int32_t stopAfter : {0, 1, 7}) {
      SCOPED_TRACE(std::string(name) + ", stop after " + std::to_string(stopAfter));
      const std::string path = folder.File(name);
      std::string reason;
      ASSERT_TRUE(WriteFileSafely(path, "the old file", reason)) << reason;
      CStoppingProgress progress(stopAfter);
      CFileFault fault;
      const bool written =
          WriteTableFile(*result, format, path, fault, {.progress = &progress, .stop = progress.source.get_token()});
      EXPECT_EQ(progress.starts, 1);
      EXPECT_EQ(progress.rows, 8);
      if (stopAfter == 0) {
        EXPECT_TRUE(written) << fault.Reason();
        EXPECT_EQ(progress.steps, 8);
        EXPECT_NE(ReadAll(path), "the old file");
      } else {
        EXPECT_FALSE(written);
        EXPECT_EQ(fault.error, ECANCELED);
        EXPECT_EQ(ReadAll(path), "the old file");
      }
      std::vector<std::string> left;
      for (const auto& entry : fs::directory_iterator(folder.path)) left.push_back(entry.path().filename().string());
      EXPECT_EQ(left, std::vector<std::string>{name});
      fs::remove(path);
    }
  }
}

}  // namespace
}  // namespace combicalc::test
