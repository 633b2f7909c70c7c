/*
 * Builds the main dialog over one model of three entry lists and carries its commands: combining,
 * importing, exporting, help, undo and the saved state. The constructor places the controls in
 * dialog units, notes their geometry for resizing and only then registers the dialog as the
 * model's observer. From there edits to the model come back through the On... callbacks, which
 * pass them to the list's page and announce StateChanged. Values typed into the controls reach the
 * model through ReadFields, and ShowFields carries them the other way. Focus matters:
 * CFocusArrivals calls FocusArrived, and code that moves focus as a side effect holds a CQuiet
 * meanwhile.
 */
#include "calcdlg.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QImageReader>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QShortcut>
#include <QTabWidget>
#include <QToolButton>
#include <QValidator>
#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "io/file.h"
#include "io/gbk.h"
#include "model/editing.h"
#include "model/importexport.h"
#include "model/listfile.h"
#include "model/texts.h"
#include "run/closedshell.h"
#include "run/combination.h"
#include "run/report.h"
#include "ui/captionprogressctrl.h"
#include "ui/filedialogs.h"
#include "ui/filehelper.h"
#include "ui/gbkstring.h"
#include "ui/helpwindow.h"
#include "ui/listundo.h"
#include "ui/messagebox.h"
#include "ui/resultdlg.h"
#include "ui/uitexts.h"

namespace combicalc {

namespace {

// Turns the notices of the report's enumeration into the OK button and the bar.
class CRunProgress : public IProgressNotices {
 public:
  // Both pointers are borrowed: the dialog owns the button and the bar, and this object lives only
  // while the report's lines are laid out.
  CRunProgress(QPushButton* ok, CCaptionProgressCtrl* bar) : m_ok(ok), m_bar(bar) {}

  // OK stays disabled after the run's notices end; OnCombine enables it again. The position goes
  // back to 0 before the new range is set, so a value left from a longer run never meets a shorter
  // range.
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

// Position is the tab index: SelectTab turns a kind into it with Index, and OnTabChanged casts it
// back, so this order must stay that of ListKind.
constexpr std::array<std::string_view, 3> kTabLabels = {modeltext::kTabTemplate, modeltext::kTabBlock1,
                                                        modeltext::kTabBlock2};

}  // namespace

CCalcDlg::CCalcDlg(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      m_placer(this, m_units) {
  // The order counts: the font must be set before the units are measured from it, and the units
  // must be known before the first Place below, whose coordinates are in dialog units.
  InstallQtTranslations();
  setFont(DialogFont());
  m_units = DialogBaseUnits::Of(font());
  setWindowTitle(UiText(uitext::kDialogTitle));
  setWindowIcon(ProgramIcon());

  // First, so that the pages' controls lie above the tab control's pane.
  m_tabs = m_placer.Place(new QTabWidget(this), ControlId::Tabs, 7, 7, 348, 148);
  // The tabs' own pages stay empty. The lists' controls lie on top of the pane instead, so
  // switching tabs does not hide them by itself; ShowPage does that.
  for (std::string_view label : kTabLabels) m_tabs->addTab(new QWidget, UiText(label));
  // The undo object gets a lookup instead of the pages, because they are created just after it and
  // take it in their constructors.
  m_undo = new CListUndo(
      m_model, *this, [this](ListKind kind) -> CListPage& { return Page(kind); }, this);
  for (ListKind kind : kAllKinds) {
    m_pages[Index(kind)] = new CListPage(m_placer, kind, m_model, *this, *m_undo);
    // Queued: a drop's event ends before the import opens its boxes.
    connect(m_pages[Index(kind)], &CListPage::FileDropped, this, &CCalcDlg::ImportFile, Qt::QueuedConnection);
    connect(m_pages[Index(kind)], &CListPage::FieldsEdited, this, &CCalcDlg::StateChanged);
  }
  CreateSharedControls();
  CreateUndoControls();
  for (QButtonGroup* group : {m_symbolDisplay, m_resultQuantity}) {
    // idClicked here, and activated for the boxes below, come only from the user's action, so
    // filling the controls from code in ShowFields does not announce a change.
    connect(group, &QButtonGroup::idClicked, this, &CCalcDlg::StateChanged);
  }
  for (QComboBox* box : {m_orderBox, m_decimalsBox}) connect(box, &QComboBox::activated, this, &CCalcDlg::StateChanged);

  const QSize size(m_units.X(363), m_units.Y(301));
  // The opening size is also the smallest one, and NoteAnchors must run after this resize because
  // it takes the present geometry as the base of later layouts.
  resize(size);
  setMinimumSize(size);
  NoteAnchors();

  // Registered only now, since the callbacks go straight to the pages and those must exist.
  m_model.SetObserver(this);
  m_focus = std::make_unique<CFocusArrivals>(this, [this](QWidget* widget) { FocusArrived(widget); });
  connect(m_tabs, &QTabWidget::currentChanged, this, &CCalcDlg::OnTabChanged);
  connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this, &CCalcDlg::OnHelpTopic);

  ShowFields();
  SetDefaultButton(ControlId::TemplateAdd);
  // The second ShowFields below brings this into the decimals box, where index 4 is the item "4".
  m_model.decimalPlaces = 4;
  for (ListKind kind : kAllKinds) EnableListButtons(kind, false);
  // SelectTab sends no tab signal, so the page is shown and its field focused by hand in the lines
  // that follow.
  SelectTab(ListKind::Template);
  ShowFields();
  ShowPage(ListKind::Template);
  FocusField(ControlId::TemplateExpression);
}

CCalcDlg::~CCalcDlg() {
  // The children are destroyed after this body, moving the focus as they go.
  m_focus.reset();
  // The callbacks reach into pages that are about to go, so the model must not call this dialog
  // from here on.
  m_model.SetObserver(nullptr);
}

void CCalcDlg::CreateSharedControls() {
  const auto label = [this](std::string_view text, Qt::Alignment horizontal, int x, int y, int width, int height) {
    auto* widget = m_placer.Place(new QLabel(UiText(text), this), x, y, width, height);
    widget->setAlignment(horizontal | Qt::AlignTop);
    return widget;
  };
  const auto radio = [this](QButtonGroup* group, int position, ControlId id, std::string_view text, int x, int y,
                            int width, int height) {
    auto* widget = FitRadio(m_placer.Place(new QRadioButton(UiText(text), this), id, x, y, width, height));
    // The position becomes the button's id in the group. ReadFields casts that id to the enum and
    // ShowFields looks the button up by it, so 0 and 1 must match the enum's values.
    group->addButton(widget, position);
    return widget;
  };
  const auto pushButton = [this](ControlId id, std::string_view text, int x, int width = 57) {
    return m_placer.Place(new QPushButton(UiText(text), this), id, x, 282, width, 14);
  };

  label(uitext::kStartNumberLabel, Qt::AlignRight, 13, 181, 43, 10);
  label(uitext::kCountLabel, Qt::AlignRight, 117, 181, 26, 10);
  label(uitext::kDirectionLabel, Qt::AlignLeft, 185, 182, 57, 8);
  label(uitext::kOrderLabel, Qt::AlignRight, 7, 212, 61, 10);

  // A drop-down list's height in dialog units includes its open list; the
  // closed box is as high as its style makes it.
  const auto dropDown = [this](ControlId id, int x, int y, int width, int droppedHeight) {
    auto* box = m_placer.Place(new QComboBox(this), id, x, y, width, droppedHeight);
    box->resize(box->width(), box->sizeHint().height());
    const int itemHeight = std::max(1, box->fontMetrics().height() + 4);
    // The open list gets what is left of the given height below the closed box. With 140 pixels in
    // all, a box 24 high and items of 20, that is (140 - 24) / 20 = 5 rows; at least one is shown.
    box->setMaxVisibleItems(std::max(1, (m_units.Y(droppedHeight) - box->height()) / itemHeight));
    return box;
  };
  m_orderBox = dropDown(ControlId::OrderBox, 74, 211, 170, 45);
  for (size_t i = 0; i < 3; ++i) m_orderBox->addItem(GbkToQString(CombinationOrders()[i].text));
  // Adding the first item to an empty box selects it, so the selection is taken away again: no
  // order is chosen at the start.
  m_orderBox->setCurrentIndex(-1);

  m_placer.Place(new QGroupBox(UiText(uitext::kSymbolGroup), this), 259, 203, 96, 23);
  m_symbolDisplay = new QButtonGroup(this);
  auto* nonSymbol = radio(m_symbolDisplay, 0, ControlId::NonSymbolRadio, uitext::kNonSymbol, 267, 214, 41, 9);
  auto* symbol = radio(m_symbolDisplay, 1, ControlId::SymbolRadio, uitext::kSymbol, 313, 213, 31, 10);

  label(uitext::kCombinationCountLabel, Qt::AlignRight, 13, 234, 40, 9);
  m_combinationCount = m_placer.Place(new QLineEdit(this), ControlId::CombinationCount, 58, 234, 40, 12);
  MakeDisplayField(m_combinationCount);
  label(uitext::kProgressLabel, Qt::AlignRight, 121, 234, 27, 9);
  // The bar paints no border of its own.
  auto* barFrame = m_placer.Place(new QFrame(this), 156, 231, 199, 14);
  barFrame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  barFrame->setLineWidth(1);
  m_progress = new CCaptionProgressCtrl(barFrame);
  // The bar is a child of the frame and is not placed by the placer, so its id has to be given
  // separately.
  m_placer.Name(m_progress, ControlId::Progress);
  m_progress->setGeometry(barFrame->contentsRect());

  m_placer.Place(new QGroupBox(UiText(uitext::kQuantityGroup), this), 18, 247, 117, 27);
  m_resultQuantity = new QButtonGroup(this);
  auto* weight = radio(m_resultQuantity, 0, ControlId::WeightRadio, uitext::kWeight, 22, 259, 50, 8);
  auto* mass = radio(m_resultQuantity, 1, ControlId::MassRadio, uitext::kMass, 84, 259, 50, 8);
  label(uitext::kDecimalsLabel, Qt::AlignRight, 149, 259, 140, 8);
  m_decimalsBox = dropDown(ControlId::DecimalsBox, 294, 256, 27, 70);
  // Item i reads "i", which lets the index serve as the number of decimals in State, ReadFields
  // and ShowFields.
  for (int i = 0; i <= 9; ++i) m_decimalsBox->addItem(QString::number(i));

  m_ok = pushButton(ControlId::Ok, uitext::kOk, 72);
  auto* close = pushButton(ControlId::Close, uitext::kClose, 132);
  auto* help = pushButton(ControlId::Help, uitext::kHelp, 192);
  // Narrower, so that the row ends with the tab pane and no button covers
  // another: 3 units apart like the others.
  auto* import = pushButton(ControlId::Import, uitext::kImport, 252, 50);
  // 252 + 50 + 3 gives 305, and 305 + 50 gives 355, the right edge of the tab control at 7 + 348.
  auto* exportButton = pushButton(ControlId::Export, uitext::kExport, 305, 50);

  // The radio handlers write to the model at once, because State takes these two choices from the
  // model and not from the buttons.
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
  // reject ends in done, so closing with this button also asks the close guard.
  connect(close, &QPushButton::clicked, this, &CCalcDlg::reject);
  connect(help, &QPushButton::clicked, this, &CCalcDlg::OnHelp);
  connect(import, &QPushButton::clicked, this, &CCalcDlg::OnImport);
  connect(exportButton, &QPushButton::clicked, this, &CCalcDlg::OnExport);
}

void CCalcDlg::CreateUndoControls() {
  // Found where the lists are: beside the tabs, in each list's context menu,
  // and under the usual keys anywhere in the dialog.
  auto* corner = new QWidget(m_tabs);
  auto* row = new QHBoxLayout(corner);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(m_units.X(2));
  for (QAction* action : {m_undo->UndoAction(), m_undo->RedoAction()}) {
    const bool undo = action == m_undo->UndoAction();
    auto* button = new QToolButton(corner);
    button->setObjectName(undo ? QStringLiteral("undo") : QStringLiteral("redo"));
    button->setText(UiText(undo ? uitext::kUndo : uitext::kRedo));
    // Clicking undo or redo leaves the focus where it was, so no focus handling starts.
    button->setFocusPolicy(Qt::NoFocus);
    const auto follow = [button, action] {
      button->setEnabled(action->isEnabled());
      button->setToolTip(action->text() + QStringLiteral(" (") + action->shortcut().toString(QKeySequence::NativeText) +
                         QLatin1Char(')'));
    };
    // The changed signal tells only of later changes, so the button is brought in line with its
    // action once by hand.
    follow();
    connect(action, &QAction::changed, button, follow);
    connect(button, &QToolButton::clicked, action, &QAction::trigger);
    row->addWidget(button);
    // Having the action on the dialog itself is what makes its shortcut work outside the lists'
    // context menus.
    addAction(action);
  }
  m_tabs->setCornerWidget(corner, Qt::TopRightCorner);
  for (ListKind kind : kAllKinds) {
    QListWidget* list = Page(kind).ListWidget();
    list->setContextMenuPolicy(Qt::ActionsContextMenu);
    list->addActions({m_undo->UndoAction(), m_undo->RedoAction()});
  }
  // Only fields that exist now get the filter, so this must run after the pages and the shared
  // controls are made.
  for (QLineEdit* field : findChildren<QLineEdit*>()) field->installEventFilter(this);
}

bool CCalcDlg::eventFilter(QObject* watched, QEvent* event) {
  // A field would take the keys for its own typing; they undo the lists'
  // edits instead, as the buttons and menus beside the lists say.
  if (event->type() == QEvent::ShortcutOverride && qobject_cast<QLineEdit*>(watched) != nullptr) {
    // The combination includes the modifiers, so an undo key with Shift added counts as a
    // different key.
    const auto* key = static_cast<QKeyEvent*>(event);
    const QKeySequence pressed(key->keyCombination());
    for (QAction* action : {m_undo->UndoAction(), m_undo->RedoAction()}) {
      // Kept from the field, and not taken: the dialog's shortcut runs.
      if (action->shortcuts().contains(pressed)) return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Records how widgets follow a larger dialog: grow multiplies the extra size, and shift moves by
// quarters of it. The anchors are entered first without a base, and the geometry of them all is
// taken at the end, so the dialog must already have its base size.
void CCalcDlg::NoteAnchors() {
  m_baseSize = size();
  std::vector<QWidget*> stretched;
  for (ListKind kind : kAllKinds) {
    m_anchors.push_back({Page(kind).ExpressionField(), {}, {1, 0}, {0, 0}});
    m_anchors.push_back({Page(kind).ListWidget(), {}, {1, 1}, {0, 0}});
    // The page's buttons spread along its list: the first stays, the last
    // keeps to the list's right end.
    const std::array<ControlId, 5> buttons = {AddButton(kind), UpdateButton(kind), InsertButton(kind),
                                              DeleteButton(kind), DeleteAllButton(kind)};
    // Button i moves by i quarters of the extra width and by the full extra height. With 40 pixels
    // more, the five move right by 0, 10, 20, 30 and 40.
    for (int i = 0; i < 5; ++i) m_anchors.push_back({Control(buttons[static_cast<size_t>(i)]), {}, {0, 0}, {i, 4}});
  }
  m_anchors.push_back({m_tabs, {}, {1, 1}, {0, 0}});
  // These widgets already have their rule; the list keeps the loop below from adding a second
  // anchor that would overwrite it.
  for (const CAnchor& anchor : m_anchors) stretched.push_back(anchor.widget);
  // The rest lies below the lists and keeps together, in the middle.
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!child->isWindow() && std::find(stretched.begin(), stretched.end(), child) == stretched.end()) {
      // Two quarters sideways keep the group centred, and four quarters down keep its distance
      // from the bottom edge.
      m_anchors.push_back({child, {}, {0, 0}, {2, 4}});
    }
  }
  for (CAnchor& anchor : m_anchors) anchor.base = anchor.widget->geometry();
}

void CCalcDlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // Geometry is worked out from the base and not from the last size, so the rounding of the
  // quarters does not add up over many resizes. With 10 pixels more, one quarter is 2, and going
  // back to the base size restores the exact places.
  const int dx = std::max(0, width() - m_baseSize.width());
  const int dy = std::max(0, height() - m_baseSize.height());
  for (const CAnchor& anchor : m_anchors) {
    QRect rect = anchor.base;
    rect.translate(dx * anchor.shift.x() / 4, dy * anchor.shift.y() / 4);
    rect.setSize(rect.size() + QSize(dx * anchor.grow.x(), dy * anchor.grow.y()));
    anchor.widget->setGeometry(rect);
  }
}

QWidget* CCalcDlg::Control(ControlId id) const { return m_placer.Control(id); }

void CCalcDlg::OnCombine() {
  // Declared outside the try because the steps after it, which also run when memory gave out, need
  // to know it.
  bool okHadFocus = false;
  try {
    std::optional<CCombinationResult> result = RunCombination(m_model, *this);
    // Nothing has touched OK or the bar yet, so there is nothing to restore.
    if (!result) return;

    // Disabling the focused OK button would hand the focus on to the next
    // control; it comes back to OK after the run.
    okHadFocus = focusWidget() == m_ok;
    // The report's lines are laid out once to find where each starts; the
    // view makes the lines it shows again from the rows.
    std::shared_ptr<CReportLines> lines;
    {
      // Covers the moment when OnStart disables OK and the focus moves on, so that the next
      // control's arrival handling does not run.
      const CFocusArrivals::CQuiet quiet(*m_focus);
      CRunProgress progress(m_ok, m_progress);
      lines = std::make_shared<CReportLines>(*result, &progress);
    }
    TellRepeatedNumbers(*result, *this);
    TellUnsoundProducts(*result, *this);

    {
      // The dialog gets a pointer to the result, not the result itself; this scope ends the dialog
      // while the result still exists.
      CResultDlg resultDlg(this);
      resultDlg.setWindowIcon(windowIcon());
      resultDlg.SetResult(&*result);
      resultDlg.SetReportLines(std::move(lines));
      resultDlg.exec();
    }
  } catch (const std::bad_alloc&) {
    // What the run built is freed on the way here; the lists stay.
    ShowMessageBox(this, UiText(uitext::kOutOfMemory), UiText(modeltext::kCaptionError), MessageIcon::Error);
  }

  const CFocusArrivals::CQuiet quiet(*m_focus);
  // Enabling comes first, since a disabled button cannot take the focus.
  m_ok->setEnabled(true);
  if (okHadFocus) m_ok->setFocus(Qt::OtherFocusReason);
  m_progress->SetPosition(0);
  m_progress->SetTextVisible(true);
}

void CCalcDlg::OnImport() {
  CFileRead chooser(this);
  if (const std::optional<QString> path = chooser.Choose()) ImportFile(*path);
}

// Takes both chosen and dropped files. The file is read completely into entries before the model
// is touched, so a read that fails leaves the lists as they were.
void CCalcDlg::ImportFile(const QString& path) {
  std::vector<std::string> entries;
  const bool read =
      RunFileCommand(this, path, uitext::kCannotRead, [&entries](const CUserFile& file, CFileFault& fault) {
        return ReadListFile(file.name, entries, fault, file.read);
      });
  if (!read) return;
  try {
    // Each line selects the entry it adds; the list shows the last selection once.
    const std::optional<ListKind> kind = m_model.currentList;
    // The lines go to the current list; when there is none, the entries read are dropped.
    if (!kind) return;
    // The whole import runs inside one Record call, so it is recorded as a single edit and not
    // line by line.
    m_undo->Record(*kind, CListUndo::Edit::Import, [&] {
      const CListPage::CSelectionHold hold(Page(*kind));
      ImportListLines(m_model, *this, entries);
    });
  } catch (const std::bad_alloc&) {
    // Running out of memory while adding the lines is told in the same box as a failed read, with
    // ENOMEM as its reason.
    ShowFileError(this, path, uitext::kCannotRead, CFileFault{ENOMEM});
  }
}

void CCalcDlg::OnExport() {
  CFileSave chooser(this);
  const std::optional<QString> path = chooser.Choose();
  if (!path) return;
  // The text is made from the model's lists inside the callback, so nothing is built when the user
  // cancels the file choice.
  RunFileCommand(this, *path, uitext::kCannotWrite, [this](const CUserFile& file, CFileFault& fault) {
    return WriteFileSafely(file.name, ExportListText(m_model), fault, file.write);
  });
}

// Start numbers, directions, order and decimals come from the controls, since the model learns of
// typed values only in ReadFields. An order box without a choice leaves the order empty, while an
// empty decimals choice falls back to the model's number.
CDialogState CCalcDlg::State() const {
  CDialogState state;
  for (ListKind kind : kAllKinds) {
    CDialogState::List& list = state.lists[Index(kind)];
    list.entries = m_model.List(kind).Entries();
    list.start = Page(kind).StartText();
    list.direction = Page(kind).ShownDirection();
  }
  if (m_orderBox->currentIndex() >= 0) state.order = QStringToGbk(m_orderBox->currentText());
  state.symbols = m_model.symbolDisplay;
  state.quantity = m_model.resultQuantity;
  state.decimals = m_decimalsBox->currentIndex() >= 0 ? m_decimalsBox->currentIndex() : m_model.decimalPlaces;
  return state;
}

void CCalcDlg::ApplyState(const CDialogState& state) {
  for (ListKind kind : kAllKinds) {
    CEntryList& list = m_model.List(kind);
    const CDialogState::List& from = state.lists[Index(kind)];
    {
      const CListPage::CSelectionHold hold(Page(kind));
      // The selection is dropped before the entries go, so it never points at an entry that no
      // longer exists.
      list.Select(std::nullopt);
      list.Clear();
      for (const std::string& entry : from.entries) list.Append(entry);
    }
    list.startNumber = from.start;
    list.direction = from.direction;
    m_model.RefreshCounts(kind);
    EnableListButtons(kind, list.Count() > 0);
  }
  // Edits recorded so far belong to the replaced entries and could not be undone on the new ones.
  m_undo->Clear();
  m_model.combinationOrder = state.order;
  m_model.symbolDisplay = state.symbols;
  m_model.resultQuantity = state.quantity;
  m_model.decimalPlaces = state.decimals;
  m_orderBox->clear();
  // The box must be filled before ShowFields, which looks for the order's text among its items; an
  // order not offered there ends as no choice.
  for (const std::string& item : OrderBoxItems(m_model)) m_orderBox->addItem(GbkToQString(item));
  ShowFields();
  SelectTab(ListKind::Template);
  ShowPage(ListKind::Template);
  // The focus handling of the field runs again for the lists as they are now.
  m_focus->Forget();
  FocusField(ControlId::TemplateExpression);
}

CHelpWindow* CCalcDlg::EnsureHelp() {
  // A child window of the dialog: not blocked by the modal dialog, and gone with it.
  if (!m_help) m_help = new CHelpWindow(this);
  return m_help;
}

void CCalcDlg::OnHelp() { EnsureHelp()->ShowTopic(kHelpContentsPage); }

void CCalcDlg::OnHelpTopic() { EnsureHelp()->ShowTopic(kHelpMainDialogPage); }

// Asked before anything is closed: when the guard answers false, the dialog goes on and the help
// window stays open too.
void CCalcDlg::done(int result) {
  if (m_closeGuard && !m_closeGuard()) return;
  if (m_help) m_help->close();
  QDialog::done(result);
}

// Brings the controls' values into the model in steps and stops with false at the first start
// number that is too long, with the focus on that field. The steps are not taken back: expressions
// and start numbers already read stay in the model, while directions, order and the other choices
// are not read.
bool CCalcDlg::ReadFields() {
  for (ListKind kind : kAllKinds) Page(kind).ReadExpression();
  for (ListKind kind : kAllKinds) {
    std::string start = Page(kind).StartText();
    // A start number of exactly the maximum length still passes.
    if (start.size() > static_cast<size_t>(kStartNumberMaxChars)) {
      Message(TooManyCharsMessage(), TextGbk(modeltext::kAppName), MessageIcon::Warning);
      FocusField(StartField(kind));
      return false;
    }
    m_model.List(kind).startNumber = std::move(start);
  }
  for (ListKind kind : kAllKinds) Page(kind).ReadDirectionAndCount();
  m_model.combinationOrder = m_orderBox->currentIndex() >= 0 ? QStringToGbk(m_orderBox->currentText()) : std::string();
  // checkedId is -1 when no button is checked; the model then keeps its value, where an order box
  // without a choice clears the order just above.
  if (m_symbolDisplay->checkedId() >= 0)
    m_model.symbolDisplay = static_cast<SymbolDisplay>(m_symbolDisplay->checkedId());
  m_model.combinationCount = QStringToGbk(m_combinationCount->text());
  if (m_resultQuantity->checkedId() >= 0) {
    m_model.resultQuantity = static_cast<ResultQuantity>(m_resultQuantity->checkedId());
  }
  if (m_decimalsBox->currentIndex() >= 0) m_model.decimalPlaces = m_decimalsBox->currentIndex();
  return true;
}

void CCalcDlg::ShowFields() {
  for (ListKind kind : kAllKinds) Page(kind).ShowFields();
  // An empty order and one the box does not offer both give -1, which shows the box without a
  // choice.
  const int order = m_model.combinationOrder.empty() ? -1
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
  // A message can come in the middle of an import, while a page holds its selection back; showing
  // it first keeps the list behind the box up to date.
  for (ListKind kind : kAllKinds) Page(kind).ShowHeldSelection();
  ShowMessageBox(this, GbkToQString(text), GbkToQString(caption), icon);
}

AskAnswer CCalcDlg::Ask(std::string_view text, AskButtons buttons) {
  for (ListKind kind : kAllKinds) Page(kind).ShowHeldSelection();
  return AskQuestionBox(this, GbkToQString(text), UiText(modeltext::kAppName), buttons);
}

void CCalcDlg::FocusField(ControlId field) {
  QWidget* widget = Control(field);
  if (!widget) return;
  widget->setFocus(Qt::OtherFocusReason);
  // While the dialog is not the active window, Qt gives the focus only when
  // it becomes active again; the field's focus handling runs now all the same.
  m_focus->Arrive(widget);
  // Selecting comes last, after the arrival handling has had its chance to change the field.
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) edit->selectAll();
}

void CCalcDlg::SelectAllText(ControlId field) {
  if (auto* edit = qobject_cast<QLineEdit*>(Control(field))) edit->selectAll();
}

void CCalcDlg::EnableListButtons(ListKind kind, bool on) {
  // Disabling a button that has the focus passes the focus on, and that move must not count as an
  // arrival.
  const CFocusArrivals::CQuiet quiet(*m_focus);
  Page(kind).EnableListButtons(on);
}

void CCalcDlg::SetDefaultButton(ControlId button) {
  if (auto* push = qobject_cast<QPushButton*>(Control(button))) push->setDefault(true);
}

void CCalcDlg::SelectTab(ListKind kind) {
  // With its signals blocked the tab control does not call OnTabChanged, so the caller has to show
  // the page and set the focus.
  const QSignalBlocker blocker(m_tabs);
  m_tabs->setCurrentIndex(static_cast<int>(Index(kind)));
}

void CCalcDlg::ShowPage(ListKind kind) {
  // Hiding the page that has the focus moves it to another control, which is not the user's doing.
  const CFocusArrivals::CQuiet quiet(*m_focus);
  for (ListKind other : kAllKinds) Page(other).SetVisible(other == kind);
}

void CCalcDlg::OnTabChanged(int index) {
  // The tab control reports -1 when it has no current tab, and only 0 to 2 stand for a list.
  if (index < 0 || index > 2) return;
  const auto kind = static_cast<ListKind>(index);
  ShowPage(kind);
  FocusField(ExpressionField(kind));
}

// Expression fields hand over to the editing code for their list. Reaching the template's start
// number makes OK the default button, so Enter then runs the combination, and reaching the order
// box refreshes its offers from the model.
void CCalcDlg::FocusArrived(QWidget* widget) {
  for (ListKind kind : kAllKinds) {
    if (widget == Page(kind).ExpressionField()) {
      OnExpressionFocus(m_model, *this, kind);
      return;
    }
  }
  if (widget == Page(ListKind::Template).StartField()) {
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
  // Set even when nothing was chosen, because refilling the box has selected its first item. An
  // order no longer offered is not found and also gives -1.
  m_orderBox->setCurrentIndex(
      chosen.isEmpty() ? -1 : m_orderBox->findText(chosen, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void CCalcDlg::OnEntryInserted(ListKind kind, size_t index) {
  // The page follows the model before the signal goes out, so a listener that calls State finds
  // both in step.
  Page(kind).OnEntryInserted(index);
  emit StateChanged();
}

void CCalcDlg::OnEntryReplaced(ListKind kind, size_t index) {
  Page(kind).OnEntryReplaced(index);
  emit StateChanged();
}

void CCalcDlg::OnEntryRemoved(ListKind kind, size_t index) {
  Page(kind).OnEntryRemoved(index);
  emit StateChanged();
}

void CCalcDlg::OnEntriesCleared(ListKind kind) {
  Page(kind).OnEntriesCleared();
  emit StateChanged();
}

// Announces no StateChanged, as the selection is not part of what State returns.
void CCalcDlg::OnSelectionChanged(ListKind kind) { Page(kind).OnSelectionChanged(); }

}  // namespace combicalc
