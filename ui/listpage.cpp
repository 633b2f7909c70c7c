/*
 * Ties one list of the model to the widgets that show and edit it. A button click runs its command
 * inside the undo history's Record. The command works on the model, and OnEntryInserted and its
 * siblings then repeat the change in the list widget, reading the entries back from the model.
 * Selection goes both ways: the user's choice reaches the model through OnUserSelection, while the
 * model's own is shown with the widget's signals blocked, so that it does not come back as a
 * choice. Texts are GBK in the model and QString in the fields, and ShowFields remembers what it
 * showed so that ReadExpression can tell an untouched text from an edited one.
 */
#include "listpage.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QUrl>
#include <QValidator>
#include <algorithm>
#include <optional>
#include <string_view>

#include "io/gbk.h"
#include "model/editing.h"
#include "model/texts.h"
#include "ui/gbkstring.h"
#include "ui/listundo.h"
#include "ui/uitexts.h"

namespace combicalc {

// Refuses typing that would make the text longer than the limit, counted in
// GBK bytes as the program keeps it. A longer text that the program itself
// puts into the field stays whole, so that the copy into the model can refuse
// it, and the user may still shorten it.
class CTypingLimit : public QValidator {
 public:
  // textChanged fires for typing and for setText alike, so m_current follows the field whoever
  // changed it. The field is the validator's parent and deletes it.
  CTypingLimit(QLineEdit* edit, size_t maxBytes) : QValidator(edit), m_max(maxBytes) {
    connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { m_current = ByteLength(text); });
  }

  // Lets the program put the text into the field, however long it is.
  void Allow(const QString& text) { m_current = std::max(m_current, ByteLength(text)); }

  // The second test lets a text over the limit shrink step by step. With a limit of 8 and 12 bytes
  // in the field, 11 bytes pass; m_current then falls to 11, and going back to 12 is refused.
  State validate(QString& input, int&) const override {
    const size_t length = ByteLength(input);
    return length <= m_max || length <= m_current ? Acceptable : Invalid;
  }

 private:
  static size_t ByteLength(const QString& text) { return QStringToGbk(text).size(); }

  size_t m_max;
  size_t m_current = 0;  // the length of the field's text
};

namespace {

// The text of an entry's row. To measure or paint a row Qt lays out its whole
// text, which takes seconds for an imported line of megabytes, on every
// repaint; such an entry shows its beginning and "…" while its list keeps it
// whole. The cut falls between characters.
constexpr size_t kMaxRowBytes = 4096;

// The loop looks at index 4096 too, which exists because the entry is longer than that. If a
// character begins there, the cut is 4096; if that byte is the second half of a character, the cut
// stays at 4095 and the half is left out. An entry of exactly 4096 bytes is shown whole.
QString RowText(std::string_view entry) {
  if (entry.size() <= kMaxRowBytes) return GbkToQString(entry);
  GbkWalker walker;
  size_t cut = 0;
  for (size_t i = 0; i <= kMaxRowBytes; ++i) {
    if (!walker.Next(static_cast<unsigned char>(entry[i]))) cut = i;
  }
  return GbkToQString(entry.substr(0, cut)) + QChar(0x2026);
}

// Used for the direction radios, whose three ids must follow one another from IncreaseRadio(kind)
// on.
ControlId Offset(ControlId id, int by) { return static_cast<ControlId>(static_cast<int>(id) + by); }

// The one local file a drag carries, or nothing.
std::optional<QString> DroppedFile(const QMimeData* mime) {
  // Two files at once, or a link that is not a local file, count as nothing, so the caller ignores
  // the drag.
  if (mime == nullptr || !mime->hasUrls()) return std::nullopt;
  const QList<QUrl> urls = mime->urls();
  if (urls.size() != 1 || !urls.first().isLocalFile()) return std::nullopt;
  return urls.first().toLocalFile();
}

}  // namespace

// A second widget named with the same id replaces the first in the lookup; the placer owns
// neither.
void CControlPlacer::Name(QWidget* widget, ControlId id) {
  widget->setObjectName(QString::number(static_cast<int>(id)));
  m_controls.insert(static_cast<int>(id), widget);
}

// The lambda holds this object, but the connection's context is the window. The window may live
// longer, so the destructor has to disconnect.
CFocusArrivals::CFocusArrivals(QWidget* window, Handler handler) : m_window(window), m_handler(std::move(handler)) {
  m_connection = QObject::connect(qApp, &QApplication::focusChanged, window, [this](QWidget*, QWidget* now) {
    // A null widget (the focus left the application) or one in another window leaves m_owner as it
    // is. That is why a return to the same control is not a new arrival.
    if (m_quiet == 0 && now != nullptr && now->window() == m_window) Arrive(now);
  });
}

CFocusArrivals::~CFocusArrivals() { QObject::disconnect(m_connection); }

// The owner is set before the handler runs, so an arrival at the same widget from within the
// handler ends at the first test. A direct call does not look at m_quiet; only the focus signal
// does.
void CFocusArrivals::Arrive(QWidget* widget) {
  if (widget == m_owner) return;
  m_owner = widget;
  m_handler(widget);
}

QRadioButton* FitRadio(QRadioButton* radio) {
  if (radio->width() < radio->sizeHint().width()) radio->resize(radio->sizeHint().width(), radio->height());
  return radio;
}

void MakeDisplayField(QLineEdit* edit) {
  edit->setReadOnly(true);
  edit->setFrame(false);
  edit->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QPalette palette = edit->palette();
  palette.setColor(QPalette::Base, palette.color(QPalette::Window));
  edit->setPalette(palette);
}

void SetTextIfChanged(QLineEdit* edit, const QString& text) {
  if (edit->text() != text) edit->setText(text);
}

// The dialog is the Qt parent of the page and of its controls alike, so the page does not delete
// them. The coordinates are dialog units, which the placer turns into pixels.
CListPage::CListPage(CControlPlacer& placer, ListKind kind, CCalcModel& model, IDialogServices& services,
                     CListUndo& undo)
    : QObject(placer.Parent()), m_kind(kind), m_model(model), m_services(services), m_undo(undo) {
  QWidget* dialog = placer.Parent();
  // The namespace is spelled out because the page's own ExpressionField() hides the free function
  // of that name; StartField below is the same case.
  m_expression = placer.Place(new QLineEdit(dialog), combicalc::ExpressionField(kind), 17, 26, 327, 13);
  m_list = placer.Place(new QListWidget(dialog), ListControl(kind), 17, 41, 327, 107);
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  // Qt then measures one row and takes its size for the others, which keeps long lists quick.
  m_list->setUniformItemSizes(true);
  m_list->setAcceptDrops(true);
  m_list->viewport()->setAcceptDrops(true);
  // An item view receives its drag and drop events on the viewport, so the filter has to sit there
  // and not on the list widget.
  m_list->viewport()->installEventFilter(this);
  const auto button = [&placer, dialog](ControlId id, std::string_view text, int x) {
    return placer.Place(new QPushButton(UiText(text), dialog), id, x, 160, 61, 14);
  };
  m_add = button(AddButton(kind), uitext::kAdd, 18);
  m_update = button(UpdateButton(kind), uitext::kUpdate, 84);
  m_insert = button(InsertButton(kind), uitext::kInsert, 150);
  m_remove = button(DeleteButton(kind), uitext::kDelete, 216);
  m_removeAll = button(DeleteAllButton(kind), uitext::kDeleteAll, 282);
  m_start = placer.Place(new QLineEdit(dialog), combicalc::StartField(kind), 62, 179, 47, 12);
  m_startLimit = new CTypingLimit(m_start, kStartNumberMaxChars);
  m_start->setValidator(m_startLimit);
  m_count = placer.Place(new QLineEdit(dialog), CountField(kind), 150, 181, 33, 12);
  MakeDisplayField(m_count);

  struct RadioPlace {
    std::string_view text;
    int x;
    int width;
  };
  // Each radio's place holds its circle and label, and a gap of 3 units
  // keeps a label clearly apart from the next circle.
  constexpr std::array<RadioPlace, 3> kRadios = {
      {{uitext::kIncrease, 247, 33}, {uitext::kUnchanged, 283, 33}, {uitext::kDecrease, 319, 33}}};
  m_direction = new QButtonGroup(this);
  // The button id i is also the value of NumberingDirection, cast both ways in this class. The
  // order of kRadios must therefore match the enumeration and the control ids.
  for (int i = 0; i < 3; ++i) {
    const RadioPlace& place = kRadios[static_cast<size_t>(i)];
    auto* radio = FitRadio(placer.Place(new QRadioButton(UiText(place.text), dialog), Offset(IncreaseRadio(kind), i),
                                        place.x, 181, place.width, 10));
    m_direction->addButton(radio, i);
    // clicked comes from the user and not from setChecked, so ShowFields can check a radio without
    // reporting an edit.
    connect(radio, &QRadioButton::clicked, this, [this, i](bool checked) {
      if (checked) m_model.List(m_kind).direction = static_cast<NumberingDirection>(i);
      emit FieldsEdited();
    });
  }

  // The inner lambda copies edit and run, since it outlives this constructor. Record compares the
  // entries before and after run, so a click that changes none leaves no step.
  const auto command = [this](QPushButton* pushButton, CListUndo::Edit edit,
                              void (*run)(CCalcModel&, IDialogServices&, ListKind)) {
    connect(pushButton, &QPushButton::clicked, this,
            [this, edit, run] { m_undo.Record(m_kind, edit, [this, run] { run(m_model, m_services, m_kind); }); });
  };
  command(m_add, CListUndo::Edit::Add, &OnAdd);
  command(m_update, CListUndo::Edit::Update, &OnUpdate);
  command(m_insert, CListUndo::Edit::Insert, &OnInsert);
  command(m_remove, CListUndo::Edit::Delete, &OnDelete);
  connect(m_removeAll, &QPushButton::clicked, this, &CListPage::OnDeleteAllClicked);
  connect(m_list, &QListWidget::itemSelectionChanged, this, &CListPage::OnUserSelection);
  // textEdited, unlike textChanged, stays silent when ShowFields sets the text.
  connect(m_start, &QLineEdit::textEdited, this, &CListPage::FieldsEdited);
}

CListPage::~CListPage() = default;

void CListPage::SetVisible(bool visible) {
  for (QWidget* widget : std::initializer_list<QWidget*>{m_expression, m_list, m_add, m_update, m_insert, m_remove,
                                                         m_removeAll, m_start, m_count}) {
    widget->setVisible(visible);
  }
  for (QAbstractButton* radio : m_direction->buttons()) radio->setVisible(visible);
}

// Add is not among them, so an empty list can still be filled.
void CListPage::EnableListButtons(bool on) {
  for (QPushButton* button : {m_update, m_remove, m_insert, m_removeAll}) button->setEnabled(on);
}

void CListPage::ReadExpression() {
  const QString text = m_expression->text();
  m_model.List(m_kind).expressionText = text == m_shownExpressionText ? m_shownExpression : QStringToGbk(text);
}

std::string CListPage::StartText() const { return QStringToGbk(m_start->text()); }

NumberingDirection CListPage::ShownDirection() const {
  // checkedId is -1 while no radio is checked.
  const int checked = m_direction->checkedId();
  return checked >= 0 ? static_cast<NumberingDirection>(checked) : m_model.List(m_kind).direction;
}

void CListPage::ReadDirectionAndCount() {
  CEntryList& list = m_model.List(m_kind);
  const int checked = m_direction->checkedId();
  if (checked >= 0) list.direction = static_cast<NumberingDirection>(checked);
  list.countText = QStringToGbk(m_count->text());
}

void CListPage::ShowFields() {
  const CEntryList& list = m_model.List(m_kind);
  SetTextIfChanged(m_expression, GbkToQString(list.expressionText));
  m_shownExpression = list.expressionText;
  // Read back from the field rather than kept from the conversion, because the field may have
  // altered the text. ReadExpression compares with what the field really holds.
  m_shownExpressionText = m_expression->text();
  const QString start = GbkToQString(list.startNumber);
  // Must come before the text is set: the validator is asked about it then and would call a start
  // number over the limit invalid.
  m_startLimit->Allow(start);
  SetTextIfChanged(m_start, start);
  if (QAbstractButton* radio = m_direction->button(static_cast<int>(list.direction))) radio->setChecked(true);
  SetTextIfChanged(m_count, GbkToQString(list.countText));
}

void CListPage::OnDeleteAllClicked() {
  const size_t count = m_model.List(m_kind).Count();
  // An empty list or a single entry goes through without a question.
  if (count > 1) {
    // The order must match Index(kind), which picks the label.
    constexpr std::array<std::string_view, 3> kLabels = {modeltext::kTabTemplate, modeltext::kTabBlock1,
                                                         modeltext::kTabBlock2};
    const QString question = UiText(uitext::kDeleteAllQuestion).arg(UiText(kLabels[Index(m_kind)])).arg(count);
    if (m_services.Ask(QStringToGbk(question), AskButtons::YesNo) != AskAnswer::Yes) return;
  }
  m_undo.Record(m_kind, CListUndo::Edit::DeleteAll, [this] { OnDeleteAll(m_model, m_services, m_kind); });
}

// An empty selection is passed on as no index, so that the model also learns of a deselection.
void CListPage::OnUserSelection() {
  const QModelIndexList selected = m_list->selectionModel()->selectedIndexes();
  std::optional<size_t> index;
  if (!selected.isEmpty()) index = static_cast<size_t>(selected.first().row());
  OnSelectEntry(m_model, m_services, m_kind, index);
}

// The flag is cleared as the selection is shown. If this runs in the middle of a hold, the hold's
// end shows it again only after a further change.
void CListPage::ShowHeldSelection() {
  if (std::exchange(m_selectionPending, false)) ApplySelection();
}

void CListPage::ApplySelection() {
  // What the page shows of the model is no choice of the user's.
  const QSignalBlocker quiet(m_list);
  if (const std::optional<size_t> selection = m_model.List(m_kind).Selection()) {
    const int row = static_cast<int>(*selection);
    // Scrolled into view now, or when a hidden page shows (Qt's own).
    m_list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
  } else {
    // Only the list widget's own signals are blocked; the selection model still tells the view,
    // which repaints.
    m_list->selectionModel()->clear();
  }
}

// However many changes come during a hold, they leave one flag, and the model's selection is read
// once when it is finally shown.
void CListPage::OnSelectionChanged() {
  if (m_holds > 0) {
    m_selectionPending = true;
    return;
  }
  ApplySelection();
}

// The model must already hold the entry at index, as its text is read from there. The selection is
// set again afterwards because the rows behind the new one have moved.
void CListPage::OnEntryInserted(size_t index) {
  {
    const QSignalBlocker quiet(m_list);
    m_list->insertItem(static_cast<int>(index), RowText(m_model.List(m_kind).Entry(index)));
  }
  OnSelectionChanged();
}

void CListPage::OnEntryReplaced(size_t index) {
  if (QListWidgetItem* item = m_list->item(static_cast<int>(index))) {
    item->setText(RowText(m_model.List(m_kind).Entry(index)));
  }
}

// Removing the selected row makes Qt choose a neighbour; with signals on, that would reach the
// model as the user's choice. takeItem hands the item over, so it is deleted here.
void CListPage::OnEntryRemoved(size_t index) {
  {
    const QSignalBlocker quiet(m_list);
    delete m_list->takeItem(static_cast<int>(index));
  }
  OnSelectionChanged();
}

void CListPage::OnEntriesCleared() {
  {
    const QSignalBlocker quiet(m_list);
    m_list->clear();
  }
  OnSelectionChanged();
}

// Returning true keeps the drag events from the list widget's own handling.
bool CListPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched != m_list->viewport()) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (DroppedFile(drag->mimeData())) {
        drag->acceptProposedAction();
      } else {
        drag->ignore();
      }
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      const std::optional<QString> path = DroppedFile(drop->mimeData());
      if (!path) {
        drop->ignore();
        return true;
      }
      drop->acceptProposedAction();
      emit FileDropped(*path);
      return true;
    }
    default:
      return QObject::eventFilter(watched, event);
  }
}

}  // namespace combicalc
