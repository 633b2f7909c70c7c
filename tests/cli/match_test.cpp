/*
 * Drives the match, isobars, run, weigh and pattern commands through RunCli inside the test
 * process and checks exit status, both output streams and written files. The fixture lays down a
 * twelve-product library in a folder of its own; a test then adds a peak list, runs a command and
 * cuts the table it gives into cells. Peaks are computed with the library's own weighing and ion
 * functions and shifted by known errors, so the expected rows follow from the chosen products.
 * Cells are addressed by column number, so a new or moved column shifts the indices used here. The
 * pattern command needs no files and runs without the fixture.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "cli/cli.h"
#include "io/delimited.h"
#include "ms/exactmass.h"
#include "ms/ions.h"
#include "ms/matchtable.h"

namespace combicalc {
namespace {

namespace fs = std::filesystem;

// Invoke and InvokePattern fill this by position, so the order of the fields must stay status,
// standard output, standard error.
struct Result {
  int status;
  std::string out;
  std::string err;
};

using Table = std::vector<std::vector<std::string>>;

// Cuts at every separator and knows nothing of quoting, so a CSV cell keeps its quotes and must
// not hold a comma. An empty line gives a row without cells.
Table SplitTable(const std::string& text, char separator) {
  Table rows;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    rows.emplace_back();
    std::string field;
    std::istringstream fields(line);
    while (std::getline(fields, field, separator)) rows.back().push_back(field);
    // std::getline reports no field after a trailing separator, so the last empty cell has to be
    // added by hand: "unmatched\t150.5\t" would otherwise give two cells instead of three.
    if (line.ends_with(separator)) rows.back().emplace_back();
  }
  return rows;
}

// Two templates, three amino acids, two amines: twelve products, of which rows
// 2 and 3 (and 5 and 10, 8 and 9) share a formula.
class MatchCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number and the test's name keep tests that run at the same time, in one or
    // several processes, out of each other's files.
    dir = fs::temp_directory_path() / ("combicalc-match-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process numbers come round again, so a folder left by a run that was cut short could still
    // be there with old files in it.
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The last list varies fastest: rows 1 to 6 hold the first template, rows 7 to 12 the second,
    // and within each the two amines alternate. Row 4 is therefore T12b: template 1, amino acid 2
    // (Ala), amine b (CH5N).
    Put("t.txt", "C2H4O2\r\nC7H6O2\r\n");
    Put("b1.txt", "Gly\r\nAla\r\nPhe\r\n");
    Put("b2.txt", "NH3\r\nCH5N\r\n");
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string Path(const std::string& name) const { return (dir / name).string(); }
  // Binary mode writes the bytes as given, so the line endings and odd bytes a test chooses reach
  // the command unchanged. The stream is a temporary and closes at the end of the statement,
  // before a command reads the file.
  void Put(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  // A file that cannot be opened reads as an empty string, so a missing output shows up as a
  // failed comparison of contents.
  std::string Contents(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The options that name the three lists and fix the numbering, so that product names such as
  // T11a do not rest on the command's defaults.
  std::vector<std::string> Lists() const {
    return {"--template",
            Path("t.txt"),
            "--block1",
            Path("b1.txt"),
            "--block2",
            Path("b2.txt"),
            "--start-template",
            "T1",
            "--start-block1",
            "1",
            "--direction-block1",
            "increase",
            "--start-block2",
            "a",
            "--direction-block2",
            "increase",
            "--direction-template",
            "increase"};
  }
  // The views point into verb and args. Both are taken by value and live until the return, which
  // covers the whole of RunCli.
  Result Invoke(std::string verb, std::vector<std::string> args) const {
    std::vector<std::string_view> views = {verb};
    for (const std::string& a : args) views.push_back(a);
    std::ostringstream out, err;
    const int status = RunCli(views, out, err);
    return {status, out.str(), err.str()};
  }
  // Puts the lists behind the given arguments. An option left without its value at the end of args
  // is therefore followed by --template, not by the end of the line.
  std::vector<std::string> With(std::vector<std::string> args) const {
    for (const std::string& a : Lists()) args.push_back(a);
    return args;
  }

  // A spectrum of rows 1, 6 and 7 with a few ppm of error and two peaks of
  // nothing in the library.
  struct Chosen {
    // Counted from 1 as in the report. Spectrum also derives the intensity from it, row 6 giving
    // 600, so a matched peak can be traced back to its product.
    int row;
    std::string product;
    // Written with O before N, while hill has the order the tables print: carbon, hydrogen, then
    // the rest by alphabet.
    std::string formula;
    std::string hill;
    std::string_view ion;
    // Signed error put on the peak. Its size must stay below the default tolerance of 5 ppm for
    // the peak to match without further options.
    double ppm;
  };
  const std::vector<Chosen> chosen = {{1, "T11a", "C4H8O2N2", "C4H8N2O2", "[M+H]+", 2.5},
                                      {6, "T13b", "C12H16O2N2", "C12H16N2O2", "[M+Na]+", -3.5},
                                      {7, "T21a", "C9H10O2N2", "C9H10N2O2", "[M+H]+", 1.0}};
  // The peaks come in the order of chosen, not by m/z: about 117.07, 243.11 and 179.08, then the
  // two strays. The tables keep this order, which is why chosen[i] can be compared with table row
  // i + 1. The comment line, the heading and the peak without an intensity also make the reader
  // cope with each of these.
  std::string Spectrum() const {
    std::string text = "# synthesised\nm/z;intensity\n";
    for (const Chosen& c : chosen) {
      // For row 1 the ion lies at 116.058577 + 1.007276 = 117.065853, and 2.5 ppm moves the peak
      // up by 0.000293. Both results are dereferenced directly, so a new entry in chosen needs a
      // formula and an ion that these functions accept.
      const double mz = FindIon(c.ion)->Mz(*WeighFormulaExact(c.formula, ResultQuantity::Mass)) * (1 + c.ppm * 1e-6);
      text += FormatShortest(mz) + ";" + std::to_string(c.row * 100) + "\n";
    }
    return text + "150.5\n777.777;3\n";
  }
  // Acetamide, row 1 without its amino acid, and row 7 (benzoyl-Gly-NH2)
  // with a Boc group left on.
  std::string SideSpectrum() const {
    // Blanks separate the intensity here, where Spectrum uses semicolons, so both forms of list
    // are read. The errors of +1.5 and -2 ppm differ in sign and size, which lets the test tell
    // the two peaks apart by error_ppm.
    const CIon& ion = *FindIon("[M+H]+");
    return FormatShortest(ion.Mz(*WeighFormulaExact("C2H5NO", ResultQuantity::Mass)) * (1 + 1.5e-6)) + " 800\n" +
           FormatShortest(ion.Mz(*WeighFormulaExact("C14H18N2O4", ResultQuantity::Mass)) * (1 - 2e-6)) + " 500\n";
  }

  fs::path dir;
};

TEST_F(MatchCommand, FindsExactlyTheProductsOfASynthesisedSpectrum) {
  Put("peaks.txt", Spectrum());
  const Result r = Invoke("match", With({"--peaks", Path("peaks.txt")}));
  ASSERT_EQ(r.status, kExitOk) << r.err;
  const Table table = SplitTable(r.out, '\t');
  // The heading, three matches and two unmatched peaks. More rows would mean that a peak had found
  // a product it was not made from.
  ASSERT_EQ(table.size(), 6u) << r.out;
  EXPECT_EQ(table[0],
            (std::vector<std::string>{"status", "peak_mz", "intensity", "ion", "ion_mz", "error_ppm", "error_mda",
                                      "candidates", "rank", "isotope", "isotope_score", "charge", "row", "product",
                                      "formula", "monoisotopic_mass", "part1", "part2", "part3"}));
  for (size_t i = 0; i < chosen.size(); ++i) {
    const Chosen& c = chosen[i];
    SCOPED_TRACE(c.product);
    const std::vector<std::string>& row = table[i + 1];
    ASSERT_EQ(row.size(), 19u);
    EXPECT_EQ(row[0], "match");
    EXPECT_EQ(row[2], std::to_string(c.row * 100));
    EXPECT_EQ(row[3], c.ion);
    // The peak was written as text and the error is printed to two decimals, so the value comes
    // back to within 0.01 and not exactly.
    EXPECT_NEAR(std::stod(row[5]), c.ppm, 0.01);
    const double mz = std::stod(row[4]);
    EXPECT_NEAR(std::stod(row[6]), c.ppm * 1e-6 * mz * 1e3, 0.001);  // mDa
    EXPECT_EQ(row[7], "1");                                          // one candidate, first
    EXPECT_EQ(row[8], "1");
    EXPECT_EQ(row[9], "M");
    // No isotope peaks in the list: the pattern's M+1 and M+2 are not seen.
    EXPECT_EQ(row[10], "0.00");
    // The list gives no charge for its peaks, so the cell stays empty.
    EXPECT_EQ(row[11], "");
    EXPECT_EQ(row[12], std::to_string(c.row));
    EXPECT_EQ(row[13], c.product);
    EXPECT_EQ(row[14], c.hill);
    EXPECT_EQ(row[15], FormatFixed(*WeighFormulaExact(c.formula, ResultQuantity::Mass), 6));
  }
  // Shows that the parts stand in the order template, amino acid, amine. Without --symbols Gly
  // appears as its formula C2H5O2N.
  EXPECT_EQ(table[1][16] + table[1][17] + table[1][18], "C2H4O2C2H5O2NNH3");
  // With --symbols the parts read as the report shows them.
  const Table symbols = SplitTable(Invoke("match", With({"--peaks", Path("peaks.txt"), "--symbols"})).out, '\t');
  ASSERT_EQ(symbols.size(), 6u);
  EXPECT_EQ(symbols[2][16] + "+" + symbols[2][17] + "+" + symbols[2][18], "C2H4O2+Phe+CH5N");
  EXPECT_EQ(symbols[2][14], "C12H16N2O2");
  // An unmatched peak's row ends after its intensity and is not padded to 19 cells. The empty
  // third cell is the intensity that 150.5 lacks.
  EXPECT_EQ(table[4], (std::vector<std::string>{"unmatched", "150.5", ""}));
  EXPECT_EQ(table[5], (std::vector<std::string>{"unmatched", "777.777", "3"}));
}

// Side products: each row with what was changed and its parent's row, a
// partial combination once per product that holds its parts.
TEST_F(MatchCommand, SideProductsWithTheirParents) {
  Put("peaks.txt", SideSpectrum());
  const Result r = Invoke(
      "match", With({"--peaks", Path("peaks.txt"), "--symbols", "--side", "deletions", "--shift", "Boc", "--missing"}));
  ASSERT_EQ(r.status, kExitOk) << r.err;
  const Table table = SplitTable(r.out, '\t');
  // The heading, three candidates for the acetamide peak, one for the Boc peak and twelve missing
  // products.
  ASSERT_EQ(table.size(), 1u + 3 + 1 + 12) << r.out;
  // The two extra columns come after the parts, so columns 0 to 18 keep the indices used for a
  // plain table.
  EXPECT_EQ(std::vector<std::string>(table[0].begin() + 16, table[0].end()),
            (std::vector<std::string>{"part1", "part2", "part3", "change", "parent_row"}));
  struct Want {
    std::string parent, change, product, formula, parts;
  } wants[] = {
      {"1", "-Gly", "T1a", "C2H5NO", "C2H4O2||NH3"},
      {"3", "-Ala", "T1a", "C2H5NO", "C2H4O2||NH3"},
      {"5", "-Phe", "T1a", "C2H5NO", "C2H4O2||NH3"},
      {"7", "+Boc", "T21a", "C14H18N2O4", "C7H6O2|Gly|NH3"},
  };
  for (size_t i = 0; i < std::size(wants); ++i) {
    const Want& w = wants[i];
    SCOPED_TRACE(w.change);
    const std::vector<std::string>& row = table[i + 1];
    ASSERT_EQ(row.size(), 21u);
    EXPECT_EQ(row[0], "side");
    EXPECT_EQ(row[7], i < 3 ? "3" : "1");  // candidates
    // The three acetamide candidates have the same mass and so the same error; they share the
    // first rank instead of being numbered 1 to 3.
    EXPECT_EQ(row[8], "1");
    EXPECT_EQ(row[12], "");  // no row of its own
    EXPECT_EQ(row[13], w.product);
    EXPECT_EQ(row[14], w.formula);
    EXPECT_EQ(row[15], FormatFixed(*WeighFormulaExact(w.formula, ResultQuantity::Mass), 6));
    // The bar keeps an empty part visible: a deleted amino acid reads as "C2H4O2||NH3", where
    // plain joining would hide which part is gone.
    EXPECT_EQ(row[16] + "|" + row[17] + "|" + row[18], w.parts);
    EXPECT_EQ(row[19], w.change);
    EXPECT_EQ(row[20], w.parent);
    EXPECT_NEAR(std::stod(row[5]), i < 3 ? 1.5 : -2.0, 0.01);
  }
  // A side product sees no product: all twelve are missing, without side columns' values.
  for (size_t i = 5; i < table.size(); ++i) {
    EXPECT_EQ(table[i][0], "missing");
    EXPECT_EQ(table[i][19] + table[i][20], "");
  }
  const Result coverage =
      Invoke("match", With({"--peaks", Path("peaks.txt"), "--side", "deletions", "--shift", "Boc", "--by-product"}));
  ASSERT_EQ(coverage.status, kExitOk) << coverage.err;
  // A match to a side product does not count as seeing its parent, even for row 7, whose Boc form
  // is in the spectrum.
  EXPECT_TRUE(coverage.err.starts_with("0 of 12 products seen (0 unambiguously)")) << coverage.err;
  // Without the options the table is as it was.
  const Table plain = SplitTable(Invoke("match", With({"--peaks", Path("peaks.txt")})).out, '\t');
  ASSERT_EQ(plain.size(), 3u);
  EXPECT_EQ(plain[0].size(), 19u);
  EXPECT_EQ(plain[1][0], "unmatched");
  EXPECT_EQ(plain[2][0], "unmatched");
}

TEST_F(MatchCommand, MissingProductsAndTheCsvFile) {
  Put("peaks.txt", Spectrum());
  // The capital extension shows that the format is chosen without regard to case.
  const Result r = Invoke("match", With({"--peaks", Path("peaks.txt"), "--missing", "--output", Path("m.CSV")}));
  ASSERT_EQ(r.status, kExitOk) << r.err;
  // With --output the table goes to the file and standard output stays empty.
  EXPECT_EQ(r.out, "");
  const Table table = SplitTable(Contents("m.CSV"), ',');
  // The heading, three matches, two unmatched peaks and the nine products that no peak explains.
  // The missing rows come last, from index 6.
  ASSERT_EQ(table.size(), 1u + 3 + 2 + 9);
  EXPECT_EQ(table[0][0], "status");
  std::vector<std::string> missing;
  for (size_t i = 6; i < table.size(); ++i) {
    EXPECT_EQ(table[i][0], "missing");
    missing.push_back(table[i][12]);
  }
  // All twelve rows less 1, 6 and 7, in library order.
  EXPECT_EQ(missing, (std::vector<std::string>{"2", "3", "4", "5", "8", "9", "10", "11", "12"}));
}

// One row per product: its status, the ions seen, the products of its formula.
TEST_F(MatchCommand, CoverageByProduct) {
  // The peak is added without any error, so the best_ppm of rows 2 and 3 must read 0.00.
  const double row2 = FindIon("[M+H]+")->Mz(*WeighFormulaExact("C5H10N2O2", ResultQuantity::Mass));
  Put("peaks.txt", Spectrum() + FormatShortest(row2) + " 50\n");
  const Result r = Invoke("match", With({"--peaks", Path("peaks.txt"), "--by-product"}));
  ASSERT_EQ(r.status, kExitOk) << r.err;
  // Rows 2 and 3 share the formula of the added peak: seen, and unambiguously so.
  EXPECT_EQ(r.err, "5 of 12 products seen (5 unambiguously); 9 formulas, of which 9 can be told apart at 5 ppm\n");
  const Table table = SplitTable(r.out, '\t');
  // One row for each product and the heading at 0, so a product's row number is also its index in
  // the table.
  ASSERT_EQ(table.size(), 13u);
  EXPECT_EQ(table[0],
            (std::vector<std::string>{"status", "row", "product", "formula", "monoisotopic_mass", "ions", "best_ppm",
                                      "intensity", "same_formula", "neighbour_formulas", "part1", "part2", "part3"}));
  struct Want {
    // Index into the table, equal to the number expected in the second field.
    size_t row;
    std::vector<std::string>
        fields;  // status, row, product, formula, mass, ions, best_ppm, intensity, same, neighbours
  } wants[] = {
      {1, {"seen-unique", "1", "T11a", "C4H8N2O2", "116.058577", "[M+H]+", "2.50", "100", "0", "0"}},
      {2, {"seen-unique", "2", "T11b", "C5H10N2O2", "130.074228", "[M+H]+", "0.00", "50", "1", "0"}},
      {3, {"seen-unique", "3", "T12a", "C5H10N2O2", "130.074228", "[M+H]+", "0.00", "50", "1", "0"}},
      {4, {"not-seen", "4", "T12b", "C6H12N2O2", "144.089878", "", "", "", "0", "0"}},
      {6, {"seen-unique", "6", "T13b", "C12H16N2O2", "220.121178", "[M+Na]+", "3.50", "600", "0", "0"}},
  };
  for (const Want& w : wants) {
    SCOPED_TRACE(w.row);
    EXPECT_EQ(std::vector<std::string>(table[w.row].begin(), table[w.row].begin() + 10), w.fields);
  }

  // The two products of one formula are two candidates of the added peak that share the first rank.
  const Table matches = SplitTable(Invoke("match", With({"--peaks", Path("peaks.txt")})).out, '\t');
  // The six rows of the plain spectrum and two for the added peak, which stands last in the list
  // and so takes rows 6 and 7.
  ASSERT_EQ(matches.size(), 8u);
  for (size_t i : {6, 7}) {
    EXPECT_EQ(matches[i][7], "2");
    EXPECT_EQ(matches[i][8], "1");
  }
  // The row numbers of both candidates joined, "2" and "3": this also fixes that equal candidates
  // are listed by row.
  EXPECT_EQ(matches[6][12] + matches[7][12], "23");

  // At 15 u a peak fits several formulas: seen, but not told apart.
  const Result wide = Invoke("match", With({"--peaks", Path("peaks.txt"), "--by-product", "--da", "15"}));
  ASSERT_EQ(wide.status, kExitOk) << wide.err;
  std::map<std::string, int> statuses;
  // The heading is counted too, under the key "status", which none of the checks below asks for.
  for (const auto& line : SplitTable(wide.out, '\t')) ++statuses[line[0]];
  EXPECT_GT(statuses["seen-shared"], 0);
  // The counts in the summary must agree with the rows of the table. Everything from the semicolon
  // on concerns the formulas and is left out of the comparison.
  EXPECT_EQ(wide.err.substr(0, wide.err.find(';')), std::to_string(statuses["seen-shared"] + statuses["seen-unique"]) +
                                                        " of 12 products seen (" +
                                                        std::to_string(statuses["seen-unique"]) + " unambiguously)");

  // Products that cannot be made have their own status.
  Put("hcl.txt", "HCl\nC2H4O2\n");
  Put("c.txt", "C\nGly\n");
  // Lists is not used here: two lists of two entries give four products, with numbering and ions
  // at their defaults.
  const Result made = Invoke("match", {"--template", Path("hcl.txt"), "--block1", Path("c.txt"), "--peaks",
                                       Path("peaks.txt"), "--by-product"});
  ASSERT_EQ(made.status, kExitOk) << made.err;
  std::vector<std::string> madeStatuses;
  for (const auto& line : SplitTable(made.out, '\t')) madeStatuses.push_back(line[0]);
  // HCl + C has no oxygen for the water.
  EXPECT_EQ(madeStatuses, (std::vector<std::string>{"status", "cannot-make", "not-seen", "not-seen", "not-seen"}));
  // The search starts with a line break because the summary is not the first line on standard
  // error in this run.
  EXPECT_NE(
      made.err.find("\n0 of 4 products seen (0 unambiguously); 3 formulas, of which 3 can be told apart at 5 ppm\n"),
      std::string::npos)
      << made.err;
}

TEST_F(MatchCommand, MinimumIntensity) {
  Put("peaks.txt", Spectrum());
  // The intensities are 100, 600, 700, none and 3. At 650 the peaks of rows 1 and 6 and the stray
  // at 777.777 drop out altogether; they are not listed as unmatched.
  const Result r = Invoke("match", With({"--peaks", Path("peaks.txt"), "--min-intensity", "650"}));
  ASSERT_EQ(r.status, kExitOk) << r.err;
  const Table table = SplitTable(r.out, '\t');
  ASSERT_EQ(table.size(), 3u) << r.out;
  EXPECT_EQ(table[1][0], "match");  // row 7 at intensity 700
  EXPECT_EQ(table[1][12], "7");
  EXPECT_EQ(table[2], (std::vector<std::string>{"unmatched", "150.5", ""}));  // no intensity: kept
  // At its own intensity a peak stays.
  EXPECT_EQ(
      SplitTable(Invoke("match", With({"--peaks", Path("peaks.txt"), "--min-intensity", "700"})).out, '\t').size(), 3u);
  // One peak without an intensity is kept, but a list with none at all makes the option
  // meaningless and is refused as a usage error.
  Put("bare.txt", "195.1\n");
  const Result bare = Invoke("match", With({"--peaks", Path("bare.txt"), "--min-intensity", "5"}));
  EXPECT_EQ(bare.status, kExitUsage);
  EXPECT_EQ(bare.err, "combicalc match: --min-intensity: " + Path("bare.txt") + " has no intensities\n");
  const Result negative = Invoke("match", With({"--peaks", Path("peaks.txt"), "--min-intensity", "-1"}));
  EXPECT_EQ(negative.status, kExitUsage);
  EXPECT_NE(negative.err.find("--min-intensity: a number, zero or above, not -1"), std::string::npos);
}

TEST_F(MatchCommand, IonsAndToleranceChooseTheCandidates) {
  Put("peaks.txt", Spectrum());
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> statuses;  // of the rows, in peak order
  } cases[] = {
      {{"--ion", "M+H"}, {"match", "unmatched", "match", "unmatched", "unmatched"}},  // row 6 only as [M+Na]+
      {{"--ppm", "3"}, {"match", "unmatched", "match", "unmatched", "unmatched"}},    // -3.5 ppm falls out
      {{"--da", "0.5", "--ion", "[M+Na]+"}, {"unmatched", "match", "unmatched", "unmatched", "unmatched"}},
  };
  for (const Case& c : cases) {
    // Each case must have at least two options, since the trace reads the first two.
    SCOPED_TRACE(c.options[0] + c.options[1]);
    std::vector<std::string> args = c.options;
    args.push_back("--peaks");
    args.push_back(Path("peaks.txt"));
    const Result r = Invoke("match", With(args));
    ASSERT_EQ(r.status, kExitOk) << r.err;
    const Table table = SplitTable(r.out, '\t');
    std::vector<std::string> statuses;
    // From 1, to leave out the heading.
    for (size_t i = 1; i < table.size(); ++i) statuses.push_back(table[i][0]);
    EXPECT_EQ(statuses, c.statuses) << r.out;
  }
}

// Adducts typed in any notation find their products; files name the ions in
// ASCII, as the option takes them.
TEST_F(MatchCommand, TypedAdductsAndTheirAsciiNames) {
  struct Peak {
    // Names the product the peak is made from. It must be in the library, and no other product may
    // fit the peak with the ions of the case.
    std::string formula;
    std::string_view ion;
    // The name expected in the ion column, in brackets, with its charge and with a plain hyphen
    // for the minus sign.
    std::string ascii;
  };
  struct Case {
    std::vector<std::string> options;
    std::vector<Peak> peaks;
  } cases[] = {
      {{"--ion", "M+ACN+H", "--ion", "[2M+Na]+"},
       {{"C4H8O2N2", "[M+ACN+H]+", "[M+ACN+H]+"}, {"C9H10O2N2", "[2M+Na]+", "[2M+Na]+"}}},
      {{"--ion", "[M\xE2\x88\x92H]\xE2\x88\x92", "--ion", "M+FA-H"},
       {{"C12H16O2N2", "[M-H]-", "[M-H]-"}, {"C4H8O2N2", "[M+FA-H]-", "[M+FA-H]-"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options[1]);
    std::string spectrum;
    for (const Peak& p : c.peaks) {
      spectrum += FormatShortest(FindIon(p.ion)->Mz(*WeighFormulaExact(p.formula, ResultQuantity::Mass))) + "\n";
    }
    Put("typed.txt", spectrum);
    std::vector<std::string> args = c.options;
    args.push_back("--peaks");
    args.push_back(Path("typed.txt"));
    const Result r = Invoke("match", With(args));
    ASSERT_EQ(r.status, kExitOk) << r.err;
    const Table table = SplitTable(r.out, '\t');
    // One row per peak besides the heading: with two ions allowed, neither peak may pick up a
    // second candidate through the other ion.
    ASSERT_EQ(table.size(), 1 + c.peaks.size()) << r.out;
    for (size_t i = 0; i < c.peaks.size(); ++i) {
      EXPECT_EQ(table[i + 1][0], "match");
      EXPECT_EQ(table[i + 1][3], c.peaks[i].ascii);
      EXPECT_EQ(table[i + 1][5], "0.00");
      ElementCounts counts;
      // Turns the formula of the case into the form the table prints, for example C12H16O2N2 into
      // C12H16N2O2.
      ASSERT_TRUE(ReadElementFormula(c.peaks[i].formula, counts));
      EXPECT_EQ(table[i + 1][14], HillFormula(counts));
    }
  }
}

// The cells of an HTML table, row by row (th and td alike), entities read back.
Table ReadHtmlTable(const std::string& html) {
  // Looks for literal <tr> tags and, between each and its </tr>, for "<t". That finds th and td
  // but no closing tag, because those have a slash after the bracket.
  Table rows;
  for (size_t at = 0; (at = html.find("<tr>", at)) != std::string::npos;) {
    const size_t end = html.find("</tr>", at);
    rows.emplace_back();
    // The search begins behind the four characters of <tr>, which itself starts with "<t". It ends
    // when the next hit lies in a later row or there is none, as npos is not below end.
    for (size_t cell = html.find("<t", at + 4); cell < end; cell = html.find("<t", cell + 1)) {
      const size_t open = html.find('>', cell) + 1;
      const size_t close = html.find("</t", open);
      std::string text = html.substr(open, close - open);
      // &amp; has to come last. Replaced first, it would turn the text "&amp;lt;" into "&lt;",
      // which the next step would read as "<" although the cell meant the four characters.
      for (const auto& [entity, c] :
           {std::pair<std::string, std::string>{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}}) {
        for (size_t i; (i = text.find(entity)) != std::string::npos;) text.replace(i, entity.size(), c);
      }
      rows.back().push_back(text);
      // Continues from the closing tag, so nothing within the cell just read is taken for another
      // cell.
      cell = close;
    }
    at = end;
  }
  return rows;
}

// Reads one member of an archive through the unzip program, which must be installed where the
// tests run. An empty result makes the caller's searches fail.
std::string Unzip(const std::string& zip, const std::string& member) {
  const std::string command = "unzip -p '" + zip + "' '" + member + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  std::string out;
  char buffer[65536];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  // The exit status is known once the pipe is closed, after all output was read. A member that
  // does not exist is reported here along with the command.
  EXPECT_EQ(::pclose(pipe), 0) << command;
  return out;
}

// match and isobars write the table their file's name asks for, with the
// cells of the table on standard output; other names are refused before the run.
TEST_F(MatchCommand, TablesInTheFormatTheirNameAsks) {
  Put("peaks.txt", Spectrum());
  Put("side.txt", SideSpectrum());
  const std::vector<std::string> matchArgs = {"--peaks", Path("peaks.txt"), "--missing"};
  // Side products add their columns after the parts.
  const std::vector<std::string> sideArgs = {"--peaks",   Path("side.txt"), "--missing", "--side",
                                             "deletions", "--shift",        "Boc"};
  struct Case {
    std::string command;
    std::string name;
    // The CSV cases use the same columns in reverse: cells outside them may need protection from a
    // spreadsheet.
    std::vector<size_t> numbers;  // the columns a workbook holds as numbers
    bool side = false;
  } cases[] = {
      {"match", "m.xlsx", {1, 2, 4, 5, 6, 7, 8, 10, 11, 12, 15}},
      {"match", "m.HTML", {}},
      {"match", "m.htm", {}},
      {"match", "m.txt", {}},
      {"match", "m.tsv", {}},
      {"match", "s.xlsx", {1, 2, 4, 5, 6, 7, 8, 10, 11, 12, 15, 20}, true},
      {"match", "s.html", {}, true},
      {"match", "s.csv", {1, 2, 4, 5, 6, 7, 8, 10, 11, 12, 15, 20}, true},
      {"isobars", "i.xlsx", {2, 3, 4, 6, 7, 8, 10}},
      {"isobars", "i.html", {}},
      {"isobars", "i.csv", {2, 3, 4, 6, 7, 8, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> args =
        c.command == "match" ? (c.side ? sideArgs : matchArgs) : std::vector<std::string>{};
    // The run without --output gives the cells every format is measured against, so this test
    // needs no expected values of its own.
    const Result shown = Invoke(c.command, With(args));
    ASSERT_EQ(shown.status, kExitOk) << shown.err;
    const Table expected = SplitTable(shown.out, '\t');
    // Makes sure there is something to compare; a heading alone would satisfy the loops below.
    ASSERT_GT(expected.size(), 3u);
    // Without these checks a case could pass although its table held no side products.
    if (c.side) {
      ASSERT_EQ(expected[0].back(), "parent_row");
      ASSERT_EQ(expected[1][0], "side");
    }
    std::vector<std::string> withOutput = args;
    withOutput.push_back("--output");
    withOutput.push_back(Path(c.name));
    const Result written = Invoke(c.command, With(withOutput));
    ASSERT_EQ(written.status, kExitOk) << written.err;
    EXPECT_EQ(written.out, "");
    const std::string bytes = Contents(c.name);
    if (c.name.ends_with(".xlsx")) {
      const std::string xml = Unzip(Path(c.name), "xl/worksheets/sheet1.xml");
      EXPECT_NE(
          Unzip(Path(c.name), "xl/workbook.xml").find(c.command == "match" ? "name=\"matches\"" : "name=\"isobars\""),
          std::string::npos);
      for (size_t r = 0; r < expected.size(); ++r) {
        for (size_t col = 0; col < expected[r].size(); ++col) {
          const std::string& v = expected[r][col];
          // The cell's address: row index 1 and column 4 give E2. One letter is enough for up to
          // 26 columns, and the widest table here has 21. The closing quote is added in each
          // search, as E2 would otherwise also be found in E20.
          const std::string ref = "<c r=\"" + std::string(1, static_cast<char>('A' + col)) + std::to_string(r + 1);
          // Empty cells are not written to the sheet at all, neither as empty text nor as zero.
          if (v.empty()) {
            EXPECT_EQ(xml.find(ref + "\""), std::string::npos) << ref;
          } else if (r > 0 && std::find(c.numbers.begin(), c.numbers.end(), col) != c.numbers.end()) {
            // The number must stand in the sheet with the same digits as on standard output, not
            // rounded or extended. The text is searched for as it is, so cells holding &, < or >
            // would need escaping first.
            EXPECT_NE(xml.find(ref + "\"><v>" + v + "</v></c>"), std::string::npos) << ref << " " << v;
          } else {
            // Heading cells are text in every column, number columns included, and carry style 1.
            EXPECT_NE(xml.find(ref + (r == 0 ? "\" s=\"1\"" : "\"") + " t=\"inlineStr\"><is><t>" + v + "</t>"),
                      std::string::npos)
                << ref << " " << v;
          }
        }
      }
    } else if (c.name.find(".ht") != std::string::npos || c.name.find(".HT") != std::string::npos) {
      EXPECT_TRUE(bytes.starts_with("<!DOCTYPE html>\n")) << bytes.substr(0, 100);
      EXPECT_TRUE(bytes.ends_with("</table>\n</body>\n</html>\n"));
      EXPECT_EQ(ReadHtmlTable(bytes), expected);
    } else if (c.name.ends_with(".csv")) {
      // For a spreadsheet: a text it would take for something else (the
      // change -C2H5O2N or +Boc a formula, the ion too) as ="text".
      Table kept = expected;
      for (size_t r = 1; r < kept.size(); ++r) {
        for (size_t col = 0; col < kept[r].size(); ++col) {
          std::string& v = kept[r][col];
          const bool number = std::find(c.numbers.begin(), c.numbers.end(), col) != c.numbers.end();
          // In the file [M+H]+ reads "=""[M+H]+""": the cell ="[M+H]+" with its quotes doubled for
          // CSV. SplitTable leaves the quotes in place, so the expected cell carries them too.
          if (!number && SpreadsheetMayConvert(v)) v = "\"=\"\"" + v + "\"\"\"";
        }
      }
      // Proves that a protected cell does occur. The comparison below would also pass if no cell
      // had needed protection.
      EXPECT_NE(bytes.find("\"=\"\"" + std::string(c.side ? "+Boc" : "[M+H]+") + "\"\"\""), std::string::npos);
      EXPECT_EQ(SplitTable(bytes, ','), kept);
    } else {
      // The text formats are the bytes of standard output, unchanged.
      EXPECT_EQ(bytes, shown.out);
    }
  }
  // The last extension decides, so m.csv.gz is refused despite the .csv in it, and a name without
  // any extension is refused as well.
  for (const std::string name : {"m.dat", "m.xls", "m", "m.csv.gz"}) {
    SCOPED_TRACE(name);
    // Old contents show whether the file was opened for writing before its name was refused.
    Put(name, "old");
    for (const std::string command : {"match", "isobars"}) {
      std::vector<std::string> args = command == "match" ? matchArgs : std::vector<std::string>{};
      args.push_back("--output");
      args.push_back(Path(name));
      const Result r = Invoke(command, With(args));
      EXPECT_EQ(r.status, kExitUsage);
      EXPECT_EQ(r.err, "combicalc " + command +
                           ": --output: a table file ending in .csv, .tsv, .txt, .xlsx, .html or .htm, not " +
                           Path(name) + "\nTry 'combicalc " + command + " --help'.\n");
      EXPECT_EQ(Contents(name), "old");
    }
  }
}

// A faulty peak list stops before the run: the message names the file and
// the line, and the output file stays as it was.
TEST_F(MatchCommand, FaultyPeakListsNameTheFileAndLine) {
  Put("old.tsv", "old table");
  struct Case {
    std::string name;
    std::string bytes;  // not written for "missing"
    std::string message;
  } cases[] = {
      {"text.txt", "Notes of the run\nthe sample was dissolved\n", "text.txt, line 2: \"the\" is not a number"},
      {"negative.txt", "195.1\n-20\n", "negative.txt, line 2: m/z \"-20\" is not above zero"},
      {"zero.txt", "0 100\n", "zero.txt, line 1: m/z \"0\" is not above zero"},
      {"nan.txt", "195.1\n203.1\tnan\n", "nan.txt, line 2: \"nan\" is not a finite number"},
      {"long.txt", "195.1\n" + std::string(10 << 20, '7') + "\n", "long.txt, line 2: line longer than 4096 bytes"},
      {"empty.txt", "", "empty.txt: no peaks"},
      {"missing.txt", "", "missing.txt: cannot read: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.name != "missing.txt") Put(c.name, c.bytes);
    const Result r = Invoke("match", With({"--peaks", Path(c.name), "--output", Path("old.tsv")}));
    EXPECT_EQ(r.status, kExitUsage);
    // Each message starts with the bare file name, so Path puts the folder in front of the whole
    // text. rfind with position 0 checks for a prefix.
    EXPECT_EQ(r.err.rfind("combicalc match: " + Path(c.message), 0), 0u) << r.err;
    // The first line break is the last character, so the message is one line with neither progress
    // nor a summary after it.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1);  // nothing of the run
    EXPECT_EQ(Contents("old.tsv"), "old table");
  }
  const Result folder = Invoke("match", With({"--peaks", dir.string()}));
  EXPECT_EQ(folder.status, kExitUsage);
  EXPECT_EQ(folder.err, "combicalc match: " + dir.string() + ": cannot read: Is a directory\n");
}

// A library none of whose products can be made gives an empty index: every
// peak is unmatched, nothing is missing, and the run still succeeds (under
// the sanitizers: an empty index sorts and searches nothing).
TEST_F(MatchCommand, LibraryOfImpossibleProducts) {
  Put("hcl.txt", "HCl\n");
  Put("c.txt", "C\nNaCl\n");
  Put("peaks.txt", "190.5 100\n");
  const Result r = Invoke(
      "match", {"--template", Path("hcl.txt"), "--block1", Path("c.txt"), "--peaks", Path("peaks.txt"), "--missing"});
  ASSERT_EQ(r.status, kExitOk) << r.err;
  const Table table = SplitTable(r.out, '\t');
  // The products that cannot be made are listed with their own status, the
  // formula as the report writes it and no mass.
  ASSERT_EQ(table.size(), 4u) << r.out;
  EXPECT_EQ(table[1], (std::vector<std::string>{"unmatched", "190.5", "100"}));
  for (size_t i = 2; i < 4; ++i) {
    EXPECT_EQ(table[i][0], "cannot-make");
    // The products follow the peak, so table row 2 holds library row 1.
    EXPECT_EQ(table[i][12], std::to_string(i - 1));
    EXPECT_EQ(table[i][15], "");
  }
  // The coupling gives off H2O, and HCl has one hydrogen to offer: 1 - 2 = -1. The elements stay
  // in the report's order and not in that of Hill, where carbon would come first.
  EXPECT_EQ(table[2][14], "H-1Cl1C1");
  EXPECT_EQ(table[3][14], "H-1Cl2Na1");
  // Without --missing only the peak.
  const Result bare =
      Invoke("match", {"--template", Path("hcl.txt"), "--block1", Path("c.txt"), "--peaks", Path("peaks.txt")});
  ASSERT_EQ(bare.status, kExitOk) << bare.err;
  EXPECT_EQ(SplitTable(bare.out, '\t').size(), 2u) << bare.out;
  const Result isobars = Invoke("isobars", {"--template", Path("hcl.txt"), "--block1", Path("c.txt")});
  ASSERT_EQ(isobars.status, kExitOk) << isobars.err;
  EXPECT_NE(isobars.err.find("\n0 products, 0 formulas"), std::string::npos) << isobars.err;
  EXPECT_NE(isobars.err.find("2 products cannot be made and are left out"), std::string::npos) << isobars.err;
}

TEST_F(MatchCommand, UsageErrorsAndAStoppedRun) {
  Put("peaks.txt", "195.1\n");
  const std::string peaks = Path("peaks.txt");
  // An option without its value at the end of the line.
  const auto last = [&](const std::string& option) {
    std::vector<std::string> args = With({"--peaks", peaks});
    args.push_back(option);
    return args;
  };
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {With({}), kExitUsage, "combicalc match: --peaks FILE is required"},
      {With({"--peaks", peaks, "--ppm", "5", "--da", "0.1"}), kExitUsage, "--ppm and --da: one tolerance only"},
      {With({"--peaks", peaks, "--ppm", "-1"}), kExitUsage, "--ppm: a number above zero, not -1"},
      {With({"--peaks", peaks, "--da", "nan"}), kExitUsage, "--da: a number above zero, not nan"},
      {With({"--peaks", peaks, "--ion", "[M+Xy]+"}), kExitUsage,
       "combicalc match: --ion: \"Xy\" in \"[M+Xy]+\" is neither an element formula nor one of ACN, FA, MeOH, "
       "HCOO, TFA, DMSO\n"},
      {With({"--peaks", peaks, "--ion", "M+ACN"}), kExitUsage, "\"M+ACN\" carries no charge by its parts"},
      {With({"--peaks", peaks, "--ion", "M+H", "--ion", "[M+ACN+H]+", "--ion", "[M−H]−"}), kExitUsage,
       "combicalc match: --ion: [M+H]+ and [M-H]- are of opposite polarity: a spectrum has one polarity"},
      {With({"--peaks"}), kExitUsage, "unexpected argument"},
      {With({"--peaks", peaks, "--table", "classic"}), kExitUsage, "--table: the products are always weighed"},
      {With({"--peaks", peaks, "--side", "all"}), kExitUsage,
       "combicalc match: --side: deletions is the only kind of side product, not all\n"},
      {last("--side"), kExitUsage, "option --side needs a value"},
      {last("--shift"), kExitUsage, "option --shift needs a value"},
      {With({"--peaks", peaks, "--shift", "Xyz"}), kExitUsage,
       "combicalc match: --shift: \"Xyz\" is none of Boc, Fmoc, tBu, Trt, Ox, -H2O; write others as NAME=FORMULA, "
       "NAME=-FORMULA or -FORMULA\n"},
      {With({"--peaks", peaks, "--shift", "1a=C2"}), kExitUsage,
       "--shift: \"1a\" in \"1a=C2\" is no name: a letter, then letters, digits or _"},
      {With({"--peaks", peaks, "--shift", "Ac=C2Q"}), kExitUsage,
       "--shift: \"C2Q\" in \"Ac=C2Q\" is not an element formula\n"},
      {With({"--peaks", peaks, "--shift", "-Q"}), kExitUsage, "--shift: \"Q\" in \"-Q\" is not an element formula"},
      {With({"--peaks", peaks, "--shift", "Zero=C0"}), kExitUsage, "\"C0\" in \"Zero=C0\" holds no element"},
      {With({"--peaks", peaks, "--shift", "Ac=C2H2O", "--shift", "Ac=C2H4O"}), kExitUsage,
       "--shift: +Ac given twice with different formulas"},
      {With({"--peaks", peaks, "--shift", "Ac=\x1b[2J"}), kExitUsage, "\"\\x1b[2J\" in \"Ac=\\x1b[2J\""},
      {{"--peaks", peaks, "--template", Path("t.txt"), "--block1", Path("bad.txt")}, kExitFailed, "“Xx”"},
  };
  Put("bad.txt", "Xx\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    const Result r = Invoke("match", c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    // Holds for the stopped run too: a table is not begun when it cannot be completed.
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(Invoke("match", {"--help"}).out, std::string(MatchHelp()));
}

TEST_F(MatchCommand, IsobarsSummaryAndGroups) {
  const Result r = Invoke("isobars", With({}));
  ASSERT_EQ(r.status, kExitOk) << r.err;
  EXPECT_EQ(r.err,
            "12 products, 9 formulas, of which 9 can be told apart at 5 ppm as [M+H]+; 6 products share 3 formulas\n");
  const Table table = SplitTable(r.out, '\t');
  // Only formulas with company are listed: three shared by two products each, and the heading. The
  // six products that are alone in their formula have no row.
  ASSERT_EQ(table.size(), 7u);
  EXPECT_EQ(table[0],
            (std::vector<std::string>{"formula", "ion", "ion_mz", "products", "neighbours", "nearest_formula",
                                      "nearest_delta_ppm", "span_ppm", "row", "product", "monoisotopic_mass"}));
  // The isomers by m/z: T1+Gly+CH5N = T1+Ala+NH3, T2+Gly+CH5N = T2+Ala+NH3,
  // T1+Phe+NH3 = T2+Ala+CH5N, each by row; no other formula within 5 ppm.
  std::vector<std::vector<std::string>> rows;
  for (size_t i = 1; i < table.size(); ++i) {
    // Formula, ion, products, neighbours, nearest formula and product. The m/z and mass columns
    // are left out of the comparison.
    rows.push_back({table[i][0], table[i][1], table[i][3], table[i][4], table[i][5], table[i][9]});
  }
  EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"C5H10N2O2", "[M+H]+", "2", "0", "", "T11b"},
                                                         {"C5H10N2O2", "[M+H]+", "2", "0", "", "T12a"},
                                                         {"C10H12N2O2", "[M+H]+", "2", "0", "", "T21b"},
                                                         {"C10H12N2O2", "[M+H]+", "2", "0", "", "T22a"},
                                                         {"C11H14N2O2", "[M+H]+", "2", "0", "", "T13a"},
                                                         {"C11H14N2O2", "[M+H]+", "2", "0", "", "T22b"}}));

  // At 15 u the formulas a CH2 apart see each other, and a chain of them
  // (Gly, Ala, and the amines) is never one group: a formula's neighbours lie
  // within 15 u of it, 30 u at most from one another.
  const Result wide = Invoke("isobars", With({"--da", "15", "--ion", "M+Na", "--output", Path("g.tsv")}));
  ASSERT_EQ(wide.status, kExitOk) << wide.err;
  EXPECT_NE(wide.err.find("at 15 u as [M+Na]+"), std::string::npos) << wide.err;
  const Table g = SplitTable(Contents("g.tsv"), '\t');
  ASSERT_GT(g.size(), 1u);
  int near = 0;
  for (size_t i = 1; i < g.size(); ++i) {
    SCOPED_TRACE(g[i][9]);
    EXPECT_EQ(g[i][1], "[M+Na]+");
    // A formula listed for its shared products alone has no neighbour, so there is no distance to
    // check.
    if (g[i][4] == "0") continue;
    ++near;
    // Turns ppm at the ion's m/z back into mass units: 15 to either side make at most 30. The
    // small addition allows for the rounding of the printed values.
    EXPECT_LE(std::stod(g[i][7]) * std::stod(g[i][2]) * 1e-6, 30 + 1e-6);
    // The distance to the nearest formula is signed, negative for a lighter one, so its size is
    // compared.
    EXPECT_LE(std::abs(std::stod(g[i][6])) * std::stod(g[i][2]) * 1e-6, 15 + 1e-6);
  }
  // If every row had been skipped, the limits above would not have been tested.
  EXPECT_GT(near, 0);
  // One CH2 weighs 14.01565, so neighbours a CH2 below and a CH2 above lie 28.03 apart, while two
  // CH2 to one side are outside the 15 u.
  EXPECT_NE(wide.err.find("span at most 28.0"), std::string::npos) << wide.err;
  // Distances are calculated for one ion at a time, so two ions are a usage error, although match
  // accepts them.
  EXPECT_EQ(Invoke("isobars", With({"--ion", "M+H", "--ion", "M+Na"})).status, kExitUsage);
}

// The current table changes the values and nothing else of the report; the
// classic table stays the default.
TEST_F(MatchCommand, CurrentTableForRunAndWeigh) {
  const Result classic = Invoke("run", With({"--mass", "--decimals", "6"}));
  const Result chosenClassic = Invoke("run", With({"--mass", "--decimals", "6", "--table", "classic"}));
  const Result current = Invoke("run", With({"--mass", "--decimals", "6", "--table", "current"}));
  ASSERT_EQ(classic.status, kExitOk);
  EXPECT_EQ(chosenClassic.out, classic.out);
  ASSERT_EQ(current.status, kExitOk);
  std::istringstream ca(classic.out), cb(current.out);
  std::string la, lb;
  int rows = 0;
  while (std::getline(ca, la) && std::getline(cb, lb)) {
    // Lines of products contain the arrow; all others have no mass in them and must be the same in
    // both reports.
    if (la.find("—>") == std::string::npos) {
      EXPECT_EQ(la, lb);  // rules and heading
      continue;
    }
    ++rows;
    // The same row up to the value; the value is the formula's current mass.
    const size_t cut = la.find_last_not_of(" \r0123456789.");
    EXPECT_EQ(la.substr(0, cut + 1), lb.substr(0, cut + 1));
    std::istringstream fields(lb);
    std::vector<std::string> words;
    for (std::string w; fields >> w;) words.push_back(w);
    // The last two words of a product's line are the formula and its value. Reading by words also
    // drops a carriage return at the end of the line.
    const std::string formula = words[words.size() - 2];
    EXPECT_EQ(words.back(), FormatFixed(*WeighFormulaExact(formula, ResultQuantity::Mass), 6)) << lb;
  }
  // Guards the loop, which ends with the shorter report and would pass without having compared a
  // single product.
  EXPECT_EQ(rows, 12);
  EXPECT_EQ(Invoke("run", With({"--table", "newest"})).status, kExitUsage);

  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"--mass", "--table", "current", "C8H10N4O2"},
       "C8H10N4O2  symbols C8H10N4O2  formula C8H10N4O2  mass 194.0804\n"},
      {{"--tsv", "--mass", "--table", "current", "C8H10N4O2"},
       "C8H10N4O2\tC8H10N4O2\tC8H10N4O2\tC8H10N4O2\t194.08037555999999\n"},
      {{"--tsv", "--mass", "--table", "current", "S"}, "S\tS\tS1\tS\t31.972071\n"},
      {{"--tsv", "--mass", "S"}, "S\tS\tS1\tS\t31.973764419555664\n"},
      {{"--table", "current", "GlyAla"}, "GlyAla  symbols GlyAla  formula C5H10O3N2  weight 146.1460\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    const Result r = Invoke("weigh", c.args);
    EXPECT_EQ(r.status, kExitOk);
    EXPECT_EQ(r.out, c.out);
  }
  EXPECT_EQ(Invoke("weigh", {"--table"}).status, kExitUsage);
}

// The pattern command reads no files, so this works without the fixture. The views are passed on
// as they are and must outlive the call, which string literals do.
Result InvokePattern(std::vector<std::string_view> args) {
  args.insert(args.begin(), "pattern");
  std::ostringstream out, err;
  const int status = RunCli(args, out, err);
  return {status, out.str(), err.str()};
}

TEST(PatternCommand, PrintsThePatternOfEachIon) {
  // An expression may stand before or after the options. --min 0.5 leaves out peaks below half a
  // percent of the highest; the smallest one kept is 0.79.
  const Result r = InvokePattern({"C8H10N4O2", "--ion", "[M+H]+", "--min", "0.5", "GlyAla"});
  ASSERT_EQ(r.status, kExitOk) << r.err;
  EXPECT_EQ(r.out,
            "expression\tformula\tion\tpeak\tmz\trelative_percent\n"
            "C8H10N4O2\tC8H10N4O2\t[M+H]+\tM\t195.087652\t100.00\n"
            "C8H10N4O2\tC8H10N4O2\t[M+H]+\tM+1\t196.090141\t10.32\n"
            "C8H10N4O2\tC8H10N4O2\t[M+H]+\tM+2\t197.092236\t0.89\n"
            "GlyAla\tC5H10N2O3\t[M+H]+\tM\t147.076419\t100.00\n"
            "GlyAla\tC5H10N2O3\t[M+H]+\tM+1\t148.079109\t6.38\n"
            "GlyAla\tC5H10N2O3\t[M+H]+\tM+2\t149.080884\t0.79\n");
  // Boron's lighter isotope comes before M; a doubly charged ion's peaks half a unit apart.
  const Table boron = SplitTable(InvokePattern({"--ion", "M+Na", "BF3"}).out, '\t');
  ASSERT_GE(boron.size(), 3u);
  // M is the peak of the common isotope boron-11. Boron-10, about a fifth of natural boron, makes
  // the molecule one unit lighter.
  EXPECT_EQ(boron[1][3], "M-1");
  EXPECT_EQ(boron[2][3], "M");
  const Table twice = SplitTable(InvokePattern({"--ion", "M+2H", "GlyAla"}).out, '\t');
  ASSERT_GE(twice.size(), 3u);
  // 1.00336 is the difference between carbon-13 and carbon-12. For GlyAla the step is 1.00269, as
  // nitrogen-15 shares in the M+1 peak; halved, the two differ by about 0.0003, well within the
  // tolerance.
  EXPECT_NEAR(std::stod(twice[2][4]) - std::stod(twice[1][4]), 1.00336 / 2, 0.001);

  struct Case {
    std::vector<std::string_view> args;
    int status;
    std::string_view err;
  } cases[] = {
      {{}, kExitUsage, "combicalc pattern: no expression given\n"},
      {{"--ion", "[M+Xq]+", "H2O"}, kExitUsage, "combicalc pattern: --ion: not an ion: [M+Xq]+"},
      {{"--min", "101", "H2O"}, kExitUsage, "combicalc pattern: --min: a percentage from 0 to 100, not 101"},
      {{"--ion"}, kExitUsage, "combicalc pattern: option --ion needs a value"},
      {{"--bogus", "H2O"}, kExitUsage, "combicalc pattern: unknown option --bogus"},
      {{"Xq2", "H2O"}, kExitFailed, "combicalc pattern: cannot read the expression Xq2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    const Result bad = InvokePattern(c.args);
    EXPECT_EQ(bad.status, c.status);
    // Compares the beginning alone, because some messages go on after the part given in the case.
    EXPECT_EQ(bad.err.substr(0, c.err.size()), c.err);
  }
  // The readable expression is still printed beside the one that is not.
  EXPECT_NE(InvokePattern({"Xq2", "H2O"}).out.find("H2O\tH2O\t[M+H]+\tM\t"), std::string::npos);
  EXPECT_EQ(InvokePattern({"--help"}).out, std::string(PatternHelp()));
}

}  // namespace
}  // namespace combicalc
