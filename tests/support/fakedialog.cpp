/*
 * Plays the main dialog in memory, between a test acting as the user and the command handlers.
 * Typing and choosing an order change only the control values, the radio clicks change the model
 * as well, and Click and ClickEntry pass this object to a handler as its services. The handler
 * calls back into ReadFields, ShowFields, Message, Ask and the rest, each of which adds a line to
 * m_log. Controls hold GBK like the model, while the log and Text give UTF-8. Open sets the
 * starting state and empties the log, so a test then sees only what its own actions cause.
 */
#include "fakedialog.h"

#include <stdexcept>

#include "io/gbk.h"
#include "model/editing.h"

namespace combicalc::test {

std::string Gbk(std::string_view utf8) { return TextGbk(utf8); }
std::string Utf8(std::string_view gbk) { return GbkToUtf8(gbk); }

namespace {

const char* IconName(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Error:
      return "error";
    case MessageIcon::Warning:
      return "warning";
    case MessageIcon::Question:
      return "question";
    case MessageIcon::Information:
      return "information";
  }
  // Reached only by a value outside the four enumerators.
  return "?";
}

const char* KindName(ListKind kind) { return PerKind(kind, "Template", "Block1", "Block2"); }

std::optional<ListKind> KindOfExpressionField(ControlId field) {
  for (ListKind k : kAllKinds) {
    if (ExpressionField(k) == field) return k;
  }
  return std::nullopt;
}

}  // namespace

CFakeDialog::CFakeDialog(CCalcModel& model) : m_model(model) {
  m_orderItems = {CombinationOrders()[0].text, CombinationOrders()[1].text, CombinationOrders()[2].text};
}

void CFakeDialog::Open() {
  ShowFields();
  SetDefaultButton(ControlId::TemplateAdd);
  m_decimals = 4;
  for (Page& page : m_pages) page.buttonsEnabled = false;
  m_selectedTab = ListKind::Template;
  ShowFields();
  ShowPage(ListKind::Template);
  FocusField(ControlId::TemplateExpression);
  // The calls made while opening are dropped here, including those the focus handling makes.
  m_log.clear();
}

// The pointer leads into m_pages, so a write through it changes the control and leaves the model
// alone until ReadFields runs. Null means that the id is neither an expression nor a start field.
std::string* CFakeDialog::EditControl(ControlId field) {
  for (ListKind k : kAllKinds) {
    if (ExpressionField(k) == field) return &m_pages[Index(k)].expression;
    if (StartField(k) == field) return &m_pages[Index(k)].start;
  }
  return nullptr;
}

void CFakeDialog::Type(ControlId field, std::string_view utf8) {
  std::string* control = EditControl(field);
  if (!control) throw std::logic_error("not an edit field");
  *control = Gbk(utf8);
}

std::string CFakeDialog::Text(ControlId field) const {
  return Utf8(*const_cast<CFakeDialog*>(this)->EditControl(field));
}

void CFakeDialog::Click(ControlId button) {
  for (ListKind k : kAllKinds) {
    if (button == AddButton(k)) return OnAdd(m_model, *this, k);
    if (button == UpdateButton(k)) return OnUpdate(m_model, *this, k);
    if (button == InsertButton(k)) return OnInsert(m_model, *this, k);
    if (button == DeleteButton(k)) return OnDelete(m_model, *this, k);
    if (button == DeleteAllButton(k)) return OnDeleteAll(m_model, *this, k);
  }
  throw std::logic_error("not a page button");
}

void CFakeDialog::ClickEntry(ListKind kind, std::optional<size_t> index) { OnSelectEntry(m_model, *this, kind, index); }

// Compares in GBK, as the items are stored. A text that is not offered leaves the earlier
// selection in place, and the model learns of a new one at the next ReadFields.
void CFakeDialog::ChooseOrder(std::string_view utf8) {
  const std::string gbk = Gbk(utf8);
  for (size_t i = 0; i < m_orderItems.size(); ++i) {
    if (m_orderItems[i] == gbk) m_orderSelection = i;
  }
}

void CFakeDialog::ClickDirection(ListKind kind, NumberingDirection direction) {
  m_pages[Index(kind)].direction = direction;
  m_model.List(kind).direction = direction;
}

// Radios change the model at once, as in the dialog.
void CFakeDialog::ClickSymbolDisplay(SymbolDisplay display) {
  m_symbolDisplay = display;
  m_model.symbolDisplay = display;
}

void CFakeDialog::ClickQuantity(ResultQuantity quantity) {
  m_quantity = quantity;
  m_model.resultQuantity = quantity;
}

// The swap leaves m_log empty, so each line is handed out once.
std::vector<std::string> CFakeDialog::TakeLog() {
  std::vector<std::string> log;
  log.swap(m_log);
  return log;
}

// Copies in stages, and a start number that is too long stops it halfway. By then the model has
// all the expressions and the start numbers of the kinds before the failing one, but its
// directions, order, counts and other settings are still the old ones.
bool CFakeDialog::ReadFields() {
  m_log.push_back("ReadFields");
  for (ListKind k : kAllKinds) m_model.List(k).expressionText = m_pages[Index(k)].expression;
  for (ListKind k : kAllKinds) {
    // The size counts GBK bytes, so a two-byte character uses up two. A text of exactly
    // kStartNumberMaxChars bytes still passes.
    if (m_pages[Index(k)].start.size() > static_cast<size_t>(kStartNumberMaxChars)) {
      Message(TooManyCharsMessage(), Gbk("combicalc"), MessageIcon::Warning);
      FocusField(StartField(k));
      return false;
    }
    m_model.List(k).startNumber = m_pages[Index(k)].start;
  }
  for (ListKind k : kAllKinds) m_model.List(k).direction = m_pages[Index(k)].direction;
  // An empty string stands for no selection, and ShowFields reads it back that way.
  m_model.combinationOrder = m_orderSelection ? m_orderItems[*m_orderSelection] : std::string();
  m_model.symbolDisplay = m_symbolDisplay;
  for (ListKind k : kAllKinds) m_model.List(k).countText = m_pages[Index(k)].count;
  m_model.combinationCount = m_combinationCount;
  m_model.resultQuantity = m_quantity;
  m_model.decimalPlaces = m_decimals;
  return true;
}

void CFakeDialog::ShowFields() {
  m_log.push_back("ShowFields");
  for (ListKind k : kAllKinds) {
    Page& page = m_pages[Index(k)];
    const CEntryList& list = m_model.List(k);
    page.expression = list.expressionText;
    page.start = list.startNumber;
    page.direction = list.direction;
    page.count = list.countText;
  }
  m_orderSelection.reset();
  for (size_t i = 0; i < m_orderItems.size(); ++i) {
    // A model order that the box does not offer leaves nothing selected, and a ReadFields straight
    // after that stores an empty order in the model.
    if (!m_model.combinationOrder.empty() && m_orderItems[i] == m_model.combinationOrder) m_orderSelection = i;
  }
  m_symbolDisplay = m_model.symbolDisplay;
  m_combinationCount = m_model.combinationCount;
  m_quantity = m_model.resultQuantity;
  m_decimals = m_model.decimalPlaces;
}

void CFakeDialog::Message(std::string_view text, std::string_view caption, MessageIcon icon) {
  m_log.push_back("Message " + Utf8(caption) + " " + IconName(icon) + ": " + Utf8(text));
}

AskAnswer CFakeDialog::Ask(std::string_view text, AskButtons buttons) {
  // Logged before the check for an answer, so the question is in the log even when the throw below
  // ends the test.
  m_log.push_back(std::string("Ask ") + (buttons == AskButtons::YesNo ? "yes/no" : "yes/no/cancel") + ": " +
                  Utf8(text));
  if (m_answers.empty()) throw std::logic_error("a question nobody answers: " + Utf8(text));
  const AskAnswer answer = m_answers.front();
  m_answers.pop_front();
  return answer;
}

// Logs every request, but runs the field's handling only when the focus really moves.
void CFakeDialog::FocusField(ControlId field) {
  m_log.push_back("FocusField " + std::to_string(static_cast<int>(field)));
  if (m_focus == field) return;  // the focus handling runs when the focus arrives
  // Set before the handling runs, so a handler that asks for the same field again only adds a log
  // line and does not start over.
  m_focus = field;
  if (auto kind = KindOfExpressionField(field)) {
    OnExpressionFocus(m_model, *this, *kind);
  } else if (field == ControlId::TemplateStart) {
    SetDefaultButton(ControlId::Ok);
  } else if (field == ControlId::OrderBox) {
    // The items follow building block two; a chosen item that is offered again stays chosen.
    const std::optional<std::string> chosen =
        m_orderSelection ? std::optional<std::string>(m_orderItems[*m_orderSelection]) : std::nullopt;
    // The choice is carried over by its text because indexes change with the list: an item chosen
    // at index 2 that comes back at index 0 gives selection 0, and one that is gone gives none.
    m_orderItems = OrderBoxItems(m_model);
    m_orderSelection.reset();
    for (size_t i = 0; chosen && i < m_orderItems.size(); ++i) {
      if (m_orderItems[i] == *chosen) m_orderSelection = i;
    }
  }
}

void CFakeDialog::SelectAllText(ControlId field) {
  m_log.push_back("SelectAllText " + std::to_string(static_cast<int>(field)));
}

void CFakeDialog::EnableListButtons(ListKind kind, bool on) {
  m_log.push_back(std::string("EnableListButtons ") + KindName(kind) + (on ? " on" : " off"));
  m_pages[Index(kind)].buttonsEnabled = on;
}

void CFakeDialog::SetDefaultButton(ControlId button) {
  m_log.push_back("SetDefaultButton " + std::to_string(static_cast<int>(button)));
  m_defaultButton = button;
}

// The selected tab and the shown page are kept apart, so a test can tell whether a handler changed
// both; this call does not show the page.
void CFakeDialog::SelectTab(ListKind kind) {
  m_log.push_back(std::string("SelectTab ") + KindName(kind));
  m_selectedTab = kind;
}

void CFakeDialog::ShowPage(ListKind kind) {
  m_log.push_back(std::string("ShowPage ") + KindName(kind));
  m_shownPage = kind;
}

}  // namespace combicalc::test
