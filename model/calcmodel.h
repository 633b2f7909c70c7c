#pragma once
// What the main dialog holds between two commands: the three entry lists with
// their numbering settings, and the options of the combination run.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "chem/tables.h"
#include "dialogservices.h"
#include "listkind.h"

namespace combicalc {

enum class NumberingDirection : int32_t { Increase = 0, Unchanged = 1, Decrease = 2 };
enum class SymbolDisplay : int32_t { NonSymbol = 0, Symbol = 1 };

// Told of every change of the entries or the selection of a list, so that a
// view can follow without copying the list after each command.
class IEntryListObserver {
 public:
  virtual ~IEntryListObserver() = default;
  virtual void OnEntryInserted(ListKind kind, size_t index) = 0;
  virtual void OnEntryReplaced(ListKind kind, size_t index) = 0;
  virtual void OnEntryRemoved(ListKind kind, size_t index) = 0;
  virtual void OnEntriesCleared(ListKind kind) = 0;
  virtual void OnSelectionChanged(ListKind kind) = 0;
};

// One list of molecular expressions (GBK texts), in the order the user placed
// them, with its selection and the texts of its page's fields. Operations given
// an index outside the list do nothing.
class CEntryList {
 public:
  explicit CEntryList(ListKind kind) : m_kind(kind) {}

  ListKind Kind() const { return m_kind; }
  size_t Count() const { return m_entries.size(); }
  const std::string& Entry(size_t index) const { return m_entries[index]; }
  const std::vector<std::string>& Entries() const { return m_entries; }

  // The index of the first entry equal to text, ignoring the case of Latin
  // letters (nh3 finds NH3); nothing when there is none. A text that no entry
  // equals is told in the time of reading it, whatever the length of the list.
  std::optional<size_t> FindExact(std::string_view text) const;

  // Adds text after the last entry; returns its index.
  size_t Append(std::string text);
  // Puts text at index; the entry there and all after it move down by one.
  // index == Count() appends.
  void InsertAt(size_t index, std::string text);
  void ReplaceAt(size_t index, std::string text);
  void RemoveAt(size_t index);
  void Clear();

  std::optional<size_t> Selection() const { return m_selection; }
  // Sets the selection; an index outside the list selects nothing.
  void Select(std::optional<size_t> index);

  void SetObserver(IEntryListObserver* observer) { m_observer = observer; }

  // The fields of the list's page.
  std::string expressionText;
  std::string startNumber;  // at most 7 characters when typed
  NumberingDirection direction = NumberingDirection::Unchanged;
  std::string countText;  // as last set by RefreshCounts

 private:
  void CountKey(std::string_view entry);
  void UncountKey(std::string_view entry);

  ListKind m_kind;
  std::vector<std::string> m_entries;
  // How many entries have each key, a hash that entries equal but for the
  // case of Latin letters share: the duplicate check of each added line would
  // otherwise compare it with every entry, an import of n lines taking time in
  // n squared.
  std::unordered_map<uint64_t, size_t> m_keyCounts;
  std::optional<size_t> m_selection;
  IEntryListObserver* m_observer = nullptr;
};

class CCalcModel {
 public:
  CCalcModel() = default;
  CCalcModel(const CCalcModel&) = delete;
  CCalcModel& operator=(const CCalcModel&) = delete;

  CEntryList& List(ListKind kind) { return m_lists[Index(kind)]; }
  const CEntryList& List(ListKind kind) const { return m_lists[Index(kind)]; }

  void SetObserver(IEntryListObserver* observer);

  // Sets the count text of the list and the combination count text.
  void RefreshCounts(ListKind kind);

  // The list whose expression field last received the focus; import and export act on it.
  std::optional<ListKind> currentList;
  // The text of the chosen item of the order box; empty when nothing is chosen.
  std::string combinationOrder;
  SymbolDisplay symbolDisplay = SymbolDisplay::NonSymbol;
  std::string combinationCount;  // as last set by RefreshCounts
  ResultQuantity resultQuantity = ResultQuantity::Weight;
  int32_t decimalPlaces = 4;  // 0 to 9

 private:
  std::array<CEntryList, 3> m_lists = {CEntryList(ListKind::Template), CEntryList(ListKind::Block1),
                                       CEntryList(ListKind::Block2)};
};

// The number of combinations as decimal text: n(T) x n(B1) x n(B2), leaving
// building block two out while it is empty.
std::string CombinationCountText(const CCalcModel& model);

// A combination order: its text in the order box and the lists of a product.
struct OrderInfo {
  std::string text;               // GBK
  std::array<ListKind, 3> parts;  // in part order; the first is the outer loop
  int partCount;                  // 2 or 3
};
const std::array<OrderInfo, 5>& CombinationOrders();
// The order whose GBK text is text; nothing for any other text.
const OrderInfo* FindOrder(std::string_view gbkText);
// The GBK texts the order box offers: the three three-part orders while
// building block two has entries, otherwise the two two-part orders.
std::vector<std::string> OrderBoxItems(const CCalcModel& model);

// The status text a failed code step leaves.
inline constexpr std::string_view kStatusCodeError = "CodeError";
inline constexpr std::string_view kStatusNoError = "NoError";

// Steps a numbering code one up (direction +1) or down (-1):
//  - a single letter moves within its case without wrapping; a single digit fails;
//  - a last letter moves with wrap-around, carrying into the character before it;
//  - a last digit after a letter is stepped as a number (A9 up is A10, A0 down A-1);
//  - a trailing run of two or more digits is stepped as a number without leading
//    zeros (A09 up is A10, A100 down A99, 00 down -1).
// On failure (a character that is neither a letter nor a digit, or a step out
// of the letters) the code stays as it was, status becomes kStatusCodeError, the
// list's message is shown and the focus goes to its start-number field.
// An empty code stays empty.
void StepCode(std::string& code, int direction, ListKind kind, std::string& status, IDialogServices& services);

// The message shown when a start-number field holds more than 7 characters.
inline constexpr int kStartNumberMaxChars = 7;
std::string TooManyCharsMessage();

}  // namespace combicalc
