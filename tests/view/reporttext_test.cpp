/*
 * Checks a report text model that works on GBK bytes: splitting into lines, mapping places to byte
 * offsets, caret moves, mouse selection and selection of words or lines. Tests of the shared
 * fixture run twice, once with the report given as one string through SetReport and once with
 * lines supplied by CStringLines through SetLines, and both runs must give the same results. Most
 * tests are tables: each row sets a caret or selection, applies the operation and compares the
 * selected bytes or the resulting place. Rows of a table often share one model, so each row begins
 * with a call that replaces the selection left by the row before. The last test compares a long
 * report made on demand with a kept copy and limits how many lines may be made.
 */
#include "view/reporttext.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "io/gbk.h"

namespace combicalc {
namespace {

// The literals here are UTF-8, where 中 takes three bytes. In GBK it takes two, as many as the
// cells it fills on screen, so the byte offsets in the tables below are also column numbers.
std::string Gbk(std::string_view utf8) { return TextGbk(utf8); }

// A small report with a Chinese head, rows, and a line mixing double-byte and
// single-byte characters: 中(0-1) 文(2-3) a(4) b(5) 中(6-7) c(8) d(9).
constexpr std::string_view kSmall =
    "序号  分子式      分子量\r\n"
    "   1  C2H5NO2    75.0666\r\n"
    "中文ab中cd\r\n"
    "   2  CH4O       32.0419\r\n";

// 中(0-1) 中(2-3) 中(4-5) a(6), a lone lead byte (7), a blank (8), 文(9-10) and a
// lone lead byte at the line end (11). The trail byte of 中 (D0) is also a lead
// byte, so pairs can only be found by reading from the line start.
std::string LoneLeadBytes() { return Gbk("中中中a") + "\x81 " + Gbk("文") + "\xD6\r\n"; }

// A report as lines made on demand, from a text whose every line ends in CR
// LF; counts the lines it is asked to make.
class CStringLines : public IReportLines {
 public:
  explicit CStringLines(std::string text) : m_text(std::move(text)) {
    // The text must end in LF. Without it find returns npos, npos + 1 wraps to 0, and the loop
    // starts over without end. "ab\r\ncd\r\n" gives the starts 0 and 4 and stops at 8, the text
    // size; an empty text gives no starts.
    for (size_t at = 0; at < m_text.size(); at = m_text.find('\n', at) + 1) m_starts.push_back(at);
  }
  const std::vector<size_t>& LineStarts() const override { return m_starts; }
  size_t Size() const override { return m_text.size(); }
  void AppendLines(size_t first, size_t count, std::string& out) const override {
    // Counts lines rather than calls, and adds the count as asked, before the range is cut at the
    // end of the text.
    made += count;
    // The range ends where the following line starts, so the line end of its last line is
    // included. For the small report, first 2 and count 2 reach 4, which is no longer an index
    // into the four starts, so bytes 52 to 90 are appended.
    const size_t end = first + count < m_starts.size() ? m_starts[first + count] : m_text.size();
    out.append(m_text, m_starts[first], end - m_starts[first]);
  }
  // Mutable because AppendLines is const but still has to count.
  mutable size_t made = 0;

 private:
  std::string m_text;
  std::vector<size_t> m_starts;
};

// The model holding the small report, its selection read back as UTF-8: the
// report kept as text, and the same report as lines made on demand.
class ReportTextTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam()) {
      // The model and this call share ownership of the source, so it lives on after SetUp returns.
      text.SetLines(std::make_shared<CStringLines>(Gbk(kSmall)));
    } else {
      text.SetReport(Gbk(kSmall));
    }
  }
  // Converting back lets the expected values be plain UTF-8 literals. It only suits selections
  // made of whole characters; the tests with lone lead bytes compare raw GBK instead.
  std::string Selected() const { return GbkToUtf8(text.SelectedBytes()); }
  // Equal ends give a caret with an empty selection, which also becomes the anchor for the next
  // extending move.
  void CaretAt(ReportPos pos) { text.Select(pos, pos); }

  // With the small report the lines hold 24, 24, 10 and 24 bytes without their line ends and start
  // at offsets 0, 26, 52 and 64; the report ends at 90. Each test gets a fresh model, but the rows
  // inside one test share it.
  CReportText text;
};

// The column count is the width of the widest line without its line end. In the last row the head
// takes 4 + 1 + 6 = 11 cells and the row below it 12, so 12 is expected.
TEST(ReportTextLines, IndexesLinesAndTheirWidth) {
  struct Case {
    const char* name;
    std::string report;
    std::vector<std::string> lines;
    std::size_t columns;
  };
  const Case cases[] = {
      {"empty", "", {}, 0},
      {"CR LF after every line", "ab\r\ncde\r\n", {"ab", "cde"}, 3},
      {"last line without line end", "ab\r\ncde", {"ab", "cde"}, 3},
      {"empty lines", "\r\n\r\nx\r\n", {"", "", "x"}, 1},
      {"LF only", "abcd\nef\n", {"abcd", "ef"}, 4},
      {"CR without LF stays in the line", "a\rb\r\nc\r", {"a\rb", "c\r"}, 3},
      {"double-byte characters take two cells",
       Gbk("序号 分子量\r\n  1 186.1940\r\n"),
       {Gbk("序号 分子量"), "  1 186.1940"},
       12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CReportText text;
    text.SetReport(c.report);
    EXPECT_EQ(text.Report(), c.report);
    // Stops the test on a wrong count, since the loop below would otherwise ask the model for
    // lines it does not have.
    ASSERT_EQ(text.LineCount(), c.lines.size());
    for (std::size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(text.Line(i), c.lines[i]) << "line " << i;
    EXPECT_EQ(text.ColumnCount(), c.columns);
  }
}

// The mapping is not a plain round trip: a place outside the text is first clamped, so {0, 9}
// becomes offset 2 and comes back as {0, 2}. The report end after a final line end is {3, 0}, one
// line past the last of the three.
TEST(ReportTextLines, PlacesAndOffsetsMapBothWays) {
  CReportText text;
  text.SetReport("ab\r\n\r\ncd\r\n");  // lines start at 0, 4 and 6; the report ends at 10
  struct Case {
    ReportPos pos;
    std::size_t offset;
    ReportPos back;  // PosOf(offset)
  };
  const Case cases[] = {
      {{0, 0}, 0, {0, 0}},  {{0, 2}, 2, {0, 2}},  {{0, 9}, 2, {0, 2}},  // beyond the line: its end
      {{1, 0}, 4, {1, 0}},  {{2, 1}, 7, {2, 1}},  {{2, 2}, 8, {2, 2}},
      {{3, 0}, 10, {3, 0}}, {{7, 5}, 10, {3, 0}},  // beyond the last line: the report end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "{" << c.pos.line << ", " << c.pos.byte << "}");
    EXPECT_EQ(text.OffsetOf(c.pos), c.offset);
    EXPECT_EQ(text.PosOf(c.offset), c.back);
  }
  // Offsets inside a line end belong to the start of the next line.
  EXPECT_EQ(text.PosOf(3), (ReportPos{1, 0}));
  // Offset 9 is the LF of the last line, so the next line start is the report end.
  EXPECT_EQ(text.PosOf(9), (ReportPos{3, 0}));
  CReportText empty;
  EXPECT_EQ(empty.PosOf(0), (ReportPos{}));
  EXPECT_EQ(empty.NearestBoundary(3, 2.0), (ReportPos{}));
}

TEST(ReportTextLines, CharactersAndWordClassesFollowTheGbkGrid) {
  const std::string line = Gbk("中中中a") + "\x81 " + Gbk("文") + "\xD6";
  // A 0 marks the trail byte of a pair. CharCells is asked only at character starts, while
  // CharStartAt is asked at every byte and must step back from a trail byte to its lead.
  const std::size_t cells[] = {2, 0, 2, 0, 2, 0, 1, 1, 1, 2, 0, 1};
  const std::size_t starts[] = {0, 0, 2, 2, 4, 4, 6, 7, 8, 9, 9, 11};
  for (std::size_t i = 0; i < line.size(); ++i) {
    SCOPED_TRACE(i);
    if (cells[i] != 0) {
      EXPECT_EQ(CharCells(line, i), cells[i]);
    }
    EXPECT_EQ(CharStartAt(line, i), starts[i]);
  }
  // An index past the line gives the line's size, not the start of its last character.
  EXPECT_EQ(CharStartAt(line, 40), line.size());

  const std::string row = Gbk(" 1.5_x+中");
  const WordClass classes[] = {WordClass::Blank, WordClass::Word, WordClass::Word,        WordClass::Word,
                               WordClass::Word,  WordClass::Word, WordClass::Punctuation, WordClass::DoubleByte};
  // Stops at byte 7, the lead byte of 中; byte 8 is its trail byte and not a character start. The
  // decimal point counts as part of a word, so 1.5 stays in one piece.
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(WordClassAt(row, i), classes[i]) << "byte " << i;
  EXPECT_EQ(WordClassAt("\t\x7F", 1), WordClass::Blank);
}

// The earlier end is rounded down to a character start and the later end up to a character end,
// whichever was given first. From 1 to 3 thus becomes 0 to 4 and takes two whole characters;
// rounding both down would take only one.
TEST(ReportTextSelect, KeepsDoubleByteCharactersWhole) {
  struct Case {
    const char* name;
    ReportPos from, to;
    std::string expected;
  };
  const std::string zhong = Gbk("中");
  const Case cases[] = {
      {"both ends inside characters", {0, 1}, {0, 3}, zhong + zhong},
      {"reversed", {0, 3}, {0, 1}, zhong + zhong},
      {"end inside the third character", {0, 4}, {0, 5}, zhong},
      {"lone lead bytes are single characters", {0, 6}, {0, 9}, "a\x81 "},
      {"lone lead byte at the line end", {0, 10}, {0, 12}, Gbk("文") + "\xD6"},
      {"past the line end", {0, 11}, {0, 40}, "\xD6"},
      {"past the last line: the report end", {0, 11}, {5, 0}, "\xD6\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CReportText text;
    text.SetReport(LoneLeadBytes());
    text.Select(c.from, c.to);
    EXPECT_EQ(text.SelectedBytes(), c.expected);
    EXPECT_EQ(text.HasSelection(), !c.expected.empty());
  }
}

TEST_P(ReportTextTest, SelectAllTakesEveryByte) {
  text.SelectAll();
  EXPECT_EQ(text.SelectedBytes(), Gbk(kSmall));
  EXPECT_EQ(text.SelectionStart(), (ReportPos{0, 0}));
  EXPECT_EQ(text.SelectionEnd(), (ReportPos{4, 0}));

  CReportText noLineEnd;
  noLineEnd.SetReport(Gbk("序号 分子量\r\n  1 186.1940"));
  noLineEnd.SelectAll();
  EXPECT_EQ(noLineEnd.SelectedBytes(), Gbk("序号 分子量\r\n  1 186.1940"));
  EXPECT_EQ(noLineEnd.SelectionEnd(), (ReportPos{1, 12}));
}

TEST_P(ReportTextTest, SetReportDropsTheSelection) {
  text.SelectAll();
  // In the run with lines made on demand this also replaces that source with a kept string.
  text.SetReport("x\r\n");
  EXPECT_FALSE(text.HasSelection());
  EXPECT_EQ(text.Caret(), 0u);
}

// Key presses as the view maps them: a caret move or a vertical move by lines.
struct Key {
  // Chooses which field counts: lines when true, move when false. The field extend stands for a
  // held shift key and applies to both.
  bool vertical = false;
  CaretMove move = CaretMove::Left;
  std::ptrdiff_t lines = 0;
  bool extend = true;
};
// Extending is the default, so rows in the table that omit the argument are shift presses.
constexpr Key Move(CaretMove move, bool extend = true) { return {false, move, 0, extend}; }
constexpr Key Lines(std::ptrdiff_t lines, bool extend = true) { return {true, CaretMove::Left, lines, extend}; }

TEST_P(ReportTextTest, KeysMoveTheCaretAndExtendTheSelection) {
  struct Case {
    const char* name;
    ReportPos caret;
    std::vector<Key> keys;
    std::string_view expected;
  };
  const Key right = Move(CaretMove::Right);
  const Key left = Move(CaretMove::Left);
  const Key down = Lines(1);
  const Case cases[] = {
      {"shift+right takes a double-byte character whole", {2, 0}, {right}, "中"},
      {"shift+right three times", {2, 0}, {right, right, right}, "中文a"},
      {"shift+left over a double-byte character", {2, 8}, {left}, "中"},
      {"shift+right at a line end takes the line end", {2, 10}, {right}, "\r\n"},
      {"shift+left at a line start takes the line end", {2, 0}, {left}, "\r\n"},
      {"shift+left at the report start stays", {0, 0}, {left}, ""},
      {"shift+end", {1, 6}, {Move(CaretMove::LineEnd)}, "C2H5NO2    75.0666"},
      {"shift+home", {1, 6}, {Move(CaretMove::LineStart)}, "   1  "},
      {"shift+down keeps the column", {1, 6}, {down}, "C2H5NO2    75.0666\r\n中文ab"},
      {"shift+down into a double-byte character stops before it", {1, 3}, {down}, "1  C2H5NO2    75.0666\r\n中"},
      {"the column is kept across a shorter line", {1, 13}, {down, down}, "    75.0666\r\n中文ab中cd\r\n   2  CH4O   "},
      {"a horizontal move forgets the kept column",
       {1, 13},
       {down, left, down},
       "    75.0666\r\n中文ab中cd\r\n   2  CH4"},
      {"shift+up", {3, 6}, {Lines(-1)}, "中cd\r\n   2  "},
      {"up from the first line goes to its start", {0, 4}, {Lines(-1)}, "序号"},
      {"down from the last line goes to its end", {3, 20}, {down}, "0419"},
      {"a page down beyond the last line", {2, 4}, {Lines(50)}, "ab中cd\r\n   2"},
      {"ctrl+shift+end goes to the end of the last line",
       {2, 8},
       {Move(CaretMove::ReportEnd)},
       "cd\r\n   2  CH4O       32.0419"},
      {"ctrl+shift+home", {1, 3}, {Move(CaretMove::ReportStart)}, "序号  分子式      分子量\r\n   "},
      {"the report end after the last line end moves as the last line's end", {4, 0}, {left}, "9\r\n"},
      {"a move without shift drops the selection", {1, 3}, {right, Move(CaretMove::Right, false)}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Must also forget the column kept by the previous row: one row ends with column 9 kept, and
    // the next goes up from {3, 6} and expects column 6.
    CaretAt(c.caret);
    for (const Key& key : c.keys) {
      if (key.vertical) {
        text.MoveCaretLines(key.lines, key.extend);
      } else {
        text.MoveCaret(key.move, key.extend);
      }
    }
    EXPECT_EQ(Selected(), c.expected);
  }
}

// The model is used without SetReport or SetLines, so each operation must cope with having no line
// at all.
TEST(ReportTextKeys, DoNothingInAnEmptyReport) {
  CReportText text;
  text.MoveCaret(CaretMove::ReportEnd, true);
  text.MoveCaretLines(3, true);
  text.SelectWordAt(0, 1.5);
  text.SelectLines(0, 2);
  EXPECT_FALSE(text.HasSelection());
  EXPECT_EQ(text.Caret(), 0u);
}

TEST_P(ReportTextTest, NearestBoundaryRoundsToTheCloserSideOfACharacter) {
  struct Case {
    std::size_t line;
    double column;
    ReportPos expected;
  };
  // Line 2 is 中文ab中cd; a double-byte character's middle is one cell in.
  const Case cases[] = {
      {2, -3.0, {2, 0}}, {2, 0.75, {2, 0}}, {2, 1.25, {2, 2}},  {2, 4.25, {2, 4}}, {2, 4.75, {2, 5}},
      {2, 6.75, {2, 6}}, {2, 7.25, {2, 8}}, {2, 60.0, {2, 10}}, {9, 2.0, {3, 2}},  // below the last line: on the last
                                                                                   // line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "line " << c.line << " column " << c.column);
    EXPECT_EQ(text.NearestBoundary(c.line, c.column), c.expected);
  }
}

TEST_P(ReportTextTest, DragsAndShiftClicksSelectBetweenBoundaries) {
  struct Case {
    const char* name;
    std::size_t pressLine;
    double pressColumn;
    std::size_t releaseLine;
    double releaseColumn;
    bool shiftClick;  // a click, then a shift+click (otherwise press, drag, release)
    std::string_view expected;
  };
  // Columns are in cells from the left edge of column 0; x.25 lies in the left
  // quarter of cell x. Line 2 is 中文ab中cd.
  const Case cases[] = {
      {"drag within a line", 1, 6.25, 1, 13.25, false, "C2H5NO2"},
      {"drag backwards", 1, 13.25, 1, 6.25, false, "C2H5NO2"},
      {"drag across a line end", 1, 17.25, 2, 4.25, false, "75.0666\r\n中文"},
      {"drag past the end of a line", 1, 17.25, 1, 60.0, false, "75.0666"},
      {"press in the right half of a double-byte character", 2, 1.25, 2, 5.25, false, "文a"},
      {"press in the left half of a double-byte character", 2, 0.75, 2, 5.25, false, "中文a"},
      {"release in the left half of a double-byte character", 2, 4.25, 2, 6.75, false, "ab"},
      {"release in the right half of a double-byte character", 2, 4.25, 2, 7.25, false, "ab中"},
      {"shift+click extends the selection", 1, 6.25, 3, 6.25, true, "C2H5NO2    75.0666\r\n中文ab中cd\r\n   2  "},
      {"shift+click before the anchor", 2, 4.25, 1, 17.25, true, "75.0666\r\n中文"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without extending, this sets anchor and caret together and drops the selection of the
    // previous row. The later call with true moves only the caret, so a drag and a shift+click
    // come down to the same two calls.
    text.SetCaret(text.OffsetOf(text.NearestBoundary(c.pressLine, c.pressColumn)), false);
    if (c.shiftClick) {
      EXPECT_FALSE(text.HasSelection());
    }
    text.SetCaret(text.OffsetOf(text.NearestBoundary(c.releaseLine, c.releaseColumn)), true);
    EXPECT_EQ(Selected(), c.expected);
  }
}

TEST_P(ReportTextTest, DoubleClickSelectsAWordOfOneClass) {
  struct Case {
    const char* name;
    std::size_t line;
    double column;
    std::string_view expected;
  };
  const Case cases[] = {
      {"a number with its decimal point", 1, 20.5, "75.0666"},
      {"a formula", 1, 8.5, "C2H5NO2"},
      {"double-byte characters", 2, 3.5, "中文"},
      {"blanks", 1, 4.5, "  "},
      {"the head's Chinese up to the blanks", 0, 0.5, "序号"},
      {"beside the text: nothing selected", 1, 40.0, ""},
      {"left of the text: nothing selected", 1, -1.0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    text.SelectWordAt(c.line, c.column);
    EXPECT_EQ(Selected(), c.expected);
  }
  text.SelectWordAt(1, 40.0);
  EXPECT_EQ(text.PosOf(text.Caret()), (ReportPos{1, 24}));
}

TEST_P(ReportTextTest, SelectedLinesAreThoseHoldingASelectedByte) {
  struct Case {
    const char* name;
    ReportPos from, to;
    std::size_t first, last;
  };
  const Case cases[] = {
      {"within a line", {1, 3}, {1, 5}, 1, 1},
      {"ending at a line start leaves that line out", {1, 3}, {3, 0}, 1, 2},
      {"only a line end", {1, 24}, {2, 0}, 1, 1},
      {"reversed, into the last line", {3, 2}, {0, 4}, 0, 3},
      {"to the report end", {2, 0}, {4, 0}, 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    text.Select(c.from, c.to);
    const auto lines = text.SelectedLines();
    ASSERT_TRUE(lines.has_value());
    EXPECT_EQ(lines->first, c.first);
    EXPECT_EQ(lines->second, c.last);
  }
  CaretAt({1, 3});
  EXPECT_FALSE(text.SelectedLines().has_value());
}

TEST_P(ReportTextTest, SelectLinesTakesWholeLinesWithTheCaretOnTheFirst) {
  struct Case {
    const char* name;
    std::size_t first, last;
    std::string_view expected;
    ReportPos caret;
  };
  const Case cases[] = {
      {"one line", 1, 1, "   1  C2H5NO2    75.0666\r\n", {1, 0}},
      {"two lines, given backwards", 3, 2, "中文ab中cd\r\n   2  CH4O       32.0419\r\n", {2, 0}},
      {"beyond the last line: clamped", 3, 99, "   2  CH4O       32.0419\r\n", {3, 0}},
      {"both beyond the last line: the last line", 7, 9, "   2  CH4O       32.0419\r\n", {3, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    text.SelectLines(c.first, c.last);
    EXPECT_EQ(Selected(), c.expected);
    EXPECT_EQ(text.PosOf(text.Caret()), c.caret);
  }
  CReportText noLineEnd;
  noLineEnd.SetReport("ab\r\ncd");
  noLineEnd.SelectLines(1, 1);
  EXPECT_EQ(noLineEnd.SelectedBytes(), "cd");
}

// Supplies the false and true that GetParam returns; without it the TEST_P bodies would not run.
INSTANTIATE_TEST_SUITE_P(KeptOrMade, ReportTextTest, ::testing::Bool());

// A long report made on demand: a line is made with the lines around it,
// never the whole report; pieces of the text cross the blocks the source is
// asked for and are the text's own bytes.
TEST(ReportTextLines, LinesMadeOnDemandAreMadeAsTheyAreAsked) {
  std::string report;
  // Every seventh line gets double-byte characters, so lines differ in length and an offset cannot
  // be worked out from the line number alone.
  for (int i = 0; i < 20000; ++i) report += std::to_string(i) + (i % 7 == 0 ? Gbk(" 中文") : "") + "\r\n";
  auto lines = std::make_shared<CStringLines>(report);
  CReportText text;
  text.SetLines(lines);
  CReportText kept;
  kept.SetReport(report);
  EXPECT_EQ(text.LineCount(), kept.LineCount());
  EXPECT_EQ(text.ColumnCount(), kept.ColumnCount());
  EXPECT_EQ(text.Size(), report.size());
  // Line count, width and size must be answered without having a single line made.
  EXPECT_EQ(lines->made, 0u);

  // 255 and 256 lie on either side of a multiple of the 256 lines allowed per request below; 19999
  // and 0 are the last and first lines.
  for (const size_t line : {size_t{5}, size_t{255}, size_t{256}, size_t{9999}, size_t{19999}, size_t{0}}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(text.Line(line), kept.Line(line));
    EXPECT_EQ(text.LineContentEnd(line), kept.LineContentEnd(line));
  }
  // Six lines asked for, each made with the block around it.
  EXPECT_LE(lines->made, 6u * 256u);
  // A line just made stays whole while the one before it is asked again.
  const std::string_view first = text.Line(300);
  // The earlier result is a view, not a copy, so this call must leave the bytes it points at in
  // place. That is why the view is compared only afterwards.
  EXPECT_EQ(text.Line(100), kept.Line(100));
  EXPECT_EQ(first, kept.Line(300));

  struct Range {
    size_t from, to;
  };
  // Covers the whole report, a long stretch starting inside a line, a single byte, an empty range
  // and an end past the report.
  for (const Range r : {Range{0, report.size()}, Range{3, 70000}, Range{70000, 70001}, Range{100, 100},
                        Range{report.size() - 9, report.size() + 5}}) {
    SCOPED_TRACE(std::to_string(r.from) + "-" + std::to_string(r.to));
    std::string joined;
    size_t pieces = 0;
    bool piecesEndLines = true;
    text.ForEachPiece(r.from, r.to, [&](std::string_view piece) {
      // Looks at what was joined before the new piece is added: from the second piece on it must
      // end in LF. Pieces may thus part only between lines, which keeps a double-byte character
      // from being split across two of them.
      if (pieces++ > 0) piecesEndLines = piecesEndLines && joined.ends_with('\n');
      joined.append(piece);
    });
    // Both ends are clamped to the report size, and the start also to the end, so the unsigned
    // length cannot wrap. In the last range the end, size + 5, becomes size and 9 bytes are
    // expected.
    EXPECT_EQ(joined, report.substr(std::min(r.from, report.size()),
                                    std::min(r.to, report.size()) - std::min(r.from, std::min(r.to, report.size()))));
    EXPECT_TRUE(piecesEndLines);
  }
  EXPECT_EQ(text.Bytes(), report);
  text.SelectAll();
  EXPECT_EQ(text.SelectedBytes(), report);
  EXPECT_EQ(text.SelectionEnd(), (ReportPos{20000, 0}));
}

}  // namespace
}  // namespace combicalc
