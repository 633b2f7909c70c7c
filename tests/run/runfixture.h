/*
 * Sets up a combination run the way a user would and turns its outcome into plain UTF-8 strings
 * that tests can compare. A test fills the model's lists, types start numbers and picks an order
 * in the fake dialog, then calls Run, which works on that same model and dialog. Rows and Numbers
 * read the returned result. SetUp opens the dialog before each test body.
 */
#pragma once
// A main dialog without windows, lists filled directly, and the rows of a run
// copied out of their visits.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/combination.h"
#include "tests/support/fakedialog.h"

namespace combicalc::test {

// The same index in numbers and texts is the same part of the product.
struct RowCopy {
  int32_t row;
  std::vector<std::string> numbers;
  std::string productNumber;
  std::vector<std::string> texts;
  std::string productText;
  double value;
  bool weighed;
};

class CountingProgress : public IProgressNotices {
 public:
  void OnStart(int32_t rows) override { starts.push_back(rows); }
  void OnStep() override { ++steps; }
  std::vector<int32_t> starts;
  int steps = 0;
};

class RunFixture : public ::testing::Test {
 protected:
  void SetUp() override { dialog.Open(); }

  void Fill(ListKind kind, std::initializer_list<std::string_view> utf8) {
    for (auto e : utf8) model.List(kind).Append(Gbk(e));
  }
  // Equal entries on purpose; an n of 0 leaves the list as it was.
  void FillCopies(ListKind kind, size_t n, std::string_view utf8) {
    for (size_t i = 0; i < n; ++i) model.List(kind).Append(Gbk(utf8));
  }
  // What the user sets in the dialog before pressing OK.
  void Start(ListKind kind, std::string_view utf8, NumberingDirection d = NumberingDirection::Unchanged) {
    dialog.Type(StartField(kind), utf8);
    dialog.ClickDirection(kind, d);
  }
  void Order(std::string_view utf8) {
    dialog.FocusByUser(ControlId::OrderBox);  // the box offers what fits building block two
    dialog.ChooseOrder(utf8);
    dialog.FocusByUser(ControlId::Ok);
  }

  std::optional<CCombinationResult> Run() {
    // Drops what the setup steps logged, so that log holds only what the run itself caused.
    dialog.TakeLog();
    auto result = RunCombination(model, dialog);
    log = dialog.TakeLog();
    return result;
  }

  static std::vector<RowCopy> Rows(const CCombinationResult& result, IProgressNotices* progress = nullptr) {
    std::vector<RowCopy> rows;
    result.ForEachRow(
        [&](const CProductRow& r) {
          RowCopy c{r.row, {}, Utf8(r.productNumber), {}, Utf8(r.productText), r.value, r.weighed};
          // Only the first r.parts elements are copied: with two parts, p is 0 and 1.
          for (int p = 0; p < r.parts; ++p) {
            c.numbers.push_back(Utf8(r.partNumbers[static_cast<size_t>(p)]));
            c.texts.push_back(Utf8(r.partTexts[static_cast<size_t>(p)]));
          }
          rows.push_back(std::move(c));
        },
        progress);
    return rows;
  }

  // One number for each prepared entry of the list, not for each product.
  static std::vector<std::string> Numbers(const CCombinationResult& result, ListKind kind) {
    std::vector<std::string> out;
    for (const CPreparedEntry& e : result.Prepared(kind)) out.push_back(Utf8(e.number));
    return out;
  }

  CCalcModel model;
  // Must stay declared after model: members are constructed in this order and destroyed in
  // reverse, so the model outlives the dialog built on it.
  CFakeDialog dialog{model};
  std::vector<std::string> log;
};

inline constexpr std::string_view kOrderTB1B2 = "模板分子 + 构件一 + 构件二 —> 组合分子";
inline constexpr std::string_view kOrderB1TB2 = "构件一 + 模板分子 + 构件二 —> 组合分子";
inline constexpr std::string_view kOrderB1B2T = "构件一 + 构件二 + 模板分子 —> 组合分子";
// With two parts the block is written 构件单元一, not 构件一 as above.
inline constexpr std::string_view kOrderTB1 = "模板分子 + 构件单元一 —> 组合分子";
inline constexpr std::string_view kOrderB1T = "构件单元一 + 模板分子 —> 组合分子";

}  // namespace combicalc::test
