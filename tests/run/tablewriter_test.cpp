#include "run/tablewriter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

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

std::string Unescape(std::string_view xml) {
  static const std::pair<std::string_view, char> kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  for (size_t i = 0; i < xml.size(); ++i) {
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

double Parse(const std::string& text) {
  double value = std::nan("");
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  EXPECT_TRUE(r.ec == std::errc() && r.ptr == text.data() + text.size()) << "not a number: " << text;
  return value;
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
        expected.push_back(p.formula);
        for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(cells[i].text, expected[i]) << "column " << i;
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
        if (format == TableFormat::Xlsx) {
          EXPECT_TRUE(full.number && rounded.number);
          // A spreadsheet number holds 16 significant digits: enough for the
          // single-precision sum every value is.
          EXPECT_NEAR(Parse(full.text), p.value, p.value * 1e-15);
          EXPECT_EQ(static_cast<float>(Parse(full.text)), static_cast<float>(p.value));
          EXPECT_EQ(Parse(rounded.text), Parse(Fixed(p.value, c.decimals)));
        } else {
          EXPECT_EQ(Parse(full.text), p.value) << "the full value reads back as the same double";
          EXPECT_EQ(rounded.text, Fixed(p.value, c.decimals));
        }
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
    const char* tmpdir;  // TMPDIR during the write, relative to the folder; null: unchanged
    bool readOnly;
    const char* reason;
    int error;          // the fault handed back for the desktop's own words
    bool pipe = false;  // the target is a pipe that nothing reads, and the write does not wait
  } kCases[] = {
      {"csv into a missing folder", TableFormat::Csv, "missing/t.csv", nullptr, false, "No such file or directory",
       ENOENT},
      {"xlsx into a missing folder", TableFormat::Xlsx, "missing/t.xlsx", nullptr, false, "No such file or directory",
       ENOENT},
      {"xlsx over a read-only file", TableFormat::Xlsx, "ro.xlsx", nullptr, true, "Permission denied", EACCES},
      {"xlsx with no room for its temporary file", TableFormat::Xlsx, "old.xlsx", "missing", false,
       "No such file or directory", ENOENT},
      {"csv on a full disk", TableFormat::Csv, "/dev/full", nullptr, false, "No space left on device", ENOSPC},
      {"xlsx on a full disk", TableFormat::Xlsx, "/dev/full", nullptr, false, "No space left on device", ENOSPC},
      {"csv into a pipe that nothing reads", TableFormat::Csv, "pipe.csv", nullptr, false, iotext::kNoReaderEn.data(),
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
    const char* savedTmpdir = std::getenv("TMPDIR");
    const std::string keptTmpdir = savedTmpdir != nullptr ? savedTmpdir : "";
    if (c.tmpdir != nullptr) setenv("TMPDIR", folder.File(c.tmpdir).c_str(), 1);
    if (c.pipe) {
      ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
    }
    CFileFault fault;
    const bool written =
        WriteTableFile(*result, c.format, target, fault, {.wait = c.pipe ? PipeWait::NoWait : PipeWait::Wait});
    if (c.tmpdir != nullptr) {
      if (savedTmpdir != nullptr) {
        setenv("TMPDIR", keptTmpdir.c_str(), 1);
      } else {
        unsetenv("TMPDIR");
      }
    }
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
  EXPECT_EQ(left, (std::vector<std::string>{"old.xlsx", "pipe.csv", "ro.xlsx"}));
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
