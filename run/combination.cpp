#include "combination.h"

#include <charconv>
#include <limits>
#include <tuple>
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

// The stop message of an entry that cannot be prepared.
std::string EntryStopMessage(std::string_view entry, const PreparedReading& reading) {
  switch (reading.outcome) {
    case EntryOutcome::Brackets:
      return runtext::BracketMessage(entry);
    case EntryOutcome::BadSymbol:
    case EntryOutcome::Unread:
      return runtext::BadSymbolMessage(entry, reading.symbol);
    case EntryOutcome::TooLarge:
    case EntryOutcome::Impossible:
      return runtext::TooLargeMessage(entry);
    case EntryOutcome::Weighed:
      break;
  }
  return {};
}

// Prepares one entry; false after an entry stop has been told.
bool PrepareListEntry(CCalcModel& model, IDialogServices& services, ListKind kind, size_t k, ResultQuantity quantity,
                      CPreparedEntry& out) {
  CEntryList& list = model.List(kind);
  const std::string entry = list.Entry(k);
  PreparedReading reading = PrepareEntry(entry, quantity);
  if (reading.Weighed()) {
    out.symbolForm = std::move(reading.symbolForm);
    out.formula = std::move(reading.formula);
    return true;
  }
  const std::string message = EntryStopMessage(entry, reading);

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
    if (!PrepareListEntry(model, services, kind, k, quantity, entry)) return false;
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
  // Most counts have one or two digits.
  if (count >= 0 && count < 10) {
    out += static_cast<char>('0' + count);
    return;
  }
  if (count >= 10 && count < 100) {
    const char digits[2] = {static_cast<char>('0' + count / 10), static_cast<char>('0' + count % 10)};
    out.append(digits, 2);
    return;
  }
  char buffer[24];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, count);
  out.append(buffer, r.ptr);
}

// Finds the product numbers that repeat without making every number. A number
// is a head (the parts' numbers but the last, joined) followed by the last
// part's number. The same number comes from two rows only when they share the
// head text and the last number's text, or when one head is a prefix of the
// other, head2 = head1 + d, and the last numbers differ by that d in front:
// last1 = d + last2. So the work goes over the distinct heads and their
// prefixes (at most 99 x 99 texts) and the repeated numbers, not over every row.
class CNumberRepeatFinder {
 public:
  CNumberRepeatFinder(const std::array<const std::vector<CPreparedEntry>*, 3>& lists, int parts)
      : m_lists(lists), m_parts(parts) {
    for (int p = 0; p < 3; ++p) {
      m_sizes[static_cast<size_t>(p)] = p < parts ? lists[static_cast<size_t>(p)]->size() : 1;
    }
    // The last part is the innermost loop: a row is head * lastCount + last.
    m_lastCount = m_sizes[static_cast<size_t>(parts - 1)];
    const size_t heads = m_sizes[0] * (parts == 3 ? m_sizes[1] : 1);
    // The maps view the texts in place: the vectors never grow past these sizes.
    m_heads.reserve(heads);
    m_lasts.reserve(m_lastCount);
    for (uint32_t h = 0; h < heads; ++h) Group(m_heads, m_headIds, HeadText(h), h);
    for (uint32_t k = 0; k < m_lastCount; ++k) Group(m_lasts, m_lastIds, std::string(Number(parts - 1, k)), k);
  }

  CRepeatedNumbers Find() {
    // Numbers that two rows with the same head and last texts share.
    for (size_t x = 0; x < m_heads.size(); ++x) {
      if (m_heads[x].rows.size() < 2) continue;
      for (size_t c = 0; c < m_lasts.size(); ++c) Add(x, c);
    }
    for (size_t c = 0; c < m_lasts.size(); ++c) {
      if (m_lasts[c].rows.size() < 2) continue;
      for (size_t x = 0; x < m_heads.size(); ++x) {
        if (m_heads[x].rows.size() < 2) Add(x, c);
      }
    }
    // A head that is a prefix of another: the rest d must start a last number.
    for (size_t x2 = 0; x2 < m_heads.size(); ++x2) {
      const std::string& text = m_heads[x2].text;
      for (size_t length = 0; length < text.size(); ++length) {
        const auto x1 = m_headIds.find(std::string_view(text).substr(0, length));
        if (x1 == m_headIds.end()) continue;
        for (const auto& [c2, c1] : Continuations(std::string_view(text).substr(length))) {
          Add(x1->second, c1);
          Add(x2, c2);
        }
      }
    }
    CRepeatedNumbers repeats;
    const Repeat* first = nullptr;
    for (const auto& [key, r] : m_repeats) {
      if (r.second == kNone) continue;  // one row only: a split seen once
      ++repeats.count;
      if (!first || r.second < first->second) first = &r;
    }
    if (first) {
      repeats.firstRow = static_cast<int32_t>(first->first) + 1;
      repeats.repeatRow = static_cast<int32_t>(first->second) + 1;
      repeats.firstParts = Parts(first->first);
      repeats.repeatParts = Parts(first->second);
      for (const std::string& part : repeats.repeatParts) repeats.number += part;
    }
    return repeats;
  }

 private:
  static constexpr uint32_t kNone = UINT32_MAX;

  struct Text {
    std::string text;
    std::vector<uint32_t> rows;  // in enumeration order
    uint64_t hash = 0;           // of the text, so that a joined text's hash is
    uint64_t power = 1;          // hash(head) * power(last) + hash(last)
  };
  struct Repeat {
    uint32_t first = kNone;   // the smallest row with the number
    uint32_t second = kNone;  // the next one
    size_t head = 0;          // a head and last text that make the number
    size_t last = 0;
  };
  static constexpr uint64_t kBase = 0x100000001B3;
  using Ids = std::unordered_map<std::string_view, size_t>;

  static void Group(std::vector<Text>& texts, Ids& ids, std::string text, uint32_t row) {
    const auto it = ids.find(text);
    if (it != ids.end()) {
      texts[it->second].rows.push_back(row);
      return;
    }
    Text t{std::move(text), {row}};
    for (const char c : t.text) {
      t.hash = t.hash * kBase + static_cast<unsigned char>(c) + 1;
      t.power *= kBase;
    }
    texts.push_back(std::move(t));
    ids.emplace(texts.back().text, texts.size() - 1);
  }

  std::string_view Number(int part, size_t i) const {
    return std::string_view((*m_lists[static_cast<size_t>(part)])[i].number);
  }
  std::string HeadText(uint32_t head) const {
    if (m_parts == 2) return std::string(Number(0, head));
    return std::string(Number(0, head / m_sizes[1])) + std::string(Number(1, head % m_sizes[1]));
  }
  std::vector<std::string> Parts(uint32_t row) const {
    const size_t head = row / m_lastCount;
    std::vector<std::string> parts;
    if (m_parts == 3) {
      parts.emplace_back(Number(0, head / m_sizes[1]));
      parts.emplace_back(Number(1, head % m_sizes[1]));
    } else {
      parts.emplace_back(Number(0, head));
    }
    parts.emplace_back(Number(m_parts - 1, row % m_lastCount));
    return parts;
  }

  // The pairs (last2, last1) of distinct last texts with last1 = d + last2.
  const std::vector<std::pair<size_t, size_t>>& Continuations(std::string_view d) {
    auto [it, inserted] = m_continuations.try_emplace(std::string(d));
    if (inserted) {
      std::string joined;
      for (size_t c2 = 0; c2 < m_lasts.size(); ++c2) {
        joined.assign(d);
        joined += m_lasts[c2].text;
        const auto c1 = m_lastIds.find(joined);
        if (c1 != m_lastIds.end()) it->second.emplace_back(c2, c1->second);
      }
    }
    return it->second;
  }

  // Counts the rows of head text x followed by last text c into their number's
  // two smallest rows.
  void Add(size_t x, size_t c) {
    const Text& head = m_heads[x];
    const Text& last = m_lasts[c];
    // Numbers are keyed by their hash; a number met again is compared byte by
    // byte, so that two numbers never share a count.
    uint64_t key = head.hash * last.power + last.hash;
    auto [it, inserted] = m_repeats.try_emplace(key, Repeat{kNone, kNone, x, c});
    while (!inserted && !SameNumber(it->second, x, c)) {
      key = key * kBase + 1;  // another number with this hash: the next key
      std::tie(it, inserted) = m_repeats.try_emplace(key, Repeat{kNone, kNone, x, c});
    }
    Repeat& r = it->second;
    auto note = [&r](uint32_t row) {
      if (row == r.first || row == r.second) return;
      if (row < r.first) {
        r.second = r.first;
        r.first = row;
      } else if (row < r.second) {
        r.second = row;
      }
    };
    const uint32_t lastCount = static_cast<uint32_t>(m_lastCount);
    note(head.rows[0] * lastCount + last.rows[0]);
    if (head.rows.size() > 1) note(head.rows[1] * lastCount + last.rows[0]);
    if (last.rows.size() > 1) note(head.rows[0] * lastCount + last.rows[1]);
  }

  // Whether head x followed by last c is the number that r was made from.
  bool SameNumber(const Repeat& r, size_t x, size_t c) const {
    const std::string& a1 = m_heads[r.head].text;
    const std::string& a2 = m_lasts[r.last].text;
    const std::string& b1 = m_heads[x].text;
    const std::string& b2 = m_lasts[c].text;
    if (a1.size() + a2.size() != b1.size() + b2.size()) return false;
    auto at = [](const std::string& first, const std::string& second, size_t i) {
      return i < first.size() ? first[i] : second[i - first.size()];
    };
    for (size_t i = 0; i < a1.size() + a2.size(); ++i) {
      if (at(a1, a2, i) != at(b1, b2, i)) return false;
    }
    return true;
  }

  std::array<const std::vector<CPreparedEntry>*, 3> m_lists;
  int m_parts;
  std::array<size_t, 3> m_sizes{};
  size_t m_lastCount = 1;
  std::vector<Text> m_heads, m_lasts;
  Ids m_headIds, m_lastIds;
  std::unordered_map<std::string, std::vector<std::pair<size_t, size_t>>> m_continuations;
  std::unordered_map<uint64_t, Repeat> m_repeats;
};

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
  if (numbered) {
    std::array<const std::vector<CPreparedEntry>*, 3> lists{};
    for (size_t p = 0; p < 3; ++p) lists[p] = &result.m_prepared[Index(result.m_partKinds[p])];
    result.m_repeats = CNumberRepeatFinder(lists, result.m_parts).Find();
  }
  return result;
}

void TellRepeatedNumbers(const CCombinationResult& result, IDialogServices& services) {
  const CRepeatedNumbers& repeats = result.RepeatedNumbers();
  if (repeats.count == 0) return;
  services.Message(runtext::RepeatedNumbersMessage(repeats.count, repeats.number, repeats.firstRow, repeats.firstParts,
                                                   repeats.repeatRow, repeats.repeatParts),
                   TextGbk(modeltext::kCaptionNote), MessageIcon::Information);
}

int32_t CCombinationResult::RowCount() const {
  int64_t rows = 1;
  for (int p = 0; p < m_parts; ++p)
    rows *= static_cast<int64_t>(m_prepared[Index(m_partKinds[static_cast<size_t>(p)])].size());
  return static_cast<int32_t>(rows);
}

LiteralProduct MakeProductLiteral(const std::vector<const CPreparedEntry*>& parts, ResultQuantity quantity,
                                  bool withSymbolText) {
  const int32_t waters = static_cast<int32_t>(parts.size()) - 1;
  LiteralProduct product;

  std::string text;
  for (const CPreparedEntry* p : parts) text += p->formula;
  PreparedReading reading = PrepareProduct(text, quantity, waters);
  product.weighed = reading.Weighed();
  if (product.weighed) product.value = reading.value;
  product.formula = std::move(reading.formula);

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
  CProductMaker(const CCombinationResult& result, const std::vector<std::string>& symbolNames)
      : m_quantity(result.Quantity()),
        m_withSymbols(result.Display() == SymbolDisplay::Symbol),
        m_waters(result.Parts() - 1),
        m_symbolTotals(symbolNames.size(), 0),
        m_symbolSeen(symbolNames.size(), 0),
        m_symbolWater(symbolNames.size(), 0) {
    // What taking the waters off changes in a symbol's count.
    for (size_t id = 0; id < symbolNames.size(); ++id) {
      if (symbolNames[id] == "H") m_symbolWater[id] = 2 * m_waters;
      if (symbolNames[id] == "O") m_symbolWater[id] = m_waters;
    }
  }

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
    for (int p = 0; p < count; ++p) {
      if (!parts[static_cast<size_t>(p)]->regularFormula) return false;
    }
    // The totals of the elements present, in the order they first appear;
    // the table of totals is cleared again for the next product.
    int order[kElementCount];
    int orderSize = 0;
    int64_t* const totals = m_totals.data();
    for (int p = 0; p < count; ++p) {
      for (const auto& [element, n] : parts[static_cast<size_t>(p)]->elements) {
        if (!m_seen[element]) {
          m_seen[element] = true;
          order[orderSize++] = element;
        }
        totals[element] += n;
      }
    }
    const int64_t hydrogen = totals[kHydrogen];
    const int64_t oxygen = totals[kOxygen];
    int64_t orderTotals[kElementCount];
    bool fits = true;
    for (int i = 0; i < orderSize; ++i) {
      orderTotals[i] = totals[order[i]];
      totals[order[i]] = 0;
      m_seen[order[i]] = false;
      // Propyl and praseodymium share a symbol; a formula holding it is read the literal way.
      fits = fits && orderTotals[i] <= kInt32Max && order[i] != kPraseodymium;
    }
    if (!fits) return false;
    // The water comes off an element that is present; an absent one counts 0,
    // so its shortfall alone makes the product impossible.
    weighed = hydrogen >= 2 * m_waters && oxygen >= m_waters;

    formula.clear();
    float sum = 0.0f;
    for (int i = 0; i < orderSize; ++i) {
      const int e = order[i];
      int64_t n = orderTotals[i];
      if (e == kHydrogen && n != 0) n -= 2 * m_waters;
      if (e == kOxygen && n != 0) n -= m_waters;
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
        const int64_t n = m_symbolTotals[id] - m_symbolWater[id];
        if (n == 0) continue;
        symbolText += symbolNames[id];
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
  std::array<int64_t, kElementCount> m_totals{};
  std::array<bool, kElementCount> m_seen{};
  std::vector<int64_t> m_symbolTotals;
  std::vector<uint8_t> m_symbolSeen;
  std::vector<int64_t> m_symbolWater;
  std::vector<uint32_t> m_symbolOrder;
};

}  // namespace

void CCombinationResult::ForEachRow(const std::function<void(const CProductRow&)>& visit,
                                    IProgressNotices* progress) const {
  if (progress) progress->OnStart(RowCount());
  Enumerate(1, RowCount(), visit, progress);
}

void CCombinationResult::ForEachRow(int32_t firstRow, int32_t count,
                                    const std::function<void(const CProductRow&)>& visit) const {
  const int32_t rows = RowCount();
  if (firstRow < 1 || firstRow > rows || count <= 0) return;
  Enumerate(firstRow, std::min(count, rows - firstRow + 1), visit, nullptr);
}

void CCombinationResult::Enumerate(int32_t firstRow, int32_t count,
                                   const std::function<void(const CProductRow&)>& visit,
                                   IProgressNotices* progress) const {
  const std::vector<CPreparedEntry>& outer = m_prepared[Index(m_partKinds[0])];
  const std::vector<CPreparedEntry>& second = m_prepared[Index(m_partKinds[1])];
  const std::vector<CPreparedEntry>& third = m_prepared[Index(m_partKinds[2])];
  // In loop order: the first part is the outer loop, the last part the inner loop.
  const size_t middleSize = m_parts == 3 ? second.size() : 1;
  const std::vector<CPreparedEntry>& inner = m_parts == 3 ? third : second;
  if (count <= 0 || inner.empty() || middleSize == 0) return;

  CProductMaker maker(*this, m_symbolNames);
  CProductRow row;
  row.parts = m_parts;
  row.row = firstRow - 1;
  std::string productNumber;
  std::array<const CPreparedEntry*, 3> parts{};
  // The loop indices of the first row: the row number in mixed radix.
  const auto skipped = static_cast<size_t>(firstRow - 1);
  size_t k0 = skipped % inner.size();
  size_t j0 = skipped / inner.size() % middleSize;
  int32_t left = count;
  for (size_t i = skipped / inner.size() / middleSize; i < outer.size(); ++i) {
    for (size_t j = j0; j < middleSize; ++j) {
      for (size_t k = k0; k < inner.size(); ++k) {
        parts[0] = &outer[i];
        row.partIndices[0] = static_cast<int32_t>(i);
        if (m_parts == 3) {
          parts[1] = &second[j];
          parts[2] = &third[k];
          row.partIndices[1] = static_cast<int32_t>(j);
          row.partIndices[2] = static_cast<int32_t>(k);
        } else {
          parts[1] = &inner[k];
          row.partIndices[1] = static_cast<int32_t>(k);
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
        row.value = m_rowValues && maker.weighed ? m_rowValues(row.row) : maker.value;
        row.weighed = maker.weighed;
        visit(row);
        if (progress) progress->OnStep();
        if (--left == 0) return;
      }
      k0 = 0;
    }
    j0 = 0;
  }
}

}  // namespace combicalc
