/*
 * Holds the entry lists and the rules for combining them and for stepping start codes. Each change
 * to a list adjusts its entries, a count of case-folded keys and the selection together, and then
 * tells the observer, which therefore sees the finished state. The combination count and the
 * orders on offer are worked out from the list sizes, with an empty Block2 list meaning two-part
 * combinations. StepCode moves a code up or down by one and turns a code that cannot move into a
 * status, a message and a focus change.
 */
#include "calcmodel.h"

#include <algorithm>

#include "io/gbk.h"
#include "texts.h"

namespace combicalc {
namespace {

// Compares two GBK texts ignoring the case of ASCII letters; the second byte of
// a double-byte character is compared exactly even when it has a letter's value.
bool EqualIgnoringLatinCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  GbkWalker walker;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[i]);
    // The walker must see each byte, so it is advanced before the shortcut for equal bytes;
    // skipping one would lose track of the second bytes.
    const bool trail = walker.Next(ca);
    if (ca == cb) continue;
    if (trail || !IsAsciiLetter(ca) || !IsAsciiLetter(cb) || (ca | 0x20) != (cb | 0x20)) return false;
  }
  return true;
}

// FNV-1a over the text with the Latin letters in lower case, the second bytes
// of double-byte characters as they are: texts that EqualIgnoringLatinCase finds
// equal have the same key.
uint64_t FoldedKey(std::string_view text) {
  uint64_t key = 14695981039346656037u;
  GbkWalker walker;
  for (const char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (!walker.Next(c) && IsAsciiUpper(c)) c = static_cast<unsigned char>(c | 0x20);
    key = (key ^ c) * 1099511628211u;
  }
  return key;
}

}  // namespace

// The key count rules out most absent texts without a scan. A key that is present may still belong
// to a different text with the same hash, so the entries are compared too; among duplicates the
// first index is returned.
std::optional<size_t> CEntryList::FindExact(std::string_view text) const {
  if (!m_keyCounts.contains(FoldedKey(text))) return std::nullopt;
  for (size_t i = 0; i < m_entries.size(); ++i) {
    if (EqualIgnoringLatinCase(m_entries[i], text)) return i;
  }
  return std::nullopt;
}

void CEntryList::CountKey(std::string_view entry) { ++m_keyCounts[FoldedKey(entry)]; }

// Entries that differ just in case share a key, so the key goes away when the last of them does.
// Call it while the old text is still at hand.
void CEntryList::UncountKey(std::string_view entry) {
  const auto found = m_keyCounts.find(FoldedKey(entry));
  if (found != m_keyCounts.end() && --found->second == 0) m_keyCounts.erase(found);
}

size_t CEntryList::Append(std::string text) {
  CountKey(text);
  m_entries.push_back(std::move(text));
  if (m_observer) m_observer->OnEntryInserted(m_kind, m_entries.size() - 1);
  return m_entries.size() - 1;
}

// An index equal to the size appends; a larger one is ignored without a notification.
void CEntryList::InsertAt(size_t index, std::string text) {
  if (index > m_entries.size()) return;
  CountKey(text);
  m_entries.insert(m_entries.begin() + static_cast<ptrdiff_t>(index), std::move(text));
  // Keeps the same entry selected: with entry 2 selected, an insertion at 2 moves the selection to
  // 3, one at 3 leaves it.
  if (m_selection && *m_selection >= index) ++*m_selection;
  if (m_observer) m_observer->OnEntryInserted(m_kind, index);
}

void CEntryList::ReplaceAt(size_t index, std::string text) {
  if (index >= m_entries.size()) return;
  // The old key has to be uncounted before the text is overwritten, or FindExact would keep
  // scanning for a text that is gone.
  UncountKey(m_entries[index]);
  CountKey(text);
  m_entries[index] = std::move(text);
  if (m_observer) m_observer->OnEntryReplaced(m_kind, index);
}

void CEntryList::RemoveAt(size_t index) {
  if (index >= m_entries.size()) return;
  UncountKey(m_entries[index]);
  m_entries.erase(m_entries.begin() + static_cast<ptrdiff_t>(index));
  // Removing the selected entry leaves nothing selected; removing an earlier one shifts the
  // selection down. The observer hears of this through OnEntryRemoved, with no separate
  // OnSelectionChanged.
  if (m_selection) {
    if (*m_selection == index) {
      m_selection.reset();
    } else if (*m_selection > index) {
      --*m_selection;
    }
  }
  if (m_observer) m_observer->OnEntryRemoved(m_kind, index);
}

void CEntryList::Clear() {
  m_entries.clear();
  m_keyCounts.clear();
  m_selection.reset();
  if (m_observer) m_observer->OnEntriesCleared(m_kind);
}

// An index past the end clears the selection. The observer is told even when the selection stays
// the same.
void CEntryList::Select(std::optional<size_t> index) {
  if (index && *index >= m_entries.size()) index.reset();
  m_selection = index;
  if (m_observer) m_observer->OnSelectionChanged(m_kind);
}

void CCalcModel::SetObserver(IEntryListObserver* observer) {
  for (CEntryList& list : m_lists) list.SetObserver(observer);
}

// The combination count depends on all the lists, so it is renewed whichever list changed. The
// list methods above do not update either text.
void CCalcModel::RefreshCounts(ListKind kind) {
  List(kind).countText = std::to_string(List(kind).Count());
  combinationCount = CombinationCountText(*this);
}

std::string CombinationCountText(const CCalcModel& model) {
  // Lists have no fixed size, so the product is taken in 128 bits.
  __extension__ using Wide = unsigned __int128;
  // The cast widens the first factor so that the product is not cut to 64 bits. Counts of 3, 4 and
  // 0 give 12, and 3, 4 and 5 give 60; an empty Template or Block1 list gives 0.
  Wide n = static_cast<Wide>(model.List(ListKind::Template).Count()) * model.List(ListKind::Block1).Count();
  if (model.List(ListKind::Block2).Count() > 0) n *= model.List(ListKind::Block2).Count();
  std::string digits;
  // Digits come out lowest first and are reversed afterwards; testing at the end lets a zero count
  // still produce "0".
  do {
    digits.push_back(static_cast<char>('0' + static_cast<int>(n % 10)));
    n /= 10;
  } while (n != 0);
  std::reverse(digits.begin(), digits.end());
  return digits;
}

const std::array<OrderInfo, 5>& CombinationOrders() {
  using K = ListKind;
  // Built once, on first use, and kept for the whole run, so the pointers FindOrder returns stay
  // valid. In the two-part orders the third kind just fills the array; partCount tells how many
  // count.
  static const std::array<OrderInfo, 5> orders = {{
      {TextGbk(modeltext::kOrderTB1B2), {K::Template, K::Block1, K::Block2}, 3},
      {TextGbk(modeltext::kOrderB1TB2), {K::Block1, K::Template, K::Block2}, 3},
      {TextGbk(modeltext::kOrderB1B2T), {K::Block1, K::Block2, K::Template}, 3},
      {TextGbk(modeltext::kOrderTB1), {K::Template, K::Block1, K::Block2}, 2},
      {TextGbk(modeltext::kOrderB1T), {K::Block1, K::Template, K::Block2}, 2},
  }};
  return orders;
}

const OrderInfo* FindOrder(std::string_view gbkText) {
  for (const OrderInfo& order : CombinationOrders()) {
    if (order.text == gbkText) return &order;
  }
  return nullptr;
}

std::vector<std::string> OrderBoxItems(const CCalcModel& model) {
  const bool threeParts = model.List(ListKind::Block2).Count() > 0;
  std::vector<std::string> items;
  for (const OrderInfo& order : CombinationOrders()) {
    if ((order.partCount == 3) == threeParts) items.push_back(order.text);
  }
  return items;
}

std::string TooManyCharsMessage() {
  return TextGbk(modeltext::kTooManyCharsBefore) + std::to_string(kStartNumberMaxChars) +
         TextGbk(modeltext::kTooManyCharsAfter);
}

namespace {

// Adds one to, or takes one from, a run of decimal digits; the result has no
// leading zeros and a minus sign below zero.
std::string StepDigits(std::string_view digits, int direction) {
  // Working on the text rather than a number lets a run of any length step without overflow.
  const size_t firstNonZero = digits.find_first_not_of('0');
  std::string value(firstNonZero == std::string_view::npos ? "0" : digits.substr(firstNonZero));
  if (direction < 0 && value == "0") return "-1";
  if (direction > 0) {
    size_t i = value.size();
    while (i > 0 && value[i - 1] == '9') value[--i] = '0';
    // All digits were nines: 999 has become 000 and takes a 1 in front, giving 1000.
    if (i == 0) {
      value.insert(value.begin(), '1');
    } else {
      ++value[i - 1];
    }
  } else {
    size_t i = value.size();
    while (i > 0 && value[i - 1] == '0') value[--i] = '9';
    // The value is above zero and has no leading zeros, so the loop stops at a digit that can be
    // lowered. 100 becomes 199, then 099, and loses its zero below.
    --value[i - 1];
    if (value.size() > 1 && value[0] == '0') value.erase(0, 1);
  }
  return value;
}

// Moves a letter one character code; with wrap, z/Z go to a/A and back, and
// *carry tells that the character before it must move too.
char MoveLetter(char c, int direction, bool& carry) {
  carry = false;
  if (direction > 0 && (c == 'z' || c == 'Z')) {
    carry = true;
    return static_cast<char>(c - 25);
  }
  if (direction < 0 && (c == 'a' || c == 'A')) {
    carry = true;
    return static_cast<char>(c + 25);
  }
  return static_cast<char>(c + direction);
}

bool IsLetterOrDigit(char c) {
  const auto u = static_cast<unsigned char>(c);
  return IsAsciiLetter(u) || IsAsciiDigit(u);
}

// Returns the code one step on, or nullopt when it cannot move; an empty code stays empty. Apart
// from a trailing run of digits, no more than the last two characters change.
std::optional<std::string> Stepped(std::string_view code, int direction) {
  const size_t n = code.size();
  if (!std::all_of(code.begin(), code.end(), IsLetterOrDigit)) return std::nullopt;
  if (n == 0) return std::string();
  if (n == 1) {
    const char moved = static_cast<char>(code[0] + direction);
    // A single letter does not wrap: b up is c, but z up has no result.
    if (!IsAsciiLetter(static_cast<unsigned char>(moved))) return std::nullopt;
    return std::string(1, moved);
  }
  const std::string_view head = code.substr(0, n - 2);
  char p = code[n - 2];
  const char q = code[n - 1];
  if (IsAsciiLetter(static_cast<unsigned char>(q))) {
    bool carry = false;
    const char newQ = MoveLetter(q, direction, carry);
    // The carry goes one character and no further: Az up is Ba and 1z up is 2a, while zz up would
    // need a character past z and fails.
    if (carry) p = static_cast<char>(p + direction);
    if (!IsLetterOrDigit(p)) return std::nullopt;
    return std::string(head) + p + newQ;
  }
  if (IsAsciiLetter(static_cast<unsigned char>(p))) {
    // A single digit after a letter may grow or go below zero: A9 up is A10, A0 down is A-1.
    return std::string(head) + p + std::to_string((q - '0') + direction);
  }
  // The whole trailing run of digits is one number: A09 up is A10, A100 down A99.
  const size_t runStart = code.find_last_not_of("0123456789") + 1;
  return std::string(code.substr(0, runStart)) + StepDigits(code.substr(runStart), direction);
}

}  // namespace

// Any negative direction steps down, any other up. On failure the code keeps its value, and the
// user is sent back to the start field of this kind after the message.
void StepCode(std::string& code, int direction, ListKind kind, std::string& status, IDialogServices& services) {
  if (auto next = Stepped(code, direction < 0 ? -1 : 1)) {
    code = std::move(*next);
    return;
  }
  status = kStatusCodeError;
  const std::string_view message =
      PerKind(kind, modeltext::kCodeErrorTemplate, modeltext::kCodeErrorBlock1, modeltext::kCodeErrorBlock2);
  services.Message(TextGbk(message), TextGbk(modeltext::kCaptionError), MessageIcon::Error);
  services.FocusField(StartField(kind));
}

}  // namespace combicalc
