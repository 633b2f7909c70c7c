/*
 * Checks the reading of peaks from text, from the parser up to whole files, along with the helpers
 * around it. Most tests are tables of cases run through one loop, so a new form or fault is
 * usually one more row. Accepted input is compared peak by peak, with the line each peak came
 * from; refused input by problem, line and the full message, and the caller's output must stay as
 * it was. Further tests cover the merging of centroids, retention-time windows and the recognition
 * of spectrum formats. The last one writes files in several encodings to a temporary folder and
 * reads them back.
 */
#include "ms/peaks.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>

#include "ms/texts.h"

namespace combicalc {
namespace {

// A peak as read from text. A negative intensity stands for none, and lines count from 1.
struct Expected {
  double mz;
  double intensity;  // < 0: none
  size_t line;
};

// Takes minutes. Sources that give seconds are converted before the comparison: 300 s is 5 min and
// lies within 4-6, 450 s is 7.5 min and does not.
CPeakOptions Window(double from, double to) {
  CPeakOptions options;
  options.rt = CRtWindow{from, to};
  return options;
}

// Text has no scans, so this serves to provoke the refusal of a scan number for a list.
CPeakOptions Scan(int64_t scan) {
  CPeakOptions options;
  options.scans = {scan};
  return options;
}

// Covers plain lists, tables whose header picks the columns, and MGF blocks, each with its
// separators, comments and line ends. Every row must be accepted, and its format recognized from
// the content alone.
TEST(ReadPeakText, ReadsTheFormsSpectrumProgramsWrite) {
  CPeakOptions decimalComma;
  // Needed for text such as "160,10834 1200": without it the comma would separate m/z from
  // intensity.
  decimalComma.decimalComma = true;
  struct Case {
    std::string_view name;
    std::string text;
    // Peaks in the order of the text. An empty intensity cell gives a peak without intensity, not
    // one of zero, and rows outside a retention-time window are left out. For MGF the one peak of
    // a block is its PEPMASS; fragment lines such as "50.1 3" give none.
    std::vector<Expected> peaks;
    // The defaults here and for the format let rows of plain lists end after their peaks; a table
    // or MGF row has to write the options, if only as {}, to reach the format.
    CPeakOptions options = {};
    PeakFormat format = PeakFormat::List;
  } cases[] = {
      {"m/z only", "195.0877\n203.0526\n", {{195.0877, -1, 1}, {203.0526, -1, 2}}},
      {"blank", "195.0877 1200\n", {{195.0877, 1200, 1}}},
      {"tabs and CR LF", "195.0877\t1200\r\n203.0526\t\t35.5\r\n", {{195.0877, 1200, 1}, {203.0526, 35.5, 2}}},
      {"comma", "195.0877,1200\n203.0526 , 1e3\n", {{195.0877, 1200, 1}, {203.0526, 1000, 2}}},
      {"semicolon", "195.0877;1200", {{195.0877, 1200, 1}}},
      {"header", "m/z,intensity\n195.0877,1200\n", {{195.0877, 1200, 2}}},
      {"comments and blank lines",
       "# exported spectrum\n\n  195.0877  # the main peak\n   \n#203\n203.0526\n",
       {{195.0877, -1, 3}, {203.0526, -1, 6}}},
      {"lone CR", "195.0877\r203.0526", {{195.0877, -1, 1}, {203.0526, -1, 2}}},
      {"comment before header", "# run 12\nmz\tint\n100\t5\n", {{100, 5, 3}}},
      {"exponent, plus sign, zero intensity", "+1.5e2 0\n", {{150, 0, 1}}},
      {"a line of the longest length",
       "100" + std::string(kMaxPeakLineBytes - 3, ' ') + "\n200\n",
       {{100, -1, 1}, {200, -1, 2}}},
      // A comma after an m/z with decimals separates; whole m/z values around it do not make it a decimal comma.
      {"comma after decimals", "100.5,3\n200,4\n", {{100.5, 3, 1}, {200, 4, 2}}},
      {"whole m/z without commas", "100 3\n200\t4\n", {{100, 3, 1}, {200, 4, 2}}},
      {"decimal commas when asked",
       "160,10834 1200\n175,1;35,5\n203.05\t1,5e3\n",
       {{160.10834, 1200, 1}, {175.1, 35.5, 2}, {203.05, 1500, 3}},
       decimalComma},
      {"decimal commas and a header", "m/z;Intensity\n160,10834;1200\n", {{160.10834, 1200, 2}}, decimalComma},
      // Tables: the header picks the columns by name, in any case and with a unit.
      {"feature table",
       "row ID,row m/z,row retention time,sample.mzML Peak area\n1,195.0877,5.21,12000\n2,203.0526,6.02,\n",
       {{195.0877, -1, 2}, {203.0526, -1, 3}},
       {},
       PeakFormat::Table},
      {"area and its columns in another order",
       "id,rt,mz,area,height\n1,5.21,195.0877,12000,800\n",
       {{195.0877, 12000, 2}},
       {},
       PeakFormat::Table},
      {"intensity before area",
       "M/Z\tArea\tIntensity\tRT\n195.0877\t5\t7\t1\n",
       {{195.0877, 7, 2}},
       {},
       PeakFormat::Table},
      {"intensity first",
       "Intensity;m/z\n5;195.0877\n\n# removed\n7;203.0526\n",
       {{195.0877, 5, 2}, {203.0526, 7, 5}},
       {},
       PeakFormat::Table},
      {"empty intensity",
       "m/z\tintensity\trt\n195.0877\t\t1\n203.0526\t3\t2\n",
       {{195.0877, -1, 2}, {203.0526, 3, 3}},
       {},
       PeakFormat::Table},
      {"quoted fields",
       "\"m/z\",\"Intensity\",\"name\"\n\"195.0877\" , \"12\",\"Gly, \"\"Ala\"\"\"\n",
       {{195.0877, 12, 2}},
       {},
       PeakFormat::Table},
      {"blank-separated header", "mz intensity rt\n195.0877   12 5.5\n", {{195.0877, 12, 2}}, {}, PeakFormat::Table},
      {"decimal commas in a table",
       "RT (min);m/z;Intensity\n5,2;195,0877;1200,5\n",
       {{195.0877, 1200.5, 2}},
       decimalComma,
       PeakFormat::Table},
      {"retention times in minutes",
       "mz\tintensity\trt\n195.0877\t1\t5.0\n203.0526\t2\t7.5\n217.1\t3\t4\n",
       {{195.0877, 1, 2}, {217.1, 3, 4}},
       Window(4, 6),
       PeakFormat::Table},
      {"retention times in seconds",
       "mz,RT [s],intensity\n195.0877,300,1\n203.0526,450,2\n",
       {{195.0877, 1, 2}},
       Window(4, 6),
       PeakFormat::Table},
      // MGF: the precursor of each block; parameters before the first block hold for all.
      {"MGF",
       "COM=sample 4\nMASS=Monoisotopic\n\nBEGIN IONS\nTITLE=a\nPEPMASS=195.0877 12000\nCHARGE=1+\nRTINSECONDS=300\n"
       "50.1 3\n80.2 5\nEND IONS\n# next\nBEGIN IONS\npepmass=203.0526\nRTINSECONDS=450\nEND IONS\n",
       {{195.0877, 12000, 6}, {203.0526, -1, 14}},
       {},
       PeakFormat::Mgf},
      {"MGF within retention times",
       "BEGIN IONS\nPEPMASS=195.0877\nRTINSECONDS=300\nEND IONS\n"
       "BEGIN IONS\nRTINSECONDS=450\nPEPMASS=203.0526\nEND IONS\n",
       {{195.0877, -1, 2}},
       Window(4, 6),
       PeakFormat::Mgf},
      {"MGF of CR LF lines and comments",
       "BEGIN IONS\r\n; a\r\nPEPMASS=195.0877\t3\r\n! b\r\n/ c\r\nEND IONS\r\n",
       {{195.0877, 3, 3}},
       {},
       PeakFormat::Mgf},
      {"MGF opening with comments of each kind",
       "; exported\n! by the instrument\n/ software\n# run 4\nBEGIN IONS\nPEPMASS=195.0877\nEND IONS\n",
       {{195.0877, -1, 6}},
       {},
       PeakFormat::Mgf},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<CPeak> peaks;
    CPeakError error;
    // Starts as a format no row expects, so a parser that left it unset would fail the check
    // below.
    PeakFormat format = PeakFormat::MzXML;
    ASSERT_TRUE(ReadPeakText(c.text, peaks, error, c.options, &format)) << mstext::PeakErrorText("x", error);
    EXPECT_EQ(format, c.format);
    ASSERT_EQ(peaks.size(), c.peaks.size());
    for (size_t i = 0; i < peaks.size(); ++i) {
      // Exact comparison is meant: the parser must give the same double as the literal, also for
      // "160,10834" read with decimal commas or "1,5e3" as 1500.
      EXPECT_EQ(peaks[i].mz, c.peaks[i].mz);
      EXPECT_EQ(peaks[i].hasIntensity, c.peaks[i].intensity >= 0);
      if (c.peaks[i].intensity >= 0) {
        EXPECT_EQ(peaks[i].intensity, c.peaks[i].intensity);
      }
      EXPECT_EQ(peaks[i].line, c.peaks[i].line);
    }
  }
}

// One fault a row, with the wording the user gets. Where a text could be faulty in two ways the
// row also fixes which is reported: "100,5,2" is a decimal comma because its m/z is whole, while
// "100.5,5,2" has a third value.
TEST(ReadPeakText, RefusesFaultyListsNamingTheLine) {
  // 10 << 20 is 10485760 digits, all valid in a number. The line must be refused for its length
  // alone.
  const std::string longLine = "195." + std::string(10 << 20, '1');
  // With this option a comma belongs to the number: "160,1,5" is one value that is not a number,
  // and a comma standing between blanks is a faulty value itself, not a separator.
  CPeakOptions decimalComma;
  decimalComma.decimalComma = true;
  struct Case {
    std::string_view name;
    // A std::string, not a view, because some rows are put together at run time and one holds raw
    // bytes with an explicit length of 10.
    std::string text;
    PeakProblem problem;
    // 0 where the fault belongs to the whole text, as with no peaks or nothing within the window.
    // A block without END IONS, PEPMASS or RTINSECONDS is named by the line of its BEGIN IONS,
    // since the missing line has no number.
    size_t line;
    // Compared whole, so a change of wording in the texts has to be made here too. Quoted input is
    // shortened when long, and bytes that do not print appear as escapes: a tab as \x09.
    std::string_view message;  // as the command-line tool writes it for file f.txt
    // Some faults exist only under an option. An empty retention time is no error until a window
    // is asked for, as the rows "mz,rt,area" with and without one show.
    CPeakOptions options = {};
  } cases[] = {
      {"prose", "Peak list of sample 4\nthe second line is text\n", PeakProblem::NotNumber, 2,
       "f.txt, line 2: \"the\" is not a number"},
      {"second header", "mz\n100\nmz\n", PeakProblem::NotNumber, 3, "f.txt, line 3: \"mz\" is not a number"},
      {"negative", "100\n-195.1\n", PeakProblem::NotPositive, 2, "f.txt, line 2: m/z \"-195.1\" is not above zero"},
      {"zero", "0\n", PeakProblem::NotPositive, 1, "f.txt, line 1: m/z \"0\" is not above zero"},
      {"zero written long", "0.000e0 5\n", PeakProblem::NotPositive, 1,
       "f.txt, line 1: m/z \"0.000e0\" is not above zero"},
      {"nan", "100\nnan\n", PeakProblem::NotFinite, 2, "f.txt, line 2: \"nan\" is not a finite number"},
      {"nan intensity", "100 NaN\n", PeakProblem::NotFinite, 1, "f.txt, line 1: \"NaN\" is not a finite number"},
      {"infinity", "inf\n", PeakProblem::NotFinite, 1, "f.txt, line 1: \"inf\" is not a finite number"},
      {"overflow", "1e999\n", PeakProblem::NotFinite, 1, "f.txt, line 1: \"1e999\" is not a finite number"},
      {"10 MB line", "100\n" + longLine + "\n", PeakProblem::LineTooLong, 2,
       "f.txt, line 2: line longer than 4096 bytes"},
      {"empty", "", PeakProblem::NoPeaks, 0, "f.txt: no peaks (one m/z per line)"},
      {"only a header and comments", "# nothing\nmz intensity\n", PeakProblem::NoPeaks, 0,
       "f.txt: no peaks (one m/z per line)"},
      {"three values", "100 5 2\n", PeakProblem::TooManyValues, 1,
       "f.txt, line 1: a third value \"2\" (one m/z and one intensity per line)"},
      {"decimal comma", "100,5,2\n", PeakProblem::DecimalComma, 1,
       "f.txt, line 1: \"100,5\" looks like a decimal comma (every m/z is a whole number): read commas as decimal "
       "marks with --decimal-comma, or separate m/z and intensity by a blank or a tab"},
      {"decimal commas on every line", "# exported\n160,10834\n175,11899  # base peak\n", PeakProblem::DecimalComma, 2,
       "f.txt, line 2: \"160,10834\" looks like a decimal comma (every m/z is a whole number): read commas as decimal "
       "marks with --decimal-comma, or separate m/z and intensity by a blank or a tab"},
      {"decimal commas after a header and a whole m/z", "m/z,intensity\n100\n160,10834 1200,5\n",
       PeakProblem::DecimalComma, 3,
       "f.txt, line 3: \"160,10834\" looks like a decimal comma (every m/z is a whole number): read commas as "
       "decimal marks with --decimal-comma, or separate m/z and intensity by a blank or a tab"},
      {"three values without a comma", "100 5 2,5\n", PeakProblem::TooManyValues, 1,
       "f.txt, line 1: a third value \"2\" (one m/z and one intensity per line)"},
      {"three values with decimals", "100.5,5,2\n", PeakProblem::TooManyValues, 1,
       "f.txt, line 1: a third value \"2\" (one m/z and one intensity per line)"},
      {"two decimal commas in a value", "160,1,5\n", PeakProblem::NotNumber, 1,
       "f.txt, line 1: \"160,1,5\" is not a number", decimalComma},
      {"comma as a separator when decimal", "160,1 , 5\n", PeakProblem::NotNumber, 1,
       "f.txt, line 1: \",\" is not a number", decimalComma},
      {"trailing comma", "195.0877,\n", PeakProblem::NotNumber, 1, "f.txt, line 1: \"195.0877,\" is not a number"},
      {"trailing semicolon", "195.0877 ; \n", PeakProblem::NotNumber, 1,
       "f.txt, line 1: \"195.0877 ; \" is not a number"},
      {"leading comma", ",195.0877\n", PeakProblem::NotNumber, 1, "f.txt, line 1: \",195.0877\" is not a number"},
      {"negative on the first line", "-5\n100\n", PeakProblem::NotPositive, 1,
       "f.txt, line 1: m/z \"-5\" is not above zero"},
      {"long value quoted in part", "100\n1" + std::string(49, 'x') + "\n", PeakProblem::NotNumber, 2,
       "f.txt, line 2: \"1xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\" is not a number"},
      // Tables.
      {"a CSV without an m/z column", "rt,area\n5.2,1000\n", PeakProblem::NoMzColumn, 1,
       "f.txt, line 1: the header \"rt,area\" names no m/z column (m/z, mz or row m/z)"},
      {"a table naming nothing", "# export\nname\tmass\theight\nGly\t75\t3\n", PeakProblem::NoMzColumn, 2,
       "f.txt, line 2: the header \"name\\x09mass\\x09height\" names no m/z column (m/z, mz or row m/z)"},
      {"an empty m/z", "mz,rt,area\n195.1,,5\n,5.2,1\n", PeakProblem::MissingValue, 3,
       "f.txt, line 3: no value in the column \"mz\""},
      {"a short row", "rt;Row m/z;area\n5.2\n", PeakProblem::MissingValue, 2,
       "f.txt, line 2: no value in the column \"Row m/z\""},
      {"an empty retention time", "mz,rt,area\n195.1,,5\n", PeakProblem::MissingValue, 2,
       "f.txt, line 2: no value in the column \"rt\"", Window(1, 2)},
      {"more values than columns", "m/z\tintensity\trt\n195.1\t5\t3\t9\n", PeakProblem::ExtraValue, 2,
       "f.txt, line 2: \"9\" is beyond the columns of the header"},
      {"text after a quote", "m/z,intensity,rt\n\"195.1\"x,5,3\n", PeakProblem::NotNumber, 2,
       "f.txt, line 2: \"\"195.1\"x,5,3\" is not a number"},
      {"an unclosed quote", "m/z,intensity,rt\n\"195.1,5,3\n", PeakProblem::NotNumber, 2,
       "f.txt, line 2: \"\"195.1,5,3\" is not a number"},
      {"a decimal comma in a table", "m/z;intensity;rt\n195,0877;5;3\n", PeakProblem::DecimalComma, 2,
       "f.txt, line 2: \"195,0877\" looks like a decimal comma (every m/z is a whole number): read commas as decimal "
       "marks with --decimal-comma, or separate m/z and intensity by a blank or a tab"},
      {"decimal commas in a comma table", "m/z,intensity,rt\n160,10834,5,3\n", PeakProblem::DecimalComma, 2,
       "f.txt, line 2: \"160,10834\" looks like a decimal comma (every m/z is a whole number): read commas as decimal "
       "marks with --decimal-comma, or separate m/z and intensity by a blank or a tab"},
      {"whole m/z values in a comma table", "m/z,intensity,rt\n160,10834,5\n175,2,6\n", PeakProblem::DecimalComma, 2,
       "f.txt, line 2: \"160,10834\" looks like a decimal comma (every m/z is a whole number): read commas as decimal "
       "marks with --decimal-comma, or separate m/z and intensity by a blank or a tab"},
      {"a table below zero", "rt\tmz\n1\t-5\n", PeakProblem::NotPositive, 2,
       "f.txt, line 2: m/z \"-5\" is not above zero"},
      {"a table's intensity", "rt\tmz\tarea\n1\t5\tmuch\n", PeakProblem::NotNumber, 2,
       "f.txt, line 2: \"much\" is not a number"},
      {"a table's retention time", "rt\tmz\n1e999\t5\n", PeakProblem::NotFinite, 2,
       "f.txt, line 2: \"1e999\" is not a finite number", Window(1, 2)},
      {"a table without rows", "rt\tmz\n# none\n", PeakProblem::NoPeaks, 0, "f.txt: no rows under the header"},
      {"no retention-time column", "mz,area,name\n195.1,3,x\n", PeakProblem::NoRetentionTime, 1,
       "f.txt, line 1: no retention times for --rt (a table with an rt column, MGF with RTINSECONDS, mzML or mzXML)",
       Window(1, 2)},
      {"a list has no retention times", "195.1\n", PeakProblem::NoRetentionTime, 0,
       "f.txt: no retention times for --rt (a table with an rt column, MGF with RTINSECONDS, mzML or mzXML)",
       Window(1, 2)},
      {"nothing within the window", "mz\trt\n195.1\t3\n203.1\t6.5\n", PeakProblem::NothingInWindow, 0,
       "f.txt: nothing with a retention time within 4-6 min", Window(4, 6)},
      {"a scan of a list", "195.1\n", PeakProblem::NotForFormat, 0, "f.txt: --scan is for mzML and mzXML files",
       Scan(3)},
      // MGF.
      {"a block without PEPMASS", "BEGIN IONS\nPEPMASS=195.1\nEND IONS\nBEGIN IONS\nTITLE=x\n100 5\nEND IONS\n",
       PeakProblem::NoPrecursor, 4, "f.txt, line 4: the block has no PEPMASS (the precursor's m/z)"},
      {"a file cut short", "BEGIN IONS\nPEPMASS=195.1\nEND IONS\nBEGIN IONS\nPEPMASS=203.1\n100 5\n10",
       PeakProblem::Unclosed, 4, "f.txt, line 4: BEGIN IONS without END IONS (is the file cut short?)"},
      {"a block in a block", "BEGIN IONS\nPEPMASS=195.1\nBEGIN IONS\nPEPMASS=203.1\nEND IONS\n", PeakProblem::Unclosed,
       1, "f.txt, line 1: BEGIN IONS without END IONS (is the file cut short?)"},
      {"text outside a block", "COM=x\nhello\nBEGIN IONS\nPEPMASS=195.1\nEND IONS\n", PeakProblem::OutsideBlock, 2,
       "f.txt, line 2: \"hello\" is outside a BEGIN IONS ... END IONS block"},
      {"END IONS alone", "COM=x\n END IONS\n", PeakProblem::OutsideBlock, 2,
       "f.txt, line 2: \"END IONS\" is outside a BEGIN IONS ... END IONS block"},
      {"PEPMASS of text", "BEGIN IONS\nPEPMASS=abc\nEND IONS\n", PeakProblem::NotNumber, 2,
       "f.txt, line 2: \"abc\" is not a number"},
      {"PEPMASS empty", "BEGIN IONS\nPEPMASS=\nEND IONS\n", PeakProblem::NotNumber, 2,
       "f.txt, line 2: \"\" is not a number"},
      {"PEPMASS of zero", "BEGIN IONS\nPEPMASS=0 5\nEND IONS\n", PeakProblem::NotPositive, 2,
       "f.txt, line 2: m/z \"0\" is not above zero"},
      {"PEPMASS intensity", "BEGIN IONS\nPEPMASS=195.1 inf\nEND IONS\n", PeakProblem::NotFinite, 2,
       "f.txt, line 2: \"inf\" is not a finite number"},
      {"PEPMASS of three values", "BEGIN IONS\nPEPMASS=195.1 5 2+\nEND IONS\n", PeakProblem::TooManyValues, 2,
       "f.txt, line 2: a third value \"2+\" (one m/z and one intensity per line)"},
      {"RTINSECONDS of text", "BEGIN IONS\nPEPMASS=195.1\nRTINSECONDS=late\nEND IONS\n", PeakProblem::NotNumber, 3,
       "f.txt, line 3: \"late\" is not a number", Window(1, 2)},
      {"a block without RTINSECONDS",
       "BEGIN IONS\nPEPMASS=195.1\nRTINSECONDS=90\nEND IONS\nBEGIN IONS\nPEPMASS=2\nEND IONS\n",
       PeakProblem::NoRetentionTime, 5, "f.txt, line 5: the block has no RTINSECONDS for --rt", Window(1, 2)},
      {"no block", "COM=only parameters\n", PeakProblem::NoPeaks, 0, "f.txt: no BEGIN IONS ... END IONS block"},
      {"a long line in a block", "BEGIN IONS\n" + std::string(5000, '1') + "\nEND IONS\n", PeakProblem::LineTooLong, 2,
       "f.txt, line 2: line longer than 4096 bytes"},
      {"a block of the wrong window", "BEGIN IONS\nPEPMASS=195.1\nRTINSECONDS=30\nEND IONS\n",
       PeakProblem::NothingInWindow, 0, "f.txt: nothing with a retention time within 1-2 min", Window(1, 2)},
      {"a line one byte too long", "100\n200" + std::string(kMaxPeakLineBytes - 2, ' ') + "\n",
       PeakProblem::LineTooLong, 2, "f.txt, line 2: line longer than 4096 bytes"},
      {"missing value", "100,,5\n", PeakProblem::NotNumber, 1, "f.txt, line 1: \"100,,5\" is not a number"},
      {"trailing unit", "195.0877Da\n", PeakProblem::NotNumber, 1, "f.txt, line 1: \"195.0877Da\" is not a number"},
      {"binary bytes", std::string("100\n1\x01\x7f~\xff\n", 10), PeakProblem::NotNumber, 2,
       "f.txt, line 2: \"1\\x01\\x7f~\\xff\" is not a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A peak from before the call. Finding it unchanged shows that a refused text neither clears
    // the list nor adds the peaks read before the faulty line.
    std::vector<CPeak> peaks = {CPeak{1.0, 0, false, 9}};
    CPeakError error;
    EXPECT_FALSE(ReadPeakText(c.text, peaks, error, c.options));
    // The problem is checked apart from the message, because several problems share similar
    // wording and callers can tell them apart only by this value.
    EXPECT_EQ(error.problem, c.problem);
    EXPECT_EQ(error.line, c.line);
    EXPECT_EQ(mstext::PeakErrorText("f.txt", error), c.message);
    ASSERT_EQ(peaks.size(), 1u);  // untouched
    EXPECT_EQ(peaks[0].line, 9u);
  }
}

// A centroid joins the peak being formed if it lies within the tolerance of that peak's mean so
// far, not of its last member. This keeps a chain of close centroids from growing into one wide
// peak.
TEST(MergeCentroids, JoinsCentroidsWithinTheToleranceOfThePeakBeingFormed) {
  struct Case {
    std::string_view name;
    // Several rows list them out of order: the function has to sort by m/z itself, and the
    // expected peaks ascend.
    std::vector<CCentroid> centroids;
    // When false, every centroid weighs the same and the peak's intensity stays 0: 300 and 300.001
    // give 300.0005.
    bool hasIntensity;
    // In ppm or in u, as the next field says. From 100 to 100.0004 is 4 ppm, within 5, and weights
    // 1 and 3 give 100.0003. In u, 200 and 200.005 form 200.0025, and 200.02 is then 0.0175 away,
    // beyond 0.01.
    double tolerance;
    bool ppm;
    // For the chain 100, 100.0004, 100.0008 the first two average to 100.0002. The third is 6 ppm
    // from that mean, though only 4 ppm from its neighbour, and starts a new peak.
    std::vector<CPeak> peaks;  // line 0 throughout
  } cases[] = {
      {"nothing", {}, true, 5, true, {}},
      {"4 ppm apart: one peak at the weighted mean",
       {{100.0004, 3}, {100, 1}},
       true,
       5,
       true,
       {{100.0003, 4, true, 0}}},
      {"6 ppm apart: two peaks", {{100.0006, 3}, {100, 1}}, true, 5, true, {{100, 1, true, 0}, {100.0006, 3, true, 0}}},
      // The third lies within 5 ppm of the second but not of the peak's mean.
      {"measured from the mean",
       {{100, 1}, {100.0004, 1}, {100.0008, 1}},
       true,
       5,
       true,
       {{100.0002, 2, true, 0}, {100.0008, 1, true, 0}}},
      {"in u",
       {{200.02, 1}, {200, 1}, {200.005, 1}},
       true,
       0.01,
       false,
       {{200.0025, 2, true, 0}, {200.02, 1, true, 0}}},
      {"no intensities: the plain mean", {{300, 0}, {300.001, 0}}, false, 5, true, {{300.0005, 0, false, 0}}},
      {"a zero intensity weighs nothing", {{300, 0}, {300.001, 2}}, true, 5, true, {{300.001, 2, true, 0}}},
      // Intensities near the largest double: the sum overflows, the m/z stays a number.
      {"huge intensities",
       {{100, 1e308}, {100.0001, 1e308}},
       true,
       5,
       true,
       {{100, std::numeric_limits<double>::infinity(), true, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<CPeak> peaks = MergeCentroids(c.centroids, c.hasIntensity, c.tolerance, c.ppm);
    ASSERT_EQ(peaks.size(), c.peaks.size());
    for (size_t i = 0; i < peaks.size(); ++i) {
      EXPECT_NEAR(peaks[i].mz, c.peaks[i].mz, 1e-9);
      // The row of huge intensities expects infinity, since 1e308 + 1e308 exceeds the largest
      // double; EXPECT_DOUBLE_EQ takes two equal infinities as equal.
      EXPECT_DOUBLE_EQ(peaks[i].intensity, c.peaks[i].intensity);
      EXPECT_EQ(peaks[i].hasIntensity, c.peaks[i].hasIntensity);
      // A merged peak comes from no single line of text, so it carries 0.
      EXPECT_EQ(peaks[i].line, 0u);
    }
  }
}

// The hyphen both separates the two numbers and may belong to an exponent: "1e-1-2" means 0.1 to
// 2. Negative, reversed, blank-padded and non-finite ends are refused, while a window of zero
// width such as "0-0" is allowed.
TEST(ReadRtWindow, ReadsFromToInMinutes) {
  struct Case {
    std::string_view text;
    // For refused text the two numbers after this are not looked at.
    bool ok;
    double from;
    double to;
  } cases[] = {
      {"5-6.5", true, 5, 6.5}, {"0-0", true, 0, 0},    {"1e-1-2", true, 0.1, 2}, {"+1-2e1", true, 1, 20},
      {"6-5", false, 0, 0},    {"-1-5", false, 0, 0},  {"5", false, 0, 0},       {"5-", false, 0, 0},
      {"-5", false, 0, 0},     {"a-b", false, 0, 0},   {"5-6-7", false, 0, 0},   {"5 - 6", false, 0, 0},
      {"nan-5", false, 0, 0},  {"1-inf", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // No accepted window can hold -1, as negative ends are refused, so these values show whether a
    // failed read wrote anything.
    CRtWindow window{-1, -1};
    EXPECT_EQ(ReadRtWindow(c.text, window), c.ok);
    if (c.ok) {
      EXPECT_EQ(window.from, c.from);
      EXPECT_EQ(window.to, c.to);
      CRtWindow again;
      // Text written for a window must read back to exactly the same doubles, so writing may not
      // round the ends.
      ASSERT_TRUE(ReadRtWindow(RtWindowText(window), again));
      EXPECT_EQ(again.from, window.from);
      EXPECT_EQ(again.to, window.to);
    } else {
      EXPECT_EQ(window.from, -1);  // untouched
    }
  }
  EXPECT_EQ(RtWindowText(CRtWindow{5, 6.5}), "5-6.5");
  // Both ends belong to the window. The extra brackets are needed because the macro would
  // otherwise split its argument at the comma inside the braces.
  EXPECT_TRUE((CRtWindow{5, 6}).Holds(5));
  EXPECT_TRUE((CRtWindow{5, 6}).Holds(6));
  EXPECT_FALSE((CRtWindow{5, 6}).Holds(6.000001));
}

// Only the start of a file is looked at. A byte-order mark, the XML declaration, comments and a
// DOCTYPE may come before the first element, and its name must match in full: "<mzMLx>" is neither
// format.
TEST(SpectrumFormatOf, TellsMzMLAndMzXMLByTheirFirstElement) {
  struct Case {
    // May be cut off anywhere. "<mzXML" without its closing bracket is enough to decide, but an
    // XML declaration that never closes is not, since the element's name was not reached.
    std::string_view head;
    // Empty when the text is no spectrum file, even if an mzML element follows other text, as
    // after "195.0877".
    std::optional<SpectrumFormat> format;
  } cases[] = {
      {"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<indexedmzML xmlns=\"http://psi.hupo.org/ms/mzml\">",
       SpectrumFormat::MzML},
      {"\xEF\xBB\xBF<mzML>", SpectrumFormat::MzML},
      {"<!-- exported -->\r\n<!DOCTYPE x>\n<mzML/>", SpectrumFormat::MzML},
      {"<?xml version=\"1.0\"?>\n<mzXML\n xmlns=\"http://sashimi.sourceforge.net/schema_revision/mzXML_3.2\">",
       SpectrumFormat::MzXML},
      {"<mzXML", SpectrumFormat::MzXML},
      {"<mzMLx>", std::nullopt},
      {"<?xml version=\"1.0\"?><html>", std::nullopt},
      {"<?xml version=\"1.0\"", std::nullopt},
      {"195.0877\n<mzML>", std::nullopt},
      {"m/z,intensity\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.head);
    EXPECT_EQ(SpectrumFormatOf(c.head), c.format);
  }
}

// The bytes of an ASCII text in UTF-16 with its byte-order mark.
std::string Utf16(std::string_view ascii, bool bigEndian) {
  // The mark alone tells the reader the byte order: FE FF for big-endian, FF FE for little-endian.
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char c : ascii) {
    // Each ASCII character becomes two bytes, one of them zero: "m" is 00 6D in big-endian order
    // and 6D 00 in little-endian. Building a std::string from a list of characters keeps the zero,
    // where a string literal would end at it.
    out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
  }
  return out;
}

// Peak files are decoded as the list files are; a file that cannot be read
// or decoded is named with the reason.
TEST(ReadPeakFile, ReadsTheEncodingsOfListFilesAndNamesAFileThatCannotBeRead) {
  // The process id keeps two runs at the same time from writing into one folder.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("combicalc-peaks-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The comment line holds characters beyond ASCII, so the text must really be decoded as UTF-8.
  // The same two peaks are in every file that should be read.
  const std::string list = "m/z\tintensity\r\n195.0877\t100\r\n# \xE6\xA0\xB7\xE5\x93\x81 4\r\n203.0526\t7\r\n";
  struct Case {
    std::string name;
    std::string bytes;    // not written when empty
    // What follows the path in the error text. Decoding errors name the line within the reason,
    // and the system's own words are used where the file cannot be opened or read.
    std::string message;  // empty: read as list
  } cases[] = {
      {"ascii.txt", "m/z\tintensity\n195.0877\t100\n203.0526\t7\n", ""},
      {"utf8.txt", list, ""},
      {"utf8-mark.txt", "\xEF\xBB\xBF" + list, ""},
      {"utf16le.txt", Utf16("m/z\tintensity\r\n195.0877\t100\r\n203.0526\t7\r\n", false), ""},
      {"utf16be.txt", Utf16("m/z,intensity\n195.0877,100\n203.0526,7\n", true), ""},
      {"gbk.txt", "# \xD1\xF9\xC6\xB7\n195.0877 100\n203.0526 7\n", ""},
      {"utf16-odd.txt", Utf16("195.0877\t100\n203.0526\t7\n", false) + "\n",
       ": cannot read: line 3: not valid UTF-16 text"},
      {"utf8-mark-bad.txt",
       "\xEF\xBB\xBF"
       "195.0877\n\xFF\n",
       ": cannot read: line 2: not valid UTF-8 text"},
      {"missing.txt", "", ": cannot read: No such file or directory"},
      {"", "", ": cannot read: Is a directory"},  // the folder itself
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty name leaves the path of the folder itself, which opens as a directory and cannot be
    // read as a file.
    const std::string path = (dir / c.name).string();
    // Skipped for the missing file and for the folder, which have no bytes. The temporary stream
    // closes here, before the read.
    if (!c.bytes.empty()) std::ofstream(path, std::ios::binary) << c.bytes;
    std::vector<CPeak> peaks;
    CPeakError error;
    EXPECT_EQ(ReadPeakFile(path, peaks, error), c.message.empty());
    if (c.message.empty()) {
      // Stops before the peaks are indexed, and prints the reason if the read failed.
      ASSERT_EQ(peaks.size(), 2u) << mstext::PeakErrorText(path, error);
      EXPECT_EQ(peaks[0].mz, 195.0877);
      EXPECT_EQ(peaks[0].intensity, 100);
      EXPECT_EQ(peaks[1].mz, 203.0526);
      EXPECT_EQ(peaks[1].intensity, 7);
    } else {
      EXPECT_EQ(error.problem, PeakProblem::CannotRead);
      EXPECT_EQ(mstext::PeakErrorText(path, error), path + c.message);
      // The vector started empty, and a file that cannot be decoded must add nothing, not even the
      // valid peak before the bad byte.
      EXPECT_TRUE(peaks.empty());
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace combicalc
