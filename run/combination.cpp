#include "combination.h"

#include <charconv>
#include <limits>
#include <unordered_map>

#include "chem/chem.h"
#include "io/gbk.h"
#include "model/texts.h"
#include "texts.h"

namespace combicalc {
namespace {

constexpr int kHydrogen = 0;  // element positions
constexpr int kOxygen = 7;
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

// Shows a message of the checks, then the page and the field it concerns.
void Tell(IDialogServices& services, std::string_view text, std::string_view caption, MessageIcon icon,
          std::optional<ListKind> page, ControlId focus) {
  services.Message(TextGbk(text), TextGbk(caption), icon);
  if (page) {
    services.SelectTab(*page);
    services.ShowPage(*page);
  }
  services.FocusField(focus);
}

void Stop(IDialogServices& services, std::string_view text, std::string_view caption, std::optional<ListKind> page,
          ControlId focus) {
  Tell(services, text, caption, MessageIcon::Error, page, focus);
}

// The checks before preparation; false at the first stop. Sets numbered and the order.
bool CheckRun(CCalcModel& model, IDialogServices& services, bool& numbered, const OrderInfo*& order) {
  using namespace runtext;
  using modeltext::kCaptionError;
  using modeltext::kCaptionNote;
  using modeltext::kCaptionWarning;
  const size_t templates = model.List(ListKind::Template).Count();
  const size_t block1 = model.List(ListKind::Block1).Count();
  const size_t block2 = model.List(ListKind::Block2).Count();

  if (templates == 0) {
    Stop(services, kNoTemplate, kCaptionError, ListKind::Template, ControlId::TemplateExpression);
    return false;
  }
  if (block1 == 0) {
    Stop(services, kNoBlock1, kCaptionWarning, ListKind::Block1, ControlId::Block1Expression);
    return false;
  }
  if (block2 == 0) {
    // A two-part run; the focus goes where entries of building block two would be typed.
    Tell(services, kNoBlock2, kCaptionNote, MessageIcon::Question, ListKind::Block2, ControlId::Block2Expression);
  }
  if (templates > kMaxEntriesPerList) {
    Stop(services, kTooManyTemplates, kCaptionError, ListKind::Template, ControlId::TemplateExpression);
    return false;
  }
  if (block1 > kMaxEntriesPerList) {
    Stop(services, kTooManyBlock1, kCaptionError, ListKind::Block1, ControlId::Block1Expression);
    return false;
  }
  if (block2 > kMaxEntriesPerList) {
    Stop(services, kTooManyBlock2, kCaptionError, ListKind::Block2, ControlId::Block2Expression);
    return false;
  }

  // What the fields show counts from here on, whatever the copy reports.
  static_cast<void>(services.ReadFields());

  const bool startT = !model.List(ListKind::Template).startNumber.empty();
  const bool startB1 = !model.List(ListKind::Block1).startNumber.empty();
  const bool startB2 = !model.List(ListKind::Block2).startNumber.empty();
  if (!startT && !startB1 && !startB2) {
    Tell(services, kNoNumbers, kCaptionNote, MessageIcon::Question, std::nullopt, ControlId::OrderBox);
  }
  if (!startT && (startB1 || startB2)) {
    Stop(services, kTemplateNotNumbered, kCaptionWarning, ListKind::Template, ControlId::TemplateStart);
    return false;
  }
  if (!startB1 && startT) {
    Stop(services, kBlock1NotNumbered, kCaptionWarning, ListKind::Block1, ControlId::Block1Start);
    return false;
  }
  if (!startB2 && block2 > 0 && startT) {
    Stop(services, kBlock2NotNumbered, kCaptionWarning, ListKind::Block2, ControlId::Block2Start);
    return false;
  }
  if (model.combinationOrder.empty()) {
    Stop(services, kNoOrder, kCaptionWarning, std::nullopt, ControlId::OrderBox);
    return false;
  }
  order = FindOrder(model.combinationOrder);
  if (!order || (order->partCount == 2 && block2 > 0) || (order->partCount == 3 && block2 == 0)) {
    Stop(services, kWrongOrder, kCaptionWarning, std::nullopt, ControlId::OrderBox);
    return false;
  }
  numbered = startT;
  return true;
}

// A start text that is a whole signed decimal integer numbers by counting.
std::optional<int64_t> IntegerStart(std::string_view s) {
  std::string_view digits = s.starts_with('-') ? s.substr(1) : s;
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  int64_t value = 0;
  const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || ptr != s.data() + s.size() || value < std::numeric_limits<int32_t>::min() ||
      value > kInt32Max) {
    return std::nullopt;
  }
  return value;
}

// Reads a symbol form back into (symbol, count) pairs when it is made of letter
// symbols and plain counts, so that joined symbol forms read as their pairs one
// after the other.
bool ReadRegularSymbolForm(std::string_view form, std::vector<std::pair<std::string_view, int32_t>>& pairs) {
  pairs.clear();
  size_t i = 0;
  std::string rebuilt;
  while (i < form.size()) {
    const size_t start = i;
    if (!IsAsciiUpper(static_cast<unsigned char>(form[i]))) return false;
    ++i;
    while (i < form.size() && form[i] >= 'a' && form[i] <= 'z') ++i;
    const std::string_view symbol = form.substr(start, i - start);
    const size_t digits = i;
    while (i < form.size() && IsAsciiDigit(static_cast<unsigned char>(form[i]))) ++i;
    int64_t count = 1;
    if (i > digits) {
      if (i - digits > 10) return false;
      std::from_chars(form.data() + digits, form.data() + i, count);
      if (count > kInt32Max) return false;
    }
    rebuilt.append(symbol);
    if (count != 1) rebuilt += std::to_string(count);
    pairs.emplace_back(symbol, static_cast<int32_t>(count));
  }
  return rebuilt == form;
}

// Prepares one entry; false after an entry stop has been told.
bool PrepareEntry(CCalcModel& model, IDialogServices& services, ListKind kind, size_t k, ResultQuantity quantity,
                  CPreparedEntry& out) {
  CEntryList& list = model.List(kind);
  const std::string entry = list.Entry(k);
  std::string message;
  std::string text = entry;
  const std::string_view status = NormalizeExpression(text);
  if (status == kStatusBrackets) {
    message = runtext::BracketMessage(entry);
  } else if (status == kStatusTooLarge) {
    message = runtext::TooLargeMessage(entry);
  } else if (auto symbolForm = ExpandSymbols(text)) {
    out.symbolForm = std::move(*symbolForm);
    std::string bad;
    const double value = WeighFormula(text, quantity, bad);
    if (value == kBadSymbolValue) {
      message = runtext::BadSymbolMessage(entry, bad);
    } else if (value == kTooLargeValue) {
      message = runtext::TooLargeMessage(entry);
    } else {
      out.formula = std::move(text);
    }
  } else {
    message = runtext::TooLargeMessage(entry);
  }
  if (message.empty()) return true;

  list.Select(k);
  list.expressionText = entry;
  services.Message(message, TextGbk(modeltext::kCaptionError), MessageIcon::Error);
  services.SelectTab(kind);
  services.ShowPage(kind);
  services.FocusField(ExpressionField(kind));
  services.ShowFields();
  return false;
}

// Numbers and prepares the entries of one list; false at a stop.
bool PrepareList(CCalcModel& model, IDialogServices& services, ListKind kind, ResultQuantity quantity,
                 std::vector<CPreparedEntry>& prepared) {
  CEntryList& list = model.List(kind);
  const std::optional<int64_t> counter = IntegerStart(list.startNumber);
  const NumberingDirection direction = list.direction;
  std::string status(kStatusNoError);
  prepared.resize(list.Count());
  for (size_t k = 0; k < list.Count(); ++k) {
    CPreparedEntry& entry = prepared[k];
    const int64_t step = static_cast<int64_t>(k);
    if (counter && direction == NumberingDirection::Increase) {
      entry.number = std::to_string(*counter + step);
    } else if (counter && direction == NumberingDirection::Decrease) {
      entry.number = std::to_string(*counter - step);
    } else {
      // Integer numbering with Unchanged keeps the text as typed; code numbering
      // gives the current code and steps the start number held in the model.
      entry.number = list.startNumber;
      if (!counter && direction != NumberingDirection::Unchanged) {
        StepCode(list.startNumber, direction == NumberingDirection::Increase ? +1 : -1, kind, status, services);
        if (status == kStatusCodeError) {
          services.SelectTab(kind);
          services.ShowPage(kind);
          services.FocusField(StartField(kind));
          return false;
        }
      }
    }
    if (!PrepareEntry(model, services, kind, k, quantity, entry)) return false;
  }
  return true;
}

// Builds the pair tables that let products be made without reading their text.
void IndexPrepared(std::vector<CPreparedEntry>& entries, std::vector<std::string>& symbolNames,
                   std::unordered_map<std::string, uint32_t>& symbolIds) {
  PairReading reading;
  std::vector<std::pair<std::string_view, int32_t>> symbolPairs;
  for (CPreparedEntry& e : entries) {
    // The formula leaves counts of 1 out; normalising writes them again.
    std::string formula = e.formula;
    e.regularFormula = NormalizeExpression(formula) == kStatusAllRight;
    ReadPairs(formula, reading, false);
    for (const Pair& p : reading.pairs) {
      const int element = FindElement(p.symbol);
      e.regularFormula = e.regularFormula && element >= 0 && p.count > 0;
      e.elements.emplace_back(static_cast<uint8_t>(element < 0 ? 0 : element), p.count);
    }
    e.regularSymbolForm = ReadRegularSymbolForm(e.symbolForm, symbolPairs);
    if (!e.regularSymbolForm) continue;
    for (const auto& [symbol, count] : symbolPairs) {
      auto [it, inserted] = symbolIds.try_emplace(std::string(symbol), static_cast<uint32_t>(symbolNames.size()));
      if (inserted) symbolNames.emplace_back(symbol);
      e.symbols.emplace_back(it->second, count);
    }
  }
}

void AppendCount(std::string& out, int64_t count) {
  char buffer[24];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, count);
  out.append(buffer, r.ptr);
}

}  // namespace

std::optional<CCombinationResult> RunCombination(CCalcModel& model, IDialogServices& services) {
  bool numbered = false;
  const OrderInfo* order = nullptr;
  if (!CheckRun(model, services, numbered, order)) return std::nullopt;

  CCombinationResult result;
  result.m_numbered = numbered;
  result.m_parts = order->partCount;
  result.m_partKinds = order->parts;
  result.m_quantity = model.resultQuantity;
  result.m_decimals = std::clamp(model.decimalPlaces, 0, 9);
  result.m_display = model.symbolDisplay;

  std::unordered_map<std::string, uint32_t> symbolIds;
  for (ListKind kind : kAllKinds) {
    if (kind == ListKind::Block2 && order->partCount == 2) continue;
    auto& prepared = result.m_prepared[Index(kind)];
    if (!PrepareList(model, services, kind, model.resultQuantity, prepared)) return std::nullopt;
    IndexPrepared(prepared, result.m_symbolNames, symbolIds);
  }
  return result;
}

int32_t CCombinationResult::RowCount() const {
  int64_t rows = 1;
  for (int p = 0; p < m_parts; ++p) rows *= static_cast<int64_t>(m_prepared[Index(m_partKinds[static_cast<size_t>(p)])].size());
  return static_cast<int32_t>(rows);
}

LiteralProduct MakeProductLiteral(const std::vector<const CPreparedEntry*>& parts, ResultQuantity quantity,
                                  bool withSymbolText) {
  const int32_t waters = static_cast<int32_t>(parts.size()) - 1;
  LiteralProduct product;

  std::string text;
  for (const CPreparedEntry* p : parts) text += p->formula;
  product.weighed = false;
  if (NormalizeExpression(text) == kStatusAllRight && ExpandSymbols(text) && RemoveWater(text, waters)) {
    // A count below zero cannot be read back as a count; such a product cannot be weighed.
    if (text.find('-') == std::string::npos) {
      std::string bad;
      const double value = WeighFormula(text, quantity, bad);
      product.weighed = value != kBadSymbolValue && value != kTooLargeValue;
      if (product.weighed) product.value = value;
    }
  }
  product.formula = std::move(text);

  if (withSymbolText) {
    std::string joined;
    for (const CPreparedEntry* p : parts) joined += p->symbolForm;
    static_cast<void>(NormalizeExpression(joined));
    if (auto r = ExpandSymbols(joined)) {
      std::string symbolText = std::move(*r);
      static_cast<void>(NormalizeExpression(symbolText));
      static_cast<void>(RemoveWater(symbolText, waters));
      product.symbolText = std::move(symbolText);
    } else {
      product.symbolText = std::move(joined);
    }
  }
  return product;
}

namespace {

// Makes products from the prepared pair tables: the parts' counts are summed in
// the order of first occurrence, the water is taken off and the sum weighed in
// single precision in that order, exactly as the literal steps do. Products that
// leave the simple case (counts near the 32-bit limit, irregular symbol forms)
// are made the literal way.
class CProductMaker {
 public:
  CProductMaker(const CCombinationResult& result, size_t symbolCount)
      : m_quantity(result.Quantity()),
        m_withSymbols(result.Display() == SymbolDisplay::Symbol),
        m_waters(result.Parts() - 1),
        m_symbolTotals(symbolCount, 0),
        m_symbolSeen(symbolCount, 0) {}

  // Fills formula, symbolText, value and weighed for the parts.
  void Make(const std::array<const CPreparedEntry*, 3>& parts, int count, const std::vector<std::string>& symbolNames) {
    bool literal = !MakeFormula(parts, count);
    if (m_withSymbols && !literal) literal = !MakeSymbolText(parts, count, symbolNames);
    if (literal) {
      const LiteralProduct p = MakeProductLiteral({parts.begin(), parts.begin() + count}, m_quantity, m_withSymbols);
      formula = p.formula;
      symbolText = p.symbolText;
      value = p.value;
      weighed = p.weighed;
    }
  }

  std::string formula;
  std::string symbolText;
  double value = 0;
  bool weighed = true;

 private:
  bool MakeFormula(const std::array<const CPreparedEntry*, 3>& parts, int count) {
    int order[kElementCount];
    int orderSize = 0;
    int64_t totals[kElementCount] = {};
    bool seen[kElementCount] = {};
    for (int p = 0; p < count; ++p) {
      if (!parts[static_cast<size_t>(p)]->regularFormula) return false;
      for (const auto& [element, n] : parts[static_cast<size_t>(p)]->elements) {
        if (!seen[element]) {
          seen[element] = true;
          order[orderSize++] = element;
        }
        totals[element] += n;
      }
    }
    for (int i = 0; i < orderSize; ++i) {
      // Propyl and praseodymium share a symbol; a formula holding it is read the literal way.
      if (totals[order[i]] > kInt32Max || order[i] == kPraseodymium) return false;
    }
    if (totals[kHydrogen] != 0) totals[kHydrogen] -= 2 * m_waters;
    if (totals[kOxygen] != 0) totals[kOxygen] -= m_waters;

    formula.clear();
    weighed = totals[kHydrogen] >= 0 && totals[kOxygen] >= 0;
    float sum = 0.0f;
    for (int i = 0; i < orderSize; ++i) {
      const int e = order[i];
      const int64_t n = totals[e];
      if (n == 0) continue;
      formula.append(ElementTable[static_cast<size_t>(e)].symbol);
      if (!weighed || n != 1) AppendCount(formula, n);
      sum = sum + static_cast<float>(static_cast<double>(n) * ElementValue(e, m_quantity));
    }
    value = weighed ? static_cast<double>(sum) : 0.0;
    return true;
  }

  bool MakeSymbolText(const std::array<const CPreparedEntry*, 3>& parts, int count,
                      const std::vector<std::string>& symbolNames) {
    m_symbolOrder.clear();
    int64_t all = 0;
    bool ok = true;
    for (int p = 0; p < count && ok; ++p) {
      const CPreparedEntry& part = *parts[static_cast<size_t>(p)];
      ok = part.regularSymbolForm;
      for (const auto& [id, n] : part.symbols) {
        if (!m_symbolSeen[id]) {
          m_symbolSeen[id] = 1;
          m_symbolOrder.push_back(id);
        }
        m_symbolTotals[id] += n;
        all += n;
      }
    }
    // The expansion of the joined text multiplies counts by up to 14; far below
    // the 32-bit limit nothing can overflow, and the literal way handles the rest.
    ok = ok && all <= kInt32Max / 16;
    if (ok) {
      symbolText.clear();
      for (uint32_t id : m_symbolOrder) {
        const std::string& name = symbolNames[id];
        int64_t n = m_symbolTotals[id];
        if (name == "H") n -= 2 * m_waters;
        if (name == "O") n -= m_waters;
        if (n == 0) continue;
        symbolText += name;
        AppendCount(symbolText, n);
      }
    }
    for (uint32_t id : m_symbolOrder) {
      m_symbolTotals[id] = 0;
      m_symbolSeen[id] = 0;
    }
    return ok;
  }

  static constexpr int kPraseodymium = 58;

  ResultQuantity m_quantity;
  bool m_withSymbols;
  int64_t m_waters;
  std::vector<int64_t> m_symbolTotals;
  std::vector<uint8_t> m_symbolSeen;
  std::vector<uint32_t> m_symbolOrder;
};

}  // namespace

void CCombinationResult::ForEachRow(const std::function<void(const CProductRow&)>& visit,
                                    IProgressNotices* progress) const {
  const int32_t rows = RowCount();
  if (progress) progress->OnStart(rows);

  const std::vector<CPreparedEntry>& outer = m_prepared[Index(m_partKinds[0])];
  const std::vector<CPreparedEntry>& second = m_prepared[Index(m_partKinds[1])];
  const std::vector<CPreparedEntry>& third = m_prepared[Index(m_partKinds[2])];
  // In loop order: the first part is the outer loop, the last part the inner loop.
  const size_t middleSize = m_parts == 3 ? second.size() : 1;
  const std::vector<CPreparedEntry>& inner = m_parts == 3 ? third : second;

  CProductMaker maker(*this, m_symbolNames.size());
  CProductRow row;
  row.parts = m_parts;
  std::string productNumber;
  std::array<const CPreparedEntry*, 3> parts{};
  for (size_t i = 0; i < outer.size(); ++i) {
    for (size_t j = 0; j < middleSize; ++j) {
      for (size_t k = 0; k < inner.size(); ++k) {
        parts[0] = &outer[i];
        if (m_parts == 3) {
          parts[1] = &second[j];
          parts[2] = &third[k];
        } else {
          parts[1] = &inner[k];
        }
        maker.Make(parts, m_parts, m_symbolNames);
        ++row.row;
        productNumber.clear();
        for (int p = 0; p < m_parts; ++p) {
          const CPreparedEntry& part = *parts[static_cast<size_t>(p)];
          row.partNumbers[static_cast<size_t>(p)] = part.number;
          row.partTexts[static_cast<size_t>(p)] = m_display == SymbolDisplay::Symbol ? part.symbolForm : part.formula;
          productNumber += part.number;
        }
        row.productNumber = productNumber;
        row.productText = m_display == SymbolDisplay::Symbol ? maker.symbolText : maker.formula;
        row.productFormula = maker.formula;
        row.value = maker.value;
        row.weighed = maker.weighed;
        visit(row);
        if (progress) progress->OnStep();
      }
    }
  }
}

}  // namespace combicalc
