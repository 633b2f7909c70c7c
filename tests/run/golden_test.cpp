// Whole reports of a few small runs, compared byte for byte with the files in
// tests/data (GBK, as the program saves them). After a deliberate change to a
// report, regenerate the files and review their diff:
//
//   COMBICALC_REGENERATE_GOLDEN=1 build/tests/run/run_tests --gtest_filter='Golden*'

#include <gtest/gtest.h>

#include <optional>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <string>

#include "chem/expression.h"
#include "io/file.h"
#include "io/gbk.h"
#include "model/headlessservices.h"
#include "model/listfile.h"
#include "model/texts.h"
#include "run/report.h"

namespace combicalc {
namespace {

struct ListSetup {
  std::vector<std::string> entries;  // UTF-8 here; or one "@file" of examples/
  std::string start;
  NumberingDirection direction = NumberingDirection::Increase;
};

struct GoldenRun {
  std::string name;  // the files' name without ending
  std::array<ListSetup, 3> lists;
  std::string_view order;
  SymbolDisplay display = SymbolDisplay::NonSymbol;
  ResultQuantity quantity = ResultQuantity::Weight;
  int decimals = 4;
};

std::string ReadAll(const std::string& path) {
  std::string bytes, reason;
  if (!ReadFileBytes(path, bytes, reason)) ADD_FAILURE() << path << ": " << reason;
  return bytes;
}

void Fill(CEntryList& list, const ListSetup& setup) {
  for (const std::string& e : setup.entries) {
    if (e.starts_with("@")) {
      for (const std::string& line :
           SplitListLines(ReadAll(std::string(COMBICALC_SOURCE_DIR "/examples/") + e.substr(1)))) {
        const std::string_view entry = TrimEntry(line);
        if (!entry.empty()) list.Append(std::string(entry));
      }
    } else {
      list.Append(TextGbk(e));
    }
  }
  list.startNumber = TextGbk(setup.start);
  list.direction = setup.direction;
}

// Where the two texts first differ, by line, for a readable failure.
std::string FirstDifference(const std::string& actual, const std::string& expected) {
  size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  const size_t lineStart = expected.rfind('\n', at == 0 ? 0 : at - 1);
  const size_t from = lineStart == std::string::npos ? 0 : lineStart + 1;
  return "first difference at byte " + std::to_string(at) +
         "\n  expected: " + GbkToUtf8(expected.substr(from, at - from + 60)) +
         "\n  actual:   " + GbkToUtf8(actual.substr(from, at - from + 60));
}

const GoldenRun kRuns[] = {
    {"peptide",
     {ListSetup{{"@peptide-templates.txt"}, "P1"}, ListSetup{{"@peptide-amino-acids.txt"}, "1"},
      ListSetup{{"@peptide-amines.txt"}, "a"}},
     modeltext::kOrderTB1B2},
    {"numbered-two-part",
     {ListSetup{{"CH3COOH", "GlyAla", "HCOOH"}, "7", NumberingDirection::Decrease},
      ListSetup{{"CH3OH", "EtOH", "PhNH2", "NH3"}, "A8"}, ListSetup{}},
     modeltext::kOrderB1T,
     SymbolDisplay::Symbol},
    {"mass-no-decimals",
     {ListSetup{{"C6H12O6", "CuSO4.5H2O"}, ""}, ListSetup{{"H2O", "NH3", "Ca(OH)2"}, ""}, ListSetup{{"CH4O"}, ""}},
     modeltext::kOrderB1B2T,
     SymbolDisplay::NonSymbol,
     ResultQuantity::Mass,
     0},
    {"impossible",
     {ListSetup{{"C", "CH4", "H2O"}, "1"}, ListSetup{{"C", "NH3", "CH3OH"}, "1"}, ListSetup{}},
     modeltext::kOrderTB1},
};

std::optional<CCombinationResult> RunOf(const GoldenRun& g) {
  CCalcModel model;
  for (ListKind kind : kAllKinds) Fill(model.List(kind), g.lists[Index(kind)]);
  model.combinationOrder = TextGbk(g.order);
  model.symbolDisplay = g.display;
  model.resultQuantity = g.quantity;
  model.decimalPlaces = g.decimals;
  CHeadlessServices services;
  return RunCombination(model, services);
}

TEST(Golden, WholeReportsMatchTheirFiles) {
  const bool regenerate = std::getenv("COMBICALC_REGENERATE_GOLDEN") != nullptr;
  for (const GoldenRun& g : kRuns) {
    SCOPED_TRACE(g.name);
    const auto result = RunOf(g);
    ASSERT_TRUE(result);
    const ReportTexts report = WriteReport(*result);
    for (const auto& [ending, text] : {std::pair{".txt", &report.plain}, std::pair{".html", &report.html}}) {
      const std::string path = std::string(COMBICALC_SOURCE_DIR "/tests/data/") + g.name + ending;
      if (regenerate) {
        std::ofstream(path, std::ios::binary) << *text;
        continue;
      }
      const std::string expected = ReadAll(path);
      EXPECT_TRUE(*text == expected) << path << ": " << FirstDifference(*text, expected);
    }
  }
}

// Keeps the pieces it receives apart.
class CPieceSink : public IReportSink {
 public:
  void Write(std::string_view bytes) override { pieces.emplace_back(bytes); }
  std::string Joined() const {
    std::string all;
    for (const std::string& p : pieces) all += p;
    return all;
  }
  std::vector<std::string> pieces;
};

class CStepCounter : public IProgressNotices {
 public:
  void OnStart(int32_t rows) override { starts.push_back(rows); }
  void OnStep() override { ++steps; }
  std::vector<int32_t> starts;
  int32_t steps = 0;
};

// Laid out by several threads in blocks, the reports are the same bytes, in
// pieces that end at a row, with one notice per row; blocks of one row, of a
// few rows, and one block fewer than the rows.
TEST(Golden, ReportsLaidOutInBlocksAreTheSame) {
  for (const GoldenRun& g : kRuns) {
    SCOPED_TRACE(g.name);
    const auto result = RunOf(g);
    ASSERT_TRUE(result);
    const ReportTexts expected = WriteReport(*result, nullptr, ReportWork{1, 0});
    const int32_t rows = result->RowCount();
    for (const ReportWork work : {ReportWork{2, 1}, ReportWork{3, 7}, ReportWork{2, std::max(1, rows - 1)}}) {
      SCOPED_TRACE(testing::Message() << work.threads << " threads, blocks of " << work.blockRows);
      CPieceSink plain, html;
      CStepCounter progress;
      WriteReport(*result, &plain, &html, &progress, work);
      EXPECT_TRUE(plain.Joined() == expected.plain) << FirstDifference(plain.Joined(), expected.plain);
      EXPECT_TRUE(html.Joined() == expected.html) << FirstDifference(html.Joined(), expected.html);
      EXPECT_EQ(progress.starts, std::vector<int32_t>{rows});
      EXPECT_EQ(progress.steps, rows);
      for (const std::string& piece : plain.pieces) EXPECT_TRUE(piece.ends_with("\r\n"));
      for (const std::string& piece : html.pieces) EXPECT_TRUE(piece.ends_with("</tr>") || piece.ends_with("</table>"));
      if (rows > work.blockRows) {
        EXPECT_GT(plain.pieces.size(), 1u) << "not written in blocks";
      }
    }
  }
}

// A sink that fails stops the other threads; the failure reaches the caller
// and nothing after the failed piece is written.
TEST(Golden, AFailureInABlockReachesTheCaller) {
  class CFailingSink : public IReportSink {
   public:
    void Write(std::string_view bytes) override {
      if (++writes == 3) throw std::runtime_error("full");
      received += bytes;
    }
    int writes = 0;
    std::string received;
  };
  const auto result = RunOf(kRuns[0]);
  ASSERT_TRUE(result);
  const std::string plain = WriteReport(*result, nullptr, ReportWork{1, 0}).plain;
  ASSERT_GT(result->RowCount(), 8);
  CFailingSink sink;
  EXPECT_THROW(WriteReport(*result, &sink, nullptr, nullptr, ReportWork{3, 2}), std::runtime_error);
  EXPECT_EQ(sink.writes, 3);
  EXPECT_TRUE(plain.starts_with(sink.received));
}

// A thread short of memory for its block leaves the rest of the report to the
// calling thread: the report is whole, with one notice per row.
TEST(Golden, AShortageOfMemoryInABlockLeavesTheRestToOneThread) {
  auto result = RunOf(kRuns[0]);
  ASSERT_TRUE(result);
  ASSERT_GT(result->RowCount(), 20);
  std::atomic<bool> thrown = false;
  result->SetRowValues([&thrown](int32_t row) {
    if (row == 12 && !thrown.exchange(true)) throw std::bad_alloc();
    return row * 0.5;
  });
  CPieceSink plain, html;
  CStepCounter progress;
  WriteReport(*result, &plain, &html, &progress, ReportWork{3, 5});
  EXPECT_TRUE(thrown);
  const ReportTexts expected = WriteReport(*result, nullptr, ReportWork{1, 0});
  EXPECT_TRUE(plain.Joined() == expected.plain) << FirstDifference(plain.Joined(), expected.plain);
  EXPECT_TRUE(html.Joined() == expected.html) << FirstDifference(html.Joined(), expected.html);
  EXPECT_EQ(progress.steps, result->RowCount());
}

// The lines keep their own copy of the run: they are made after the run is gone.
TEST(Golden, LinesOutliveTheirRun) {
  auto result = RunOf(kRuns[0]);
  ASSERT_TRUE(result);
  const std::string plain = WriteReport(*result).plain;
  const CReportLines lines(*result);
  result.reset();
  std::string made;
  lines.AppendLines(0, lines.LineStarts().size(), made);
  EXPECT_TRUE(made == plain) << FirstDifference(made, plain);
}

// Lines of a run of many rows, made in pieces (on several threads where the
// machine has them), are the plain report's lines: all of them, and ranges
// that start and end among the heads, the rows and the last rule.
TEST(Golden, ManyLinesInPiecesAreThePlainReport) {
  const std::vector<std::string> entries = {
      "H2O",     "CH4",  "C2H5OH", "NH3",   "C6H12O6", "CH3COOH", "C3H7NO2", "HCl",   "NaCl",     "C2H4O2",
      "C5H9NO4", "CO2",  "C4H8O",  "H2SO4", "C7H8",    "C3H8O3",  "C2H6",    "C6H6",  "N2",       "O2",
      "C10H8",   "C2H2", "CH2O",   "C3H6O", "C6H5OH",  "C5H5N",   "C4H4O",   "C2H3N", "C9H11NO2", "C11H12N2O2"};
  const GoldenRun run{
      "many", {ListSetup{entries, "1"}, ListSetup{entries, "A1"}, ListSetup{entries, "1"}}, modeltext::kOrderTB1B2};
  const auto result = RunOf(run);
  ASSERT_TRUE(result);
  ASSERT_EQ(result->RowCount(), 27000);
  const std::string plain = WriteReport(*result).plain;
  const CReportLines lines(*result);
  const std::vector<size_t>& starts = lines.LineStarts();
  ASSERT_EQ(starts.size(), 27004u);
  for (const auto& [first, count] : {std::pair<size_t, size_t>{0, 27004}, {1, 20000}, {5, 26999}, {100, 99999}}) {
    SCOPED_TRACE(testing::Message() << first << " +" << count);
    std::string made;
    size_t pieces = 0;
    lines.ForEachLinePiece(first, count, [&](std::string_view piece) {
      made += piece;
      ++pieces;
    });
    const size_t end = first + count < starts.size() ? starts[first + count] : plain.size();
    EXPECT_TRUE(made == plain.substr(starts[first], end - starts[first]));
    EXPECT_GT(pieces, 1u);
  }
}

// The view's lines made on demand are the plain report's lines, byte for
// byte: every range, from the rules and heads over the rows to the last rule.
TEST(Golden, LinesMadeOnDemandAreThePlainReport) {
  for (const GoldenRun& g : kRuns) {
    SCOPED_TRACE(g.name);
    const auto result = RunOf(g);
    ASSERT_TRUE(result);
    const std::string plain = WriteReport(*result).plain;
    const CReportLines lines(*result);
    std::vector<size_t> starts;
    for (size_t at = 0; at < plain.size(); at = plain.find('\n', at) + 1) starts.push_back(at);
    EXPECT_EQ(lines.LineStarts(), starts);
    EXPECT_EQ(lines.Size(), plain.size());
    for (size_t first = 0; first < starts.size(); ++first) {
      // One line, a few, and past the end (cut to the report).
      for (const size_t count : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, starts.size() + 1 - first}) {
        std::string made = "kept ";
        lines.AppendLines(first, count, made);
        const size_t end = first + count < starts.size() ? starts[first + count] : plain.size();
        ASSERT_EQ(made, "kept " + plain.substr(starts[first], end - starts[first])) << first << " +" << count;
      }
    }
  }
}

}  // namespace
}  // namespace combicalc
