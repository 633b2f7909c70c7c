// A whole combination run from fuzzed lists and options, through both reports.
// Every product of the prepared fast way is compared with the product made by
// the literal steps, in both displays, byte for byte.
//
// Input (text, so that seeds stay readable):
//   line 1    options, one character each, counted from '0' and taken modulo
//             the choices: order (0-4 the five orders, 5 the order that fits
//             building block two, 6 none), quantity (0 weight, 1 mass, 2 any other
//             value), decimals (0-9, then 10-12 and -3 to -1, which the run
//             clamps), then the three directions (0 increase, 1 unchanged,
//             2 decrease); missing characters take 0
//   (both displays are run on every input)
//   lines 2-4 the start numbers of the three lists (at most 7 bytes used)
//   the rest  the three list files, separated by '#'

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "chem/expression.h"
#include "io/gbk.h"
#include "model/calcmodel.h"
#include "model/listfile.h"
#include "run/combination.h"
#include "run/report.h"
#include "windowless.h"

namespace combicalc {
namespace {

// Larger libraries only repeat the same products; this keeps runs fast and
// still reaches row numbers of three digits.
constexpr size_t kMaxRows = 150;

struct RunInput {
  int order = 0;
  int quantity = 0;
  int decimals = 4;
  std::array<NumberingDirection, 3> directions{};
  std::array<std::string, 3> starts;
  std::array<std::vector<std::string>, 3> lists;
};

std::string_view TakeLine(std::string_view& rest) {
  const size_t lf = rest.find('\n');
  const std::string_view line = rest.substr(0, lf);
  rest.remove_prefix(lf == std::string_view::npos ? rest.size() : lf + 1);
  return line;
}

RunInput ReadInput(std::string_view rest) {
  RunInput in;
  const std::string_view options = TakeLine(rest);
  // The character's distance from '0', so that digits read as themselves.
  auto option = [&](size_t i) { return i < options.size() ? (static_cast<unsigned char>(options[i]) + 208) % 256 : 0; };
  in.order = option(0) % 7;
  in.quantity = option(1) % 3;
  in.decimals = option(2) % 16 < 13 ? option(2) % 16 : option(2) % 16 - 16;
  for (size_t k = 0; k < 3; ++k) in.directions[k] = static_cast<NumberingDirection>(option(3 + k) % 3);
  for (std::string& start : in.starts) start = std::string(TakeLine(rest).substr(0, kStartNumberMaxChars));
  for (std::vector<std::string>& list : in.lists) {
    const size_t hash = rest.find('#');
    for (std::string& line : SplitListLines(rest.substr(0, hash))) {
      if (!line.empty()) list.push_back(std::move(line));
    }
    rest.remove_prefix(hash == std::string_view::npos ? rest.size() : hash + 1);
  }
  // Cap the library, taking entries off the longest list.
  auto rows = [&] {
    size_t n = in.lists[0].size() * in.lists[1].size();
    return in.lists[2].empty() ? n : n * in.lists[2].size();
  };
  while (rows() > kMaxRows) {
    auto& longest = *std::max_element(in.lists.begin(), in.lists.end(),
                                      [](const auto& a, const auto& b) { return a.size() < b.size(); });
    longest.pop_back();
  }
  return in;
}

void FillModel(const RunInput& in, SymbolDisplay display, CCalcModel& model) {
  for (ListKind kind : kAllKinds) {
    CEntryList& list = model.List(kind);
    for (const std::string& e : in.lists[Index(kind)]) list.Append(e);
    list.startNumber = in.starts[Index(kind)];
    list.direction = in.directions[Index(kind)];
  }
  const bool threeParts = model.List(ListKind::Block2).Count() > 0;
  if (in.order < 5) {
    model.combinationOrder = CombinationOrders()[static_cast<size_t>(in.order)].text;
  } else if (in.order == 5) {
    model.combinationOrder = CombinationOrders()[threeParts ? 0 : 3].text;
  }
  model.symbolDisplay = display;
  model.resultQuantity = in.quantity == 0   ? ResultQuantity::Weight
                         : in.quantity == 1 ? ResultQuantity::Mass
                                            : static_cast<ResultQuantity>(in.quantity);
  model.decimalPlaces = in.decimals;
}

class CCountingProgress : public IProgressNotices {
 public:
  void OnStart(int32_t rows) override { starts.push_back(rows); }
  void OnStep() override { ++steps; }
  std::vector<int32_t> starts;
  int64_t steps = 0;
};

struct StringSink : IReportSink {
  void Write(std::string_view bytes) override { text.append(bytes); }
  std::string text;
};

bool SameDouble(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

size_t CountOf(std::string_view text, std::string_view piece) {
  size_t n = 0;
  for (size_t pos = text.find(piece); pos != std::string_view::npos; pos = text.find(piece, pos + piece.size())) ++n;
  return n;
}

std::string Padded(std::string_view text, size_t width) {
  return std::string(text.size() < width ? width - text.size() : 0, ' ') + std::string(text);
}

// Checks every row against the literal steps, then both reports.
void CheckResult(const CCombinationResult& result) {
  const int parts = result.Parts();
  const auto& kinds = result.PartKinds();
  size_t expectedRows = 1;
  std::array<const std::vector<CPreparedEntry>*, 3> lists{};
  for (int p = 0; p < parts; ++p) {
    lists[static_cast<size_t>(p)] = &result.Prepared(kinds[static_cast<size_t>(p)]);
    expectedRows *= lists[static_cast<size_t>(p)]->size();
  }
  FUZZ_CHECK(result.RowCount() == static_cast<int32_t>(expectedRows));
  const bool symbols = result.Display() == SymbolDisplay::Symbol;

  std::vector<std::string> productTexts;
  std::vector<std::string> values;
  std::map<std::string, int> seenNumbers;
  int32_t expectedRow = 0;
  result.ForEachRow([&](const CProductRow& row) {
    FUZZ_CHECK(row.row == ++expectedRow);
    FUZZ_CHECK(row.parts == parts);
    // The row's parts from its number: the first part is the outer loop.
    size_t index = static_cast<size_t>(row.row - 1);
    std::array<size_t, 3> at{};
    for (int p = parts - 1; p >= 0; --p) {
      const size_t n = lists[static_cast<size_t>(p)]->size();
      at[static_cast<size_t>(p)] = index % n;
      index /= n;
    }
    std::vector<const CPreparedEntry*> entries;
    std::string productNumber;
    for (int p = 0; p < parts; ++p) {
      const CPreparedEntry& e = (*lists[static_cast<size_t>(p)])[at[static_cast<size_t>(p)]];
      entries.push_back(&e);
      FUZZ_CHECK(row.partNumbers[static_cast<size_t>(p)] == e.number);
      FUZZ_CHECK(row.partTexts[static_cast<size_t>(p)] == (symbols ? e.symbolForm : e.formula));
      productNumber += e.number;
    }
    FUZZ_CHECK(row.productNumber == productNumber);

    const LiteralProduct literal = MakeProductLiteral(entries, result.Quantity(), symbols);
    FUZZ_CHECK(row.productText == (symbols ? literal.symbolText : literal.formula));
    FUZZ_CHECK(row.weighed == literal.weighed);
    // Marked when the parts cannot give the water of their bonds, an absent
    // element counting 0.
    int64_t hydrogen = 0, oxygen = 0;
    for (const CPreparedEntry* e : entries) {
      std::string formula = e->formula;
      FUZZ_CHECK(NormalizeExpression(formula) == kStatusAllRight);
      for (const Pair& pair : ReadPairs(formula).pairs) {
        if (pair.symbol == "H") hydrogen += pair.count;
        if (pair.symbol == "O") oxygen += pair.count;
      }
    }
    if (hydrogen < 2 * (parts - 1) || oxygen < parts - 1) FUZZ_CHECK(!row.weighed);
    if (row.weighed) FUZZ_CHECK(hydrogen >= 2 * (parts - 1) && oxygen >= parts - 1);
    seenNumbers[productNumber] += 1;
    FUZZ_CHECK(SameDouble(row.value, literal.value));
    if (row.weighed) {
      FUZZ_CHECK(static_cast<double>(static_cast<float>(row.value)) == row.value && row.value >= 0);
    }
    productTexts.emplace_back(row.productText);
    char buffer[400];
    const auto r =
        std::to_chars(buffer, buffer + sizeof buffer, row.value, std::chars_format::fixed, result.DecimalPlaces());
    values.emplace_back(row.weighed ? std::string(buffer, r.ptr) : TextGbk(kNotWeighedMarker));
  });
  FUZZ_CHECK(static_cast<size_t>(expectedRow) == expectedRows);
  // The repeated numbers the run found are those of its rows.
  int64_t repeated = 0;
  for (const auto& [number, times] : seenNumbers) repeated += times > 1 ? 1 : 0;
  FUZZ_CHECK(result.RepeatedNumbers().count == (result.Numbered() ? repeated : 0));

  // The products come out the same on every enumeration.
  size_t again = 0;
  result.ForEachRow([&](const CProductRow& row) {
    FUZZ_CHECK(again < productTexts.size() && row.productText == productTexts[again++]);
  });

  CCountingProgress progress;
  const ReportTexts report = WriteReport(result, &progress);
  FUZZ_CHECK(progress.starts == std::vector<int32_t>{static_cast<int32_t>(expectedRows)});
  FUZZ_CHECK(progress.steps == static_cast<int64_t>(expectedRows));
  StringSink plainOnly, htmlOnly;
  WriteReport(result, &plainOnly, nullptr);
  WriteReport(result, nullptr, &htmlOnly);
  FUZZ_CHECK(plainOnly.text == report.plain);
  FUZZ_CHECK(htmlOnly.text == report.html);

  // Plain: three heading lines, a line per row that starts with its row number
  // and ends with its value, and a closing rule; every line ends in CR LF.
  const std::string_view plain = report.plain;
  FUZZ_CHECK(plain.size() >= 2 && plain.substr(plain.size() - 2) == "\r\n");
  FUZZ_CHECK(CountOf(plain, "\r\n") == expectedRows + 4);
  std::string_view rest = plain;
  for (int heading = 0; heading < 3; ++heading) rest.remove_prefix(rest.find("\r\n") + 2);
  for (size_t r = 0; r < expectedRows; ++r) {
    const size_t end = rest.find("\r\n");
    const std::string_view line = rest.substr(0, end);
    FUZZ_CHECK(line.starts_with(Padded(std::to_string(r + 1), 3)));
    FUZZ_CHECK(line.ends_with(values[r]));
    FUZZ_CHECK(line.find(productTexts[r]) != std::string_view::npos);
    rest.remove_prefix(end + 2);
  }
  FUZZ_CHECK(rest.find("\r\n") + 2 == rest.size());

  // HTML: one table with a row per product, in order.
  const std::string_view html = report.html;
  FUZZ_CHECK(html.starts_with("<table") && html.ends_with("</table>"));
  size_t pos = 0;
  for (size_t r = 0; r < expectedRows; ++r) {
    pos = html.find("<tr><td>" + Padded(std::to_string(r + 1), 3) + "</td>", pos);
    FUZZ_CHECK(pos != std::string_view::npos);
    pos = html.find(values[r], pos);
    FUZZ_CHECK(pos != std::string_view::npos);
  }
}

}  // namespace
}  // namespace combicalc

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace combicalc;
  const RunInput in = ReadInput(std::string_view(reinterpret_cast<const char*>(data), size));

  // The same run in both displays: the checks, notes and stops do not depend on it.
  std::optional<CCombinationResult> results[2];
  std::vector<std::string> messages[2];
  for (int d = 0; d < 2; ++d) {
    CCalcModel model;
    FillModel(in, static_cast<SymbolDisplay>(d), model);
    fuzz::CLentServices lent;
    fuzz::CWindowlessServices& services = lent.Get();
    results[d] = RunCombination(model, services);
    for (const auto& m : services.messages) messages[d].push_back(m.text);
    if (!results[d]) {
      // A stop always tells why, as an error.
      FUZZ_CHECK(!services.messages.empty() && services.messages.back().icon == MessageIcon::Error);
      for (ListKind kind : kAllKinds) {
        const CEntryList& list = model.List(kind);
        if (list.Selection()) FUZZ_CHECK(list.expressionText == list.Entry(*list.Selection()));
      }
    } else {
      FUZZ_CHECK(results[d]->Display() == static_cast<SymbolDisplay>(d));
      CheckResult(*results[d]);
    }
  }
  FUZZ_CHECK(results[0].has_value() == results[1].has_value());
  FUZZ_CHECK(messages[0] == messages[1]);
  return 0;
}
