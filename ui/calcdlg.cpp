#include "calcdlg.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QIcon>
#include <QImageReader>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QTabWidget>
#include <QValidator>
#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "io/gbk.h"
#include "model/editing.h"
#include "model/importexport.h"
#include "io/file.h"
#include "model/listfile.h"
#include "model/texts.h"
#include "run/combination.h"
#include "run/report.h"
#include "ui/captionprogressctrl.h"
#include "ui/filedialogs.h"
#include "ui/gbkstring.h"
#include "ui/helpwindow.h"
#include "ui/messagebox.h"
#include "ui/resultdlg.h"
#include "ui/uitexts.h"


namespace combicalc {

// Refuses typing that would make the text longer than the limit, counted in
// GBK bytes as the program keeps it. A longer text that the program itself
// puts into the field stays whole, so that the copy into the model can refuse
// it, and the user may still shorten it.
class CTypingLimit : public QValidator {
 public:
  CTypingLimit(QLineEdit* edit, size_t maxBytes) : QValidator(edit), m_max(maxBytes) {
    connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { m_current = ByteLength(text); });
  }

  // Lets the program put the text into the field, however long it is.
  void Allow(const QString& text) { m_current = std::max(m_current, ByteLength(text)); }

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

// Turns the notices of the report's enumeration into the OK button and the bar.
class CRunProgress : public IProgressNotices {
 public:
  CRunProgress(QPushButton* ok, CCaptionProgressCtrl* bar) : m_ok(ok), m_bar(bar) {}

  void OnStart(int32_t rows) override {
    m_ok->setEnabled(false);
    m_bar->SetTextVisible(true);
    m_bar->SetPosition(0);
    m_bar->SetRange(0, rows);
  }
  void OnStep() override { m_bar->Step(); }

 private:
  QPushButton* m_ok;
  CCaptionProgressCtrl* m_bar;
};


void SetTextIfChanged(QLineEdit* edit, const QString& text) {
  // Rewriting the same text would drop the field's selection.
  if (edit->text() != text) edit->setText(text);
}

// A read-only field without a border on the dialog's background, its text at
// the top like the labels beside it.
void MakeDisplayField(QLineEdit* edit) {
  edit->setReadOnly(true);
  edit->setFrame(false);
  edit->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QPalette palette = edit->palette();
  palette.setColor(QPalette::Base, palette.color(QPalette::Window));
  edit->setPalette(palette);
}

// The style's indicator is wider than the one the widths were made for; a radio
// button grows to the right rather than cut its text.
QRadioButton* FitRadio(QRadioButton* radio) {
  if (radio->width() < radio->sizeHint().width()) radio->resize(radio->sizeHint().width(), radio->height());
  return radio;
}

// The text of an entry's row. To measure or paint a row Qt lays out its whole
// text, which takes seconds for an imported line of megabytes, on every
// repaint; such an entry shows its beginning and "…" while its list keeps it
// whole. The cut falls between characters.
constexpr size_t kMaxRowBytes = 4096;

QString RowText(std::string_view entry) {
  if (entry.size() <= kMaxRowBytes) return GbkToQString(entry);
  GbkWalker walker;
  size_t cut = 0;
  for (size_t i = 0; i <= kMaxRowBytes; ++i) {
    if (!walker.Next(static_cast<unsigned char>(entry[i]))) cut = i;
  }
  return GbkToQString(entry.substr(0, cut)) + QChar(0x2026);
}

ControlId Offset(ControlId id, int by) { return static_cast<ControlId>(static_cast<int>(id) + by); }

constexpr std::array<std::string_view, 3> kTabLabels = {modeltext::kTabTemplate, modeltext::kTabBlock1,
                                                        modeltext::kTabBlock2};

}  // namespace

std::array<QWidget*, 12> CCalcDlg::Page::All() const {
  return {expression,  list,  add, update, insert, remove, removeAll, start, count,
          direction->button(0), direction->button(1), direction->button(2)};
}

template <typename W>
W* CCalcDlg::Place(W* widget, int x, int y, int width, int height) {
  widget->setGeometry(m_units.Rect(x, y, width, height));
  return widget;
}

template <typename W>
W* CCalcDlg::Place(W* widget, ControlId id, int x, int y, int width, int height) {
  widget->setObjectName(QString::number(static_cast<int>(id)));
  m_controls.insert(static_cast<int>(id), widget);
  return Place(widget, x, y, width, height);
}

CCalcDlg::CCalcDlg(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
  setFont(DialogFont());
  m_units = DialogBaseUnits::Of(font());
  setWindowTitle(UiText(uitext::kDialogTitle));
  setWindowIcon(ProgramIcon());

  // First, so that the pages' controls lie above the tab control's pane.
  m_tabs = Place(new QTabWidget(this), ControlId::Tabs, 7, 7, 348, 148);
  for (std::string_view label : kTabLabels) m_tabs->addTab(new QWidget, UiText(label));
  for (ListKind kind : kAllKinds) CreatePage(kind);
  CreateSharedControls();

  const QSize size(m_units.X(363), m_units.Y(301));
  resize(size);
  setMinimumSize(size);

  m_model.SetObserver(this);
  m_focusConnection = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (m_quietFocus == 0 && now && now->window() == this) FocusArrived(now);
  });
  connect(m_tabs, &QTabWidget::currentChanged, this, &CCalcDlg::OnTabChanged);
  connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this, &CCalcDlg::OnHelpTopic);

  ShowFields();
  SetDefaultButton(ControlId::TemplateAdd);
  m_model.decimalPlaces = 4;
  for (ListKind kind : kAllKinds) EnableListButtons(kind, false);
  SelectTab(ListKind::Template);
  ShowFields();
  ShowPage(ListKind::Template);
  FocusField(ControlId::TemplateExpression);
}

CCalcDlg::~CCalcDlg() {
  // The children are destroyed after this body, moving the focus as they go.
  disconnect(m_focusConnection);
  m_model.SetObserver(nullptr);
}

void CCalcDlg::CreatePage(ListKind kind) {
  Page& page = m_pages[Index(kind)];
  page.expression = Place(new QLineEdit(this), ExpressionField(kind), 17, 26, 327, 13);
  page.list = Place(new QListWidget(this), ListControl(kind), 17, 41, 327, 107);
  page.list->setSelectionMode(QAbstractItemView::SingleSelection);
  page.list->setUniformItemSizes(true);
  const auto button = [this](ControlId id, std::string_view text, int x) {
    return Place(new QPushButton(UiText(text), this), id, x, 160, 61, 14);
  };
  page.add = button(AddButton(kind), uitext::kAdd, 18);
  page.update = button(UpdateButton(kind), uitext::kUpdate, 84);
  page.insert = button(InsertButton(kind), uitext::kInsert, 150);
  page.remove = button(DeleteButton(kind), uitext::kDelete, 216);
  page.removeAll = button(DeleteAllButton(kind), uitext::kDeleteAll, 282);
  page.start = Place(new QLineEdit(this), StartField(kind), 62, 179, 47, 12);
  page.startLimit = new CTypingLimit(page.start, kStartNumberMaxChars);
  page.start->setValidator(page.startLimit);
  page.count = Place(new QLineEdit(this), CountField(kind), 150, 181, 33, 12);
  MakeDisplayField(page.count);

  struct RadioPlace {
    std::string_view text;
    int x;
    int width;
  };
  constexpr std::array<RadioPlace, 3> kRadios = {{{uitext::kIncrease, 251, 28},
                                                  {uitext::kUnchanged, 283, 28},
                                                  {uitext::kDecrease, 314, 27}}};
  page.direction = new QButtonGroup(this);
  for (int i = 0; i < 3; ++i) {
    const RadioPlace& place = kRadios[static_cast<size_t>(i)];
    auto* radio = FitRadio(Place(new QRadioButton(UiText(place.text), this), Offset(IncreaseRadio(kind), i), place.x,
                                 181, place.width, 10));
    page.direction->addButton(radio, i);
    connect(radio, &QRadioButton::clicked, this, [this, kind, i](bool checked) {
      if (checked) m_model.List(kind).direction = static_cast<NumberingDirection>(i);
    });
  }

  connect(page.add, &QPushButton::clicked, this, [this, kind] { OnAdd(m_model, *this, kind); });
  connect(page.update, &QPushButton::clicked, this, [this, kind] { OnUpdate(m_model, *this, kind); });
  connect(page.insert, &QPushButton::clicked, this, [this, kind] { OnInsert(m_model, *this, kind); });
  connect(page.remove, &QPushButton::clicked, this, [this, kind] { OnDelete(m_model, *this, kind); });
  connect(page.removeAll, &QPushButton::clicked, this, [this, kind] { OnDeleteAll(m_model, *this, kind); });
  connect(page.list, &QListWidget::itemSelectionChanged, this, [this, kind] { OnUserSelection(kind); });
}

void CCalcDlg::CreateSharedControls() {
  const auto label = [this](std::string_view text, Qt::Alignment horizontal, int x, int y, int width, int height) {
    auto* widget = Place(new QLabel(UiText(text), this), x, y, width, height);
    widget->setAlignment(horizontal | Qt::AlignTop);
    return widget;
  };
  const auto radio = [this](QButtonGroup* group, int position, ControlId id, std::string_view text, int x, int y,
                            int width, int height) {
    auto* widget = FitRadio(Place(new QRadioButton(UiText(text), this), id, x, y, width, height));
    group->addButton(widget, position);
    return widget;
  };
  const auto pushButton = [this](ControlId id, std::string_view text, int x) {
    return Place(new QPushButton(UiText(text), this), id, x, 282, 57, 14);
  };

  label(uitext::kStartNumberLabel, Qt::AlignRight, 13, 181, 43, 10);
  label(uitext::kCountLabel, Qt::AlignRight, 117, 181, 26, 10);
  label(uitext::kDirectionLabel, Qt::AlignLeft, 189, 182, 57, 8);
  label(uitext::kOrderLabel, Qt::AlignRight, 7, 212, 61, 10);

  // A drop-down list's height in dialog units includes its open list; the
  // closed box is as high as its style makes it.
  const auto dropDown = [this](ControlId id, int x, int y, int width, int droppedHeight) {
    auto* box = Place(new QComboBox(this), id, x, y, width, droppedHeight);
    box->resize(box->width(), box->sizeHint().height());
    const int itemHeight = std::max(1, box->fontMetrics().height() + 4);
    box->setMaxVisibleItems(std::max(1, (m_units.Y(droppedHeight) - box->height()) / itemHeight));
    return box;
  };
  m_orderBox = dropDown(ControlId::OrderBox, 74, 211, 170, 45);
  for (size_t i = 0; i < 3; ++i) m_orderBox->addItem(GbkToQString(CombinationOrders()[i].text));
  m_orderBox->setCurrentIndex(-1);

  Place(new QGroupBox(UiText(uitext::kSymbolGroup), this), 259, 203, 96, 23);
  m_symbolDisplay = new QButtonGroup(this);
  auto* nonSymbol = radio(m_symbolDisplay, 0, ControlId::NonSymbolRadio, uitext::kNonSymbol, 267, 214, 41, 9);
  auto* symbol = radio(m_symbolDisplay, 1, ControlId::SymbolRadio, uitext::kSymbol, 313, 213, 31, 10);

  label(uitext::kCombinationCountLabel, Qt::AlignRight, 13, 234, 40, 9);
  m_combinationCount = Place(new QLineEdit(this), ControlId::CombinationCount, 58, 234, 40, 12);
  MakeDisplayField(m_combinationCount);
  label(uitext::kProgressLabel, Qt::AlignRight, 121, 234, 27, 9);
  // The bar paints no border of its own.
  auto* barFrame = Place(new QFrame(this), 156, 231, 199, 14);
  barFrame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  barFrame->setLineWidth(1);
  m_progress = new CCaptionProgressCtrl(barFrame);
  m_progress->setObjectName(QString::number(static_cast<int>(ControlId::Progress)));
  m_progress->setGeometry(barFrame->contentsRect());
  m_controls.insert(static_cast<int>(ControlId::Progress), m_progress);

  Place(new QGroupBox(UiText(uitext::kQuantityGroup), this), 18, 247, 117, 27);
  m_resultQuantity = new QButtonGroup(this);
  auto* weight = radio(m_resultQuantity, 0, ControlId::WeightRadio, uitext::kWeight, 22, 259, 50, 8);
  auto* mass = radio(m_resultQuantity, 1, ControlId::MassRadio, uitext::kMass, 84, 259, 50, 8);
  label(uitext::kDecimalsLabel, Qt::AlignRight, 149, 259, 140, 8);
  m_decimalsBox = dropDown(ControlId::DecimalsBox, 294, 256, 27, 70);
  for (int i = 0; i <= 9; ++i) m_decimalsBox->addItem(QString::number(i));

  m_ok = pushButton(ControlId::Ok, uitext::kOk, 72);
  auto* close = pushButton(ControlId::Close, uitext::kClose, 132);
  auto* help = pushButton(ControlId::Help, uitext::kHelp, 192);
  auto* import = pushButton(ControlId::Import, uitext::kImport, 252);
  auto* exportButton = pushButton(ControlId::Export, uitext::kExport, 298);

  connect(nonSymbol, &QRadioButton::clicked, this, [this](bool checked) {
    if (checked) m_model.symbolDisplay = SymbolDisplay::NonSymbol;
  });
  connect(symbol, &QRadioButton::clicked, this, [this](bool checked) {
    if (checked) m_model.symbolDisplay = SymbolDisplay::Symbol;
  });
  connect(weight, &QRadioButton::clicked, this, [this](bool checked) {
    if (checked) m_model.resultQuantity = ResultQuantity::Weight;
  });
  connect(mass, &QRadioButton::clicked, this, [this](bool checked) {
    if (checked) m_model.resultQuantity = ResultQuantity::Mass;
  });
  connect(m_ok, &QPushButton::clicked, this, &CCalcDlg::OnCombine);
  connect(close, &QPushButton::clicked, this, &CCalcDlg::reject);
  connect(help, &QPushButton::clicked, this, &CCalcDlg::OnHelp);
  connect(import, &QPushButton::clicked, this, &CCalcDlg::OnImport);
  connect(exportButton, &QPushButton::clicked, this, &CCalcDlg::OnExport);
}

QWidget* CCalcDlg::Control(ControlId id) const { return m_controls.value(static_cast<int>(id), nullptr); }

void CCalcDlg::OnCombine() {
  std::optional<CCombinationResult> result = RunCombination(m_model, *this);
  if (!result) return;

  // Disabling the focused OK button would hand the focus on to the next
  // control; it comes back to OK after the run.
  const bool okHadFocus = focusWidget() == m_ok;
  CStringReportSink plain;
  {
    const QScopedValueRollback quiet(m_quietFocus, m_quietFocus + 1);
    CRunProgress progress(m_ok, m_progress);
    WriteReport(*result, &plain, nullptr, &progress);
  }
  TellRepeatedNumbers(*result, *this);

  {
    CResultDlg resultDlg(this);
    resultDlg.setWindowIcon(windowIcon());
    resultDlg.SetResult(&*result);
    resultDlg.SetReportText(plain.Take());
    resultDlg.exec();
  }

  const QScopedValueRollback quiet(m_quietFocus, m_quietFocus + 1);
  m_ok->setEnabled(true);
  if (okHadFocus) m_ok->setFocus(Qt::OtherFocusReason);
  m_progress->SetPosition(0);
  m_progress->SetTextVisible(true);
}

void CCalcDlg::OnImport() {
  CFileRead chooser(this);
  if (const std::optional<QString> path = chooser.Choose()) ImportFile(*path);
}

void CCalcDlg::ImportFile(const QString& path) {
  std::string bytes;
  std::string reason;
  if (!ReadFileBytes(QFile::encodeName(path).toStdString(), bytes, reason)) {
    ShowFileError(uitext::kCannotRead, path, reason);
    return;
  }
  {
    // Each line selects the entry it adds; a list widget lays out all its rows
    // to show a selection after an insertion, which made an import of n lines
    // take time in n squared. The last selection is shown once.
    const QScopedValueRollback hold(m_holdSelections, m_holdSelections + 1);
    ImportListLines(m_model, *this, SplitListLines(bytes));
  }
  ShowHeldSelections();
}

void CCalcDlg::OnExport() {
  CFileSave chooser(this);
  const std::optional<QString> path = chooser.Choose();
  if (!path) return;
  std::string reason;
  if (!WriteFileSafely(QFile::encodeName(*path).toStdString(), ExportListText(m_model), reason)) {
    ShowFileError(uitext::kCannotWrite, *path, reason);
  }
}

void CCalcDlg::ShowFileError(std::string_view format, const QString& path, const std::string& reason) {
  const QString text = UiText(format).arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(reason.c_str()));
  ShowMessageBox(this, text, UiText(modeltext::kCaptionError), MessageIcon::Error);
}

CHelpWindow* CCalcDlg::EnsureHelp() {
  // A child window of the dialog: not blocked by the modal dialog, and gone with it.
  if (!m_help) m_help = new CHelpWindow(this);
  return m_help;
}

void CCalcDlg::OnHelp() { EnsureHelp()->ShowTopic(kHelpContentsPage); }

void CCalcDlg::OnHelpTopic() { EnsureHelp()->ShowTopic(kHelpMainDialogPage); }

void CCalcDlg::done(int result) {
  if (m_help) m_help->close();
  QDialog::done(result);
}

bool CCalcDlg::ReadFields() {
  for (ListKind kind : kAllKinds) {
    // A field holds at most 32767 characters, and the bytes of a list file
    // that are no GBK come back from it as '?': an imported line of megabytes
    // or with such bytes would be cut or changed on its way to the list. What
    // the user has not changed is taken from the model as it was shown.
    const Page& page = m_pages[Index(kind)];
    const QString text = page.expression->text();
    m_model.List(kind).expressionText = text == page.shownExpressionText ? page.shownExpression : QStringToGbk(text);
  }
  for (ListKind kind : kAllKinds) {
    std::string start = QStringToGbk(m_pages[Index(kind)].start->text());
    if (start.size() > static_cast<size_t>(kStartNumberMaxChars)) {
      Message(TooManyCharsMessage(), TextGbk(modeltext::kAppName), MessageIcon::Warning);
      FocusField(StartField(kind));
      return false;
    }
    m_model.List(kind).startNumber = std::move(start);
  }
  for (ListKind kind : kAllKinds) {
    const int checked = m_pages[Index(kind)].direction->checkedId();
    if (checked >= 0) m_model.List(kind).direction = static_cast<NumberingDirection>(checked);
  }
  m_model.combinationOrder = m_orderBox->currentIndex() >= 0 ? QStringToGbk(m_orderBox->currentText()) : std::string();
  if (m_symbolDisplay->checkedId() >= 0) m_model.symbolDisplay = static_cast<SymbolDisplay>(m_symbolDisplay->checkedId());
  for (ListKind kind : kAllKinds) m_model.List(kind).countText = QStringToGbk(m_pages[Index(kind)].count->text());
  m_model.combinationCount = QStringToGbk(m_combinationCount->text());
  if (m_resultQuantity->checkedId() >= 0) {
    m_model.resultQuantity = static_cast<ResultQuantity>(m_resultQuantity->checkedId());
  }
  if (m_decimalsBox->currentIndex() >= 0) m_model.decimalPlaces = m_decimalsBox->currentIndex();
  return true;
}

void CCalcDlg::ShowFields() {
  for (ListKind kind : kAllKinds) {
    Page& page = m_pages[Index(kind)];
    const CEntryList& list = m_model.List(kind);
    SetTextIfChanged(page.expression, GbkToQString(list.expressionText));
    page.shownExpression = list.expressionText;
    page.shownExpressionText = page.expression->text();
    const QString start = GbkToQString(list.startNumber);
    page.startLimit->Allow(start);
    SetTextIfChanged(page.start, start);
    if (QAbstractButton* radio = page.direction->button(static_cast<int>(list.direction))) radio->setChecked(true);
    SetTextIfChanged(page.count, GbkToQString(list.countText));
  }
  const int order = m_model.combinationOrder.empty()
                        ? -1
                        : m_orderBox->findText(GbkToQString(m_model.combinationOrder),
                                               Qt::MatchExactly | Qt::MatchCaseSensitive);
  m_orderBox->setCurrentIndex(order);
  if (QAbstractButton* radio = m_symbolDisplay->button(static_cast<int>(m_model.symbolDisplay))) {
    radio->setChecked(true);
  }
  SetTextIfChanged(m_combinationCount, GbkToQString(m_model.combinationCount));
  if (QAbstractButton* radio = m_resultQuantity->button(static_cast<int>(m_model.resultQuantity))) {
    radio->setChecked(true);
  }
  m_decimalsBox->setCurrentIndex(m_model.decimalPlaces);
}

void CCalcDlg::Message(std::string_view text, std::string_view caption, MessageIcon icon) {
  ShowHeldSelections();
  ShowMessageBox(this, GbkToQString(text), GbkToQString(caption), icon);
}

AskAnswer CCalcDlg::Ask(std::string_view text, AskButtons buttons) {
  ShowHeldSelections();
  return AskQuestionBox(this, GbkToQString(text), UiText(modeltext::kAppName), buttons);
}

void CCalcDlg::FocusField(ControlId field) {
  QWidget* widget = Control(field);
  if (!widget) return;
  widget->setFocus(Qt::OtherFocusReason);
  // While the dialog is not the active window, Qt gives the focus only when
  // it becomes active again; the field's focus handling runs now all the same.
  FocusArrived(widget);
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) edit->selectAll();
}

void CCalcDlg::SelectAllText(ControlId field) {
  if (auto* edit = qobject_cast<QLineEdit*>(Control(field))) edit->selectAll();
}

void CCalcDlg::EnableListButtons(ListKind kind, bool on) {
  const QScopedValueRollback quiet(m_quietFocus, m_quietFocus + 1);
  const Page& page = m_pages[Index(kind)];
  for (QPushButton* button : {page.update, page.remove, page.insert, page.removeAll}) button->setEnabled(on);
}

void CCalcDlg::SetDefaultButton(ControlId button) {
  if (auto* push = qobject_cast<QPushButton*>(Control(button))) push->setDefault(true);
}

void CCalcDlg::SelectTab(ListKind kind) {
  const QSignalBlocker blocker(m_tabs);
  m_tabs->setCurrentIndex(static_cast<int>(Index(kind)));
}

void CCalcDlg::ShowPage(ListKind kind) {
  const QScopedValueRollback quiet(m_quietFocus, m_quietFocus + 1);
  for (ListKind other : kAllKinds) {
    for (QWidget* widget : m_pages[Index(other)].All()) widget->setVisible(other == kind);
  }
}

void CCalcDlg::OnTabChanged(int index) {
  if (index < 0 || index > 2) return;
  const auto kind = static_cast<ListKind>(index);
  ShowPage(kind);
  FocusField(ExpressionField(kind));
}

void CCalcDlg::FocusArrived(QWidget* widget) {
  if (widget == m_focusOwner) return;
  m_focusOwner = widget;
  for (ListKind kind : kAllKinds) {
    if (widget == m_pages[Index(kind)].expression) {
      OnExpressionFocus(m_model, *this, kind);
      return;
    }
  }
  if (widget == m_pages[Index(ListKind::Template)].start) {
    SetDefaultButton(ControlId::Ok);
  } else if (widget == m_orderBox) {
    RebuildOrderBox();
  }
}

void CCalcDlg::RebuildOrderBox() {
  // The chosen order stays chosen when it is offered again.
  const QString chosen = m_orderBox->currentIndex() >= 0 ? m_orderBox->currentText() : QString();
  m_orderBox->clear();
  for (const std::string& item : OrderBoxItems(m_model)) m_orderBox->addItem(GbkToQString(item));
  m_orderBox->setCurrentIndex(chosen.isEmpty() ? -1 : m_orderBox->findText(chosen, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void CCalcDlg::OnUserSelection(ListKind kind) {
  if (m_syncingLists) return;
  const QModelIndexList selected = m_pages[Index(kind)].list->selectionModel()->selectedIndexes();
  std::optional<size_t> index;
  if (!selected.isEmpty()) index = static_cast<size_t>(selected.first().row());
  OnSelectEntry(m_model, *this, kind, index);
}

void CCalcDlg::SyncSelection(ListKind kind) {
  if (m_holdSelections > 0) {
    m_selectionHeld[Index(kind)] = true;
    return;
  }
  ApplySelection(kind);
}

void CCalcDlg::ShowHeldSelections() {
  for (ListKind kind : kAllKinds) {
    if (!std::exchange(m_selectionHeld[Index(kind)], false)) continue;
    ApplySelection(kind);
  }
}

void CCalcDlg::ApplySelection(ListKind kind) {
  const QScopedValueRollback syncing(m_syncingLists, true);
  QListWidget* list = m_pages[Index(kind)].list;
  if (const std::optional<size_t> selection = m_model.List(kind).Selection()) {
    const int row = static_cast<int>(*selection);
    list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    list->scrollToItem(list->item(row));
  } else {
    list->selectionModel()->clear();
  }
}

void CCalcDlg::OnEntryInserted(ListKind kind, size_t index) {
  {
    const QScopedValueRollback syncing(m_syncingLists, true);
    m_pages[Index(kind)].list->insertItem(static_cast<int>(index), RowText(m_model.List(kind).Entry(index)));
  }
  SyncSelection(kind);
}

void CCalcDlg::OnEntryReplaced(ListKind kind, size_t index) {
  if (QListWidgetItem* item = m_pages[Index(kind)].list->item(static_cast<int>(index))) {
    item->setText(RowText(m_model.List(kind).Entry(index)));
  }
}

void CCalcDlg::OnEntryRemoved(ListKind kind, size_t index) {
  {
    const QScopedValueRollback syncing(m_syncingLists, true);
    delete m_pages[Index(kind)].list->takeItem(static_cast<int>(index));
  }
  SyncSelection(kind);
}

void CCalcDlg::OnEntriesCleared(ListKind kind) {
  {
    const QScopedValueRollback syncing(m_syncingLists, true);
    m_pages[Index(kind)].list->clear();
  }
  SyncSelection(kind);
}

void CCalcDlg::OnSelectionChanged(ListKind kind) { SyncSelection(kind); }

}  // namespace combicalc
