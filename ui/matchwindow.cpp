/*
 * Builds the dialog that matches measured peaks against the products of one combination result,
 * and runs the reading, matching and saving behind it. Peaks come either from the text field or
 * from a held file, and a match reads the held peaks first when there are some. A match stores its
 * report in m_matched, from which the match table, the coverage table and the saved file are
 * filled; a find fills the match table with a temporary report and leaves m_matched alone. Every
 * table reads through the one mass index made in the constructor, so the models must be gone
 * before that index is.
 */
#include "matchwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "io/file.h"
#include "io/textfile.h"
#include "ui/dialogunits.h"
#include "ui/filedialogs.h"
#include "ui/filehelper.h"
#include "ui/gbkstring.h"
#include "ui/matchmodel.h"
#include "ui/messagebox.h"
#include "ui/uitexts.h"

namespace combicalc {
namespace {

// A loaded peak list larger than this is held aside rather than shown in the
// text field, which grows slow with millions of lines.
constexpr qint64 kShownPeakBytes = qint64{2} << 20;

// The length is passed along with the pointer, so the conversion does not depend on a terminating
// null after the name.
QString IonName(const CIon& ion) { return QString::fromUtf8(ion.name.data(), static_cast<qsizetype>(ion.name.size())); }

QStringList Filters(std::span<const std::string_view> filters) {
  QStringList out;
  for (std::string_view f : filters) out << UiText(f);
  return out;
}

QTableView* MakeTable(QAbstractItemModel* model, QWidget* parent) {
  auto* view = new QTableView(parent);
  view->setModel(model);
  // Turning sorting on sorts at once by the header's current column, so the reset to column -1 has
  // to come after it.
  view->setSortingEnabled(true);
  view->sortByColumn(-1, Qt::AscendingOrder);  // the model's own order until a heading is clicked
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->verticalHeader()->setVisible(false);
  // Row height follows the font with 4 pixels to spare: a font 16 pixels high gives rows of 20.
  view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 4);
  view->horizontalHeader()->setStretchLastSection(true);
  view->setWordWrap(false);
  return view;
}

// Puts a sorting layer between a model and its view. Sorting compares the values under kSortRole
// instead of the displayed text, in which "100" would come before "20". Rows seen in a view are
// therefore proxy rows and may differ from the model's rows.
QSortFilterProxyModel* MakeProxy(QAbstractItemModel* source, QObject* parent) {
  auto* proxy = new QSortFilterProxyModel(parent);
  proxy->setSourceModel(source);
  proxy->setSortRole(kSortRole);
  return proxy;
}

// A peak source's problem as the window tells it: %1 the source.
QString PeakErrorMessage(const QString& source, const CPeakError& error) {
  const QString value = QString::fromLatin1(error.text.c_str());
  // Only the SpectrumDamaged and NoSpectrumReader messages use this name. Any format other than
  // MzXML yields "mzML" here.
  const QString format = error.format == PeakFormat::MzXML ? QStringLiteral("mzXML") : QStringLiteral("mzML");
  QString problem;
  // Problems of the source as a whole return their finished message from inside the switch. The
  // others only set problem, which gets the source and perhaps a line number added below. There is
  // no default case, so a compiler that warns of unhandled enumerators will point out a new
  // PeakProblem.
  switch (error.problem) {
    case PeakProblem::None:
      return {};
    case PeakProblem::CannotRead:
      return UiText(uitext::kPeakCannotRead).arg(source, GbkToQString(error.fault.ReasonGbk()));
    // What was missing is named in terms of the format: rows of a table, blocks of an Mgf,
    // centroids of a spectrum file, or plain peaks of a list.
    case PeakProblem::NoPeaks:
      switch (error.format) {
        case PeakFormat::Table:
          return UiText(uitext::kPeakNoRows).arg(source);
        case PeakFormat::Mgf:
          return UiText(uitext::kPeakNoBlocks).arg(source);
        case PeakFormat::MzML:
        case PeakFormat::MzXML:
          return UiText(uitext::kPeakNoCentroids).arg(source);
        case PeakFormat::List:
          return UiText(uitext::kPeakNoPeaks).arg(source);
      }
      return {};
    case PeakProblem::NotNumber:
      problem = UiText(uitext::kPeakNotNumber).arg(value);
      break;
    case PeakProblem::NotFinite:
      problem = UiText(uitext::kPeakNotFinite).arg(value);
      break;
    case PeakProblem::NotPositive:
      problem = UiText(uitext::kPeakNotPositive).arg(value);
      break;
    case PeakProblem::TooManyValues:
      problem = UiText(uitext::kPeakTooManyValues).arg(value);
      break;
    case PeakProblem::LineTooLong:
      problem = UiText(uitext::kPeakLineTooLong).arg(kMaxPeakLineBytes);
      break;
    case PeakProblem::DecimalComma:
      problem = UiText(uitext::kPeakDecimalComma).arg(value);
      break;
    case PeakProblem::NoMzColumn:
      problem = UiText(uitext::kPeakNoMzColumn).arg(value);
      break;
    case PeakProblem::MissingValue:
      problem = UiText(uitext::kPeakMissingValue).arg(value);
      break;
    case PeakProblem::ExtraValue:
      problem = UiText(uitext::kPeakExtraValue).arg(value);
      break;
    case PeakProblem::NoPrecursor:
      problem = UiText(uitext::kPeakNoPrecursor);
      break;
    case PeakProblem::Unclosed:
      problem = UiText(uitext::kPeakUnclosed);
      break;
    case PeakProblem::OutsideBlock:
      problem = UiText(uitext::kPeakOutsideBlock).arg(value);
      break;
    case PeakProblem::NoRetentionTime:
      // In an Mgf the missing time belongs to a block, so that format has its own wording.
      problem = UiText(error.format == PeakFormat::Mgf ? uitext::kPeakBlockWithoutTime : uitext::kPeakNoTimes);
      break;
    case PeakProblem::NothingInWindow:
      problem = UiText(uitext::kPeakNothingInWindow).arg(value);
      break;
    case PeakProblem::NoScan:
      // An empty text means there is no scan number to quote, so a different message is chosen.
      problem = value.isEmpty() ? UiText(uitext::kPeakNoMs1) : UiText(uitext::kPeakNoScan).arg(value);
      break;
    case PeakProblem::NotForFormat:
      problem = UiText(uitext::kPeakScanNotForFormat);
      break;
    case PeakProblem::SpectrumDamaged:
      problem = UiText(uitext::kPeakSpectrumDamaged).arg(format, value);
      break;
    case PeakProblem::ProfileSpectrum:
      problem = UiText(uitext::kPeakProfile).arg(value);
      break;
    case PeakProblem::BadCentroid:
      problem = UiText(uitext::kPeakBadCentroid).arg(value);
      break;
    case PeakProblem::NoSpectrumReader:
      problem = UiText(uitext::kPeakNoReader).arg(format, value);
      break;
  }
  if (error.line == 0) return UiText(uitext::kPeakProblem).arg(source, problem);
  return UiText(uitext::kPeakAtLine).arg(source).arg(error.line).arg(problem);
}

}  // namespace

// Members are initialised in the order the class declares them, not the order written here. The
// index is built from *m_library, so m_library must stay declared before m_index. The constructor
// then lays out the controls, connects them, and fills the tables with an empty report and the
// isobars of the first default ion.
CMatchWindow::CMatchWindow(const CCombinationResult& result, std::function<void(int32_t)> showRow, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMinMaxButtonsHint),
      m_library(std::make_unique<CLibraryMasses>(result)),
      m_index(std::make_unique<CMassIndex>(*m_library)),
      m_showRow(std::move(showRow)) {
  setWindowTitle(UiText(uitext::kMatchTitle));
  setFont(DialogFont());
  setObjectName("matchWindow");

  auto* peaksBox = new QGroupBox(UiText(uitext::kPeaksGroup), this);
  m_peakEdit = new QPlainTextEdit(peaksBox);
  m_peakEdit->setObjectName("peaks");
  m_peakEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
  m_loadedLabel = new QLabel(peaksBox);
  auto* load = new QPushButton(UiText(uitext::kLoadPeaks), peaksBox);
  load->setObjectName("loadPeaks");
  auto* peaksLayout = new QVBoxLayout(peaksBox);
  peaksLayout->addWidget(m_peakEdit);
  m_decimalComma = new QCheckBox(UiText(uitext::kDecimalComma), peaksBox);
  m_decimalComma->setObjectName("decimalComma");
  m_scan = new QLineEdit(peaksBox);
  m_scan->setObjectName("scan");
  m_rt = new QLineEdit(peaksBox);
  m_rt->setObjectName("rt");
  m_rt->setPlaceholderText(QStringLiteral("5-6.5"));
  m_loadedLabel->setWordWrap(true);
  auto* loadRow = new QHBoxLayout;
  loadRow->addWidget(load);
  loadRow->addWidget(m_decimalComma);
  loadRow->addStretch(1);
  peaksLayout->addLayout(loadRow);
  peaksLayout->addWidget(m_loadedLabel);
  auto* chooseRow = new QHBoxLayout;
  chooseRow->addWidget(new QLabel(UiText(uitext::kScanLabel), peaksBox));
  chooseRow->addWidget(m_scan, 1);
  chooseRow->addWidget(new QLabel(UiText(uitext::kRtLabel), peaksBox));
  chooseRow->addWidget(m_rt, 1);
  peaksLayout->addLayout(chooseRow);

  // Both builders use this window as parent and set members such as m_ionBoxes and m_shiftBoxes
  // that the later getters walk, so they must run before anything asks for the chosen ions or
  // sides.
  QWidget* ionsBox = BuildIonsBox();
  QWidget* sideBox = BuildSideBox();

  m_tolerance = new QDoubleSpinBox(this);
  m_tolerance->setObjectName("tolerance");
  // The decimals are set before the range because the spin box rounds its limits to them: with the
  // default of two decimals the lower limit 0.0001 would become 0.
  m_tolerance->setDecimals(4);
  m_tolerance->setRange(0.0001, 1000);
  m_tolerance->setValue(5);
  m_unit = new QComboBox(this);
  // The position matters, not the text: index 0 is read as ppm and index 1 as Da by
  // ChosenTolerance and SetTolerance.
  m_unit->addItem(UiText(uitext::kPpm));
  m_unit->addItem(UiText(uitext::kDa));
  m_missing = new QCheckBox(UiText(uitext::kListMissing), this);
  auto* match = new QPushButton(UiText(uitext::kRunMatch), this);
  match->setObjectName("match");
  match->setDefault(true);
  auto* optionsRow = new QHBoxLayout;
  optionsRow->addWidget(new QLabel(UiText(uitext::kToleranceLabel), this));
  optionsRow->addWidget(m_tolerance);
  optionsRow->addWidget(m_unit);
  optionsRow->addSpacing(12);
  optionsRow->addWidget(m_missing);
  optionsRow->addStretch(1);
  optionsRow->addWidget(match);

  auto* controls = new QVBoxLayout;
  controls->addWidget(ionsBox);
  controls->addWidget(sideBox);
  controls->addLayout(optionsRow);
  controls->addStretch(1);
  auto* top = new QHBoxLayout;
  top->addWidget(peaksBox, 1);
  top->addLayout(controls, 2);

  m_find = new QLineEdit(this);
  m_find->setObjectName("find");
  m_find->setClearButtonEnabled(true);
  auto* findRow = new QHBoxLayout;
  findRow->addWidget(new QLabel(UiText(uitext::kFindLabel), this));
  findRow->addWidget(m_find);
  m_matchSummary = new QLabel(this);
  findRow->addWidget(m_matchSummary, 1);
  m_isobarSummary = new QLabel(this);
  m_isobarSummary->setWordWrap(true);

  m_matchModel = new CMatchTableModel(this);
  m_isobarModel = new CIsobarTableModel(this);
  m_matchProxy = MakeProxy(m_matchModel, this);
  m_isobarProxy = MakeProxy(m_isobarModel, this);
  m_tabs = new QTabWidget(this);
  // The views and the coverage page are children of m_tabs, so the destructor can remove them all
  // by deleting the tab widget.
  m_matchView = MakeTable(m_matchProxy, m_tabs);
  m_matchView->setObjectName("matches");
  m_isobarView = MakeTable(m_isobarProxy, m_tabs);
  m_isobarView->setObjectName("isobars");
  m_coverageModel = new CCoverageTableModel(this);
  m_coverageProxy = MakeProxy(m_coverageModel, this);
  auto* coveragePage = new QWidget(m_tabs);
  m_coverageSummary = new QLabel(coveragePage);
  m_coverageSummary->setObjectName("coverageSummary");
  m_coverageSummary->setWordWrap(true);
  m_coverageView = MakeTable(m_coverageProxy, coveragePage);
  m_coverageView->setObjectName("coverage");
  auto* coverageLayout = new QVBoxLayout(coveragePage);
  coverageLayout->setContentsMargins(0, 0, 0, 0);
  coverageLayout->addWidget(m_coverageSummary);
  coverageLayout->addWidget(m_coverageView, 1);
  m_tabs->addTab(m_matchView, UiText(uitext::kMatchesTab));
  m_tabs->addTab(coveragePage, UiText(uitext::kCoverageTab));
  m_tabs->addTab(m_isobarView, UiText(uitext::kIsobarsTab));

  auto* saveAs = new QPushButton(UiText(uitext::kSaveAs), this);
  saveAs->setObjectName("saveAs");
  auto* close = new QPushButton(UiText(uitext::kClose), this);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(saveAs);
  bottom->addWidget(close);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(findRow);
  layout->addWidget(m_isobarSummary);
  layout->addWidget(m_tabs, 1);
  layout->addLayout(bottom);
  resize(980, 640);

  connect(load, &QPushButton::clicked, this, &CMatchWindow::OnLoadPeaks);
  connect(match, &QPushButton::clicked, this, &CMatchWindow::OnMatch);
  connect(saveAs, &QPushButton::clicked, this, &CMatchWindow::OnSaveAs);
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  connect(m_find, &QLineEdit::textChanged, this, &CMatchWindow::OnFind);
  // Any change of the text, typed or set by code, drops the held file and its label, so the
  // field's contents become the peaks to match. LoadPeaks depends on this when it shows a list,
  // and has to work around it when it holds one.
  connect(m_peakEdit, &QPlainTextEdit::textChanged, this, [this] {
    m_loadedPeaks.clear();
    m_loadedLabel->clear();
  });
  connect(m_matchView, &QTableView::doubleClicked, this, &CMatchWindow::OnActivated);
  connect(m_isobarView, &QTableView::doubleClicked, this, &CMatchWindow::OnActivated);
  connect(m_coverageView, &QTableView::doubleClicked, this, &CMatchWindow::OnActivated);

  // Gives the match model its index before the first match, with no rows to show. The isobars
  // depend only on the library, an ion and a tolerance, so they can be listed before any peaks are
  // given.
  m_matchModel->SetReport(m_index.get(), CMatchReport{});
  UpdateIsobars(*DefaultIons()[0], CTolerance{});
}

CMatchWindow::~CMatchWindow() {
  // The tables read the index, which goes before the base class removes its children.
  delete m_tabs;
  // Each layer goes before the one it reads: the views went with m_tabs, then the proxies, then
  // their source models. An object deleted here also leaves this window's list of children, so the
  // base class does not delete it a second time.
  delete m_matchProxy;
  delete m_isobarProxy;
  delete m_coverageProxy;
  delete m_matchModel;
  delete m_isobarModel;
  delete m_coverageModel;
}

void CMatchWindow::SetPeakText(const QString& text) { m_peakEdit->setPlainText(text); }

// Makes one check box for missing parts and one for each common shift that ReadShift accepts; a
// spec it cannot read gets no box. ChosenSides later reads the state back from m_deletions and
// m_shiftBoxes.
QWidget* CMatchWindow::BuildSideBox() {
  auto* box = new QGroupBox(UiText(uitext::kSideGroup), this);
  auto* layout = new QHBoxLayout(box);
  m_deletions = new QCheckBox(UiText(uitext::kSideDeletions), box);
  m_deletions->setObjectName("sideDeletions");
  layout->addWidget(m_deletions);
  for (const CCommonShift& common : CommonShifts()) {
    std::optional<CShift> shift = ReadShift(common.spec);
    if (!shift) continue;
    // The label carries the sign in front of the name, so a shift with sign -1 and name "H2O"
    // reads "-H2O". It is built before the shift is moved into m_shiftBoxes below, which may leave
    // the name empty.
    const QString label = QString::fromLatin1(shift->sign < 0 ? "-" : "+") + QString::fromStdString(shift->name);
    auto* check = new QCheckBox(label, box);
    check->setObjectName(QStringLiteral("shift") + QString::fromLatin1(common.spec.data(), common.spec.size()));
    layout->addWidget(check);
    m_shiftBoxes.emplace_back(std::move(*shift), check);
  }
  layout->addStretch(1);
  return box;
}

// Makes a new object on each call from the boxes as they stand. Null is the normal answer when no
// box is checked, and callers must test for it before use, as OnFind does.
std::shared_ptr<const CSideProducts> CMatchWindow::ChosenSides() const {
  std::vector<CShift> shifts;
  for (const auto& [shift, check] : m_shiftBoxes) {
    if (check->isChecked()) shifts.push_back(shift);
  }
  if (!m_deletions->isChecked() && shifts.empty()) return nullptr;
  return std::make_shared<CSideProducts>(*m_index, m_deletions->isChecked(), std::move(shifts));
}

QWidget* CMatchWindow::BuildIonsBox() {
  auto* box = new QGroupBox(UiText(uitext::kIonsGroup), this);
  auto* layout = new QVBoxLayout(box);
  m_polarity = new QComboBox(box);
  m_polarity->setObjectName("polarity");
  m_polarity->addItem(UiText(uitext::kPositiveIons));
  m_polarity->addItem(UiText(uitext::kNegativeIons));
  m_ionGrid = new QGridLayout;
  m_ionNotation = new QLineEdit(box);
  m_ionNotation->setObjectName("ionNotation");
  m_ionNotation->setPlaceholderText(QStringLiteral("[M+ACN+H]+"));
  auto* add = new QPushButton(UiText(uitext::kAddIon), box);
  add->setObjectName("addIon");
  auto* addRow = new QHBoxLayout;
  addRow->addWidget(m_polarity);
  addRow->addSpacing(12);
  addRow->addWidget(m_ionNotation, 1);
  addRow->addWidget(add);
  layout->addLayout(addRow);
  layout->addLayout(m_ionGrid);

  // Default ions are recognised by address, not by name. This works because DefaultIons points at
  // the same objects that AllIons yields. The pointers are kept in m_ionBoxes for the life of the
  // window, so those objects must stay in place.
  const std::vector<const CIon*> defaults = DefaultIons();
  for (const CIon& ion : AllIons()) {
    AddIonBox(&ion, std::find(defaults.begin(), defaults.end(), &ion) != defaults.end());
  }
  // The boxes made above are in no layout yet; this call places the positive ones in the grid and
  // hides the rest.
  ShowPolarity(true);
  connect(m_polarity, &QComboBox::currentIndexChanged, this, [this](int index) { ShowPolarity(index == 0); });
  connect(add, &QPushButton::clicked, this, [this] { AddTypedIon(m_ionNotation->text()); });
  connect(m_ionNotation, &QLineEdit::returnPressed, this, [this] { AddTypedIon(m_ionNotation->text()); });
  return box;
}

// Takes its parent from m_polarity, so that combo box must exist first. The new box is neither
// placed in the grid nor shown until ShowPolarity runs, and each caller has to see to that.
void CMatchWindow::AddIonBox(const CIon* ion, bool checked) {
  auto* box = new QCheckBox(IonName(*ion), m_polarity->parentWidget());
  box->setChecked(checked);
  m_ionBoxes.emplace_back(ion, box);
}

// Rebuilds the grid from nothing, which leaves no gaps where hidden boxes were. Hiding a box does
// not uncheck it, so a choice made for one polarity is still there when the user switches back.
void CMatchWindow::ShowPolarity(bool positive) {
  for (const auto& [ion, box] : m_ionBoxes) m_ionGrid->removeWidget(box);
  int k = 0;
  for (const auto& [ion, box] : m_ionBoxes) {
    const bool shown = (ion->charge > 0) == positive;
    box->setVisible(shown);
    if (shown) {
      // Four boxes to a row: the sixth shown box has k = 5 and lands in row 1, column 1, counting
      // from 0.
      m_ionGrid->addWidget(box, k / 4, k % 4);
      ++k;
    }
  }
}

bool CMatchWindow::PositiveChosen() const { return m_polarity->currentIndex() == 0; }

// Looks the notation up without its surrounding spaces. An ion that already has a box is only
// checked again, so typing it twice adds no second box. The field is cleared on success alone,
// which leaves a rejected notation there to be corrected.
bool CMatchWindow::AddTypedIon(const QString& notation) {
  const QByteArray typed = notation.trimmed().toUtf8();
  const CIon* ion = FindIon(std::string_view(typed.constData(), static_cast<size_t>(typed.size())));
  if (!ion) {
    ShowMessageBox(this, UiText(uitext::kBadIon).arg(notation.trimmed()), UiText(uitext::kErrorCaption),
                   MessageIcon::Error);
    return false;
  }
  const auto known =
      std::find_if(m_ionBoxes.begin(), m_ionBoxes.end(), [ion](const auto& b) { return b.first == ion; });
  if (known == m_ionBoxes.end()) {
    AddIonBox(ion, true);
  } else {
    known->second->setChecked(true);
  }
  m_polarity->setCurrentIndex(ion->charge > 0 ? 0 : 1);
  // The combo box signals only a change of index. When the ion has the polarity already shown,
  // nothing else would place its new box in the grid.
  ShowPolarity(ion->charge > 0);
  m_ionNotation->clear();
  return true;
}

// Replaces the whole choice: boxes of ions not in the list are unchecked, in both polarities.
// Missing boxes are added unchecked first, so that the one loop below sets every state. An empty
// list unchecks everything and shows the positive ions.
void CMatchWindow::SetIons(const std::vector<const CIon*>& ions) {
  for (const CIon* ion : ions) {
    const bool known =
        std::any_of(m_ionBoxes.begin(), m_ionBoxes.end(), [ion](const auto& b) { return b.first == ion; });
    if (!known) AddIonBox(ion, false);
  }
  for (const auto& [ion, box] : m_ionBoxes) box->setChecked(std::find(ions.begin(), ions.end(), ion) != ions.end());
  const bool positive = ions.empty() || ions.front()->charge > 0;
  m_polarity->setCurrentIndex(positive ? 0 : 1);
  ShowPolarity(positive);
}

// The spin box keeps the value within its range and to four decimals, so asking for 2000 sets
// 1000.
void CMatchWindow::SetTolerance(double value, bool ppm) {
  m_tolerance->setValue(value);
  m_unit->setCurrentIndex(ppm ? 0 : 1);
}

void CMatchWindow::SetListMissing(bool on) { m_missing->setChecked(on); }

// Boxes left checked in the hidden polarity are skipped, so the result holds ions of a single
// polarity, in the order their boxes were added. It may be empty.
std::vector<const CIon*> CMatchWindow::ChosenIons() const {
  std::vector<const CIon*> ions;
  const bool positive = PositiveChosen();
  for (const auto& [ion, box] : m_ionBoxes) {
    if ((ion->charge > 0) == positive && box->isChecked()) ions.push_back(ion);
  }
  return ions;
}

// Starts from fresh options, so nothing from an earlier call remains. On false, options may be
// partly filled and must not be used. The matching tolerance also serves as the tolerance for
// merging peaks.
bool CMatchWindow::ChosenPeakOptions(CPeakOptions& options) {
  options = CPeakOptions();
  options.decimalComma = m_decimalComma->isChecked();
  const CTolerance tolerance = ChosenTolerance();
  options.mergeTolerance = tolerance.value;
  options.mergePpm = tolerance.ppm;
  const QString rt = m_rt->text().trimmed();
  CRtWindow window;
  if (!rt.isEmpty() && !ReadRtWindow(rt.toStdString(), window)) {
    ShowMessageBox(this, UiText(uitext::kBadRtWindow).arg(rt), UiText(uitext::kErrorCaption), MessageIcon::Error);
    return false;
  }
  if (!rt.isEmpty()) options.rt = window;
  // Commas, semicolons and white space all separate scan numbers, and empty pieces are dropped:
  // "12, 15;18" gives 12, 15 and 18. A piece such as "12-15" is not a whole number and is refused.
  for (const QString& part : m_scan->text().split(QRegularExpression(QStringLiteral("[,;\\s]+")), Qt::SkipEmptyParts)) {
    bool ok = false;
    const qlonglong scan = part.toLongLong(&ok);
    if (!ok || scan < 0) {
      ShowMessageBox(this, UiText(uitext::kBadScan).arg(part), UiText(uitext::kErrorCaption), MessageIcon::Error);
      return false;
    }
    options.scans.push_back(scan);
  }
  // A time window and a list of scans are two ways to choose spectra, and only one may be given at
  // a time.
  if (options.rt && !options.scans.empty()) {
    ShowMessageBox(this, UiText(uitext::kScanOrRt), UiText(uitext::kErrorCaption), MessageIcon::Error);
    return false;
  }
  return true;
}

// Tells whether a held file would be read with the same choices. The tolerance counts because it
// governs merging, so changing 5 ppm to 10 ppm causes another read. Scans are compared in order,
// so "3,5" and "5,3" count as different.
bool CMatchWindow::SameSelection(const CPeakOptions& a, const CPeakOptions& b) {
  const bool sameRt =
      a.rt.has_value() == b.rt.has_value() && (!a.rt || (a.rt->from == b.rt->from && a.rt->to == b.rt->to));
  return sameRt && a.scans == b.scans && a.decimalComma == b.decimalComma && a.mergeTolerance == b.mergeTolerance &&
         a.mergePpm == b.mergePpm;
}

CTolerance CMatchWindow::ChosenTolerance() const {
  return CTolerance{m_tolerance->value(), m_unit->currentIndex() == 0};
}

void CMatchWindow::ShowPeakError(const QString& source, const CPeakError& error) {
  if (error.problem == PeakProblem::None) return;
  ShowMessageBox(this, PeakErrorMessage(source, error), UiText(uitext::kErrorCaption), MessageIcon::Error);
}

void CMatchWindow::OnLoadPeaks() {
  CFileDialogBase dialog(true, "txt", "*.txt", Filters(uitext::kPeakFilters), this);
  if (const std::optional<QString> path = dialog.Choose()) LoadPeaks(*path);
}

// Reads into a local source first, so a failed read leaves the text field and any held peaks as
// they were.
bool CMatchWindow::LoadPeaks(const QString& path) {
  CPeakOptions options;
  if (!ChosenPeakOptions(options)) return false;
  CPeakSource source;
  if (!ReadPeaksFrom(path, options, source)) return false;
  // The limit is 2,097,152 bytes: a list of exactly that size is still shown, one byte more is
  // held. Spectrum files are held whatever their size. Showing a list also drops earlier held
  // peaks through the text field's change signal.
  if (source.format != PeakFormat::MzML && source.format != PeakFormat::MzXML &&
      static_cast<qint64>(source.text.size()) <= kShownPeakBytes) {
    m_peakEdit->setPlainText(GbkToQString(source.text));
    return true;
  }
  // Clearing the field must come before HoldPeaks, since its change signal empties m_loadedPeaks
  // and the label.
  m_peakEdit->clear();
  HoldPeaks(path, options, std::move(source));
  return true;
}

// Takes options by value because the file's reader is put into them below; the caller's options,
// which HoldPeaks may keep for comparison, stay free of it. On false the user has already been
// told, and source should be discarded.
bool CMatchWindow::ReadPeaksFrom(const QString& path, CPeakOptions options, CPeakSource& source) {
  CPeakError error;
  CFileFault fault;
  const bool read = TryFileWork(
      path,
      [&](const CUserFile& file, CFileFault& fileFault) {
        options.source = file.read;
        if (ReadPeakSource(file.name, options, source, error)) return true;
        // Hands a read failure on as a file fault, so that the code after the call can report it
        // like a file that could not be opened. Other problems stay in error alone.
        if (error.problem == PeakProblem::CannotRead) fileFault = error.fault;
        return false;
      },
      fault);
  if (read) return true;
  // A fault of the file (or of memory) is told as every window tells it; a
  // fault of what the file holds names its line.
  if (error.problem == PeakProblem::None || error.problem == PeakProblem::CannotRead) {
    ShowFileError(this, path, uitext::kPeakCannotRead, fault);
  } else {
    ShowPeakError(QDir::toNativeSeparators(path), error);
  }
  return false;
}

// Stores the peaks together with the path and options that produced them, so OnMatch can tell when
// they are out of date and read the file again. OnMatch passes m_loadedPath itself as path, which
// makes the assignment below a harmless self-assignment.
void CMatchWindow::HoldPeaks(const QString& path, const CPeakOptions& options, CPeakSource source) {
  const QString name = QFileInfo(path).fileName();
  m_loadedPeaks = std::move(source.peaks);
  m_loadedPath = path;
  m_loadedOptions = options;
  if (source.format == PeakFormat::MzML || source.format == PeakFormat::MzXML) {
    m_loadedLabel->setText(UiText(uitext::kSpectrumLoaded).arg(name).arg(source.scans).arg(m_loadedPeaks.size()));
  } else {
    m_loadedLabel->setText(UiText(uitext::kPeaksLoaded).arg(name).arg(m_loadedPeaks.size()));
  }
}

// Checks the options, the peaks and the ions in turn and stops at the first that fails, before
// m_matched or a table is touched. A held file may still have been read again by then.
bool CMatchWindow::OnMatch() {
  CPeakOptions options;
  if (!ChosenPeakOptions(options)) return false;
  // A held file is read again when what chooses its peaks has changed.
  if (!m_loadedPeaks.empty() && !SameSelection(options, m_loadedOptions)) {
    CPeakSource source;
    if (!ReadPeaksFrom(m_loadedPath, options, source)) return false;
    HoldPeaks(m_loadedPath, options, std::move(source));
  }
  // Works on a copy, because the list is moved into the matching below and the held peaks must
  // remain for the next match.
  std::vector<CPeak> peaks = m_loadedPeaks;
  if (peaks.empty()) {
    const std::string text = QStringToGbk(m_peakEdit->toPlainText());
    CPeakError error;
    if (!ReadPeakText(text, peaks, error, options)) {
      ShowPeakError(UiText(uitext::kPastedPeaks), error);
      return false;
    }
  }
  const std::vector<const CIon*> ions = ChosenIons();
  if (ions.empty()) {
    ShowMessageBox(this, UiText(uitext::kNoIonChosen), UiText(uitext::kErrorCaption), MessageIcon::Error);
    return false;
  }
  const CTolerance tolerance = ChosenTolerance();
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  m_matched = MatchPeakList(*m_index, std::move(peaks), ions, tolerance, m_missing->isChecked(), ChosenSides());
  // The coverage further down is computed from the groups this call puts into the isobar model, so
  // it must run first and with the same tolerance.
  UpdateIsobars(*ions[0], tolerance);
  QGuiApplication::restoreOverrideCursor();
  // Without the block, emptying the field would run OnFind, which sets the match table and clears
  // the summary on its own.
  m_find->blockSignals(true);
  m_find->clear();
  m_find->blockSignals(false);
  // The model gets a copy; m_matched keeps the report for OnFind and SaveTo.
  m_matchModel->SetReport(m_index.get(), *m_matched);
  m_matchView->resizeColumnsToContents();
  m_tabs->setCurrentIndex(0);
  // Products no peak matched are counted whether they are listed or not.
  m_matchSummary->setText(UiText(uitext::kMatchSummary)
                              .arg(m_matched->peaks.size())
                              .arg(m_matched->matches.size())
                              .arg(m_matched->unmatched.size())
                              .arg(m_matched->notSeen));
  CCoverage coverage = MakeCoverage(*m_index, *m_matched, m_isobarModel->Isobars());
  const QString within = QString::number(tolerance.value) + ' ' + UiText(tolerance.ppm ? uitext::kPpm : uitext::kDa);
  // The counts are read here, before coverage is moved into its model below.
  m_coverageSummary->setText(UiText(uitext::kCoverageSummary)
                                 .arg(coverage.seen)
                                 .arg(coverage.products)
                                 .arg(coverage.unique)
                                 .arg(coverage.formulas)
                                 .arg(coverage.apart)
                                 .arg(within));
  m_coverageModel->SetCoverage(m_index.get(), m_matched->ions, std::move(coverage));
  m_coverageView->resizeColumnsToContents();
  return true;
}

// Runs on each change of the field, so typing "524" searches for 5, then 52, then 524. It needs no
// peak list and no earlier match, only the index.
void CMatchWindow::OnFind(const QString& text) {
  const std::string typed = text.trimmed().toStdString();
  if (typed.empty()) {
    m_matchModel->SetReport(m_index.get(), m_matched ? *m_matched : CMatchReport{});
    m_matchSummary->clear();
    return;
  }
  double mz = 0;
  // Text that is not a number, zero and negative values leave both the table and the summary as
  // they are.
  if (!ReadPeakValue(typed, mz) || mz <= 0) return;
  const std::vector<const CIon*> ions = ChosenIons();
  CMatchReport report;
  report.peaks = {CPeak{mz, 0, false, 1}};
  // With no ion checked the default ions are used, so a find still gives an answer where OnMatch
  // would refuse.
  report.ions = ions.empty() ? DefaultIons() : ions;
  report.tolerance = ChosenTolerance();
  report.matches = FindCandidates(*m_index, mz, report.ions, report.tolerance);
  report.sides = ChosenSides();
  if (report.sides) report.sides->AppendCandidates(0, mz, report.ions, report.tolerance, report.matches);
  // Counted only after the side products have been appended, so a value explained by one of them
  // alone is not listed as unmatched.
  report.unmatched = UnmatchedPeaks(1, report.matches);
  m_matchSummary->setText(UiText(uitext::kFindSummary).arg(QString::fromStdString(typed)).arg(report.matches.size()));
  m_matchModel->SetReport(m_index.get(), std::move(report));
  m_tabs->setCurrentIndex(0);
}

void CMatchWindow::OnSaveAs() {
  CFileDialogBase dialog(false, "tsv", "*.tsv", Filters(uitext::kMatchFilters), this);
  if (const std::optional<QString> path = dialog.Choose()) SaveTo(*path);
}

// Writes m_matched, so the candidates of a running find are left out. Before the first match this
// gives a table of headings without rows.
bool CMatchWindow::SaveTo(const QString& path) {
  const MatchTableFormat format = TableFormatFor(QFile::encodeName(path).toStdString());
  // The table as the window shows it: its Chinese headings and words, its
  // columns in their order; a CSV starts with a byte-order mark so that
  // spreadsheets read it as UTF-8.
  CMatchTableModel table;
  // A separate model is filled instead of using the one on screen, which may be showing a find. No
  // proxy is involved, so rows are saved in the report's order, whatever column the user has
  // sorted by.
  table.SetReport(m_index.get(), m_matched ? *m_matched : CMatchReport{});
  const int columns = table.columnCount();
  std::vector<std::string> header;
  for (int c = 0; c < columns; ++c)
    header.push_back(table.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toStdString());
  return WriteUserFile(this, path, uitext::kCannotSave, [&](CSafeFileWriter& writer) {
    CFileReportSink sink(writer);
    const bool made = WriteCellTable(
        header, static_cast<size_t>(table.rowCount()),
        [&table, columns](size_t row, std::vector<std::string>& cells) {
          for (int c = 0; c < columns; ++c)
            cells.push_back(table.index(static_cast<int>(row), c).data().toString().toStdString());
        },
        format, true, uitext::kMatchTitle, sink);
    // Both must hold: the table was made completely and the sink took every write. A false result
    // makes the save count as failed.
    return made && sink.Ok();
  });
}

QString CMatchWindow::MatchSummary() const { return m_matchSummary->text(); }
QString CMatchWindow::IsobarSummary() const { return m_isobarSummary->text(); }
QString CMatchWindow::CoverageSummary() const { return m_coverageSummary->text(); }

// Finds the isobars for one ion, writes the summary and hands the groups to the model. The ion's
// address is passed on, so callers give one of the shared ion objects, not a temporary.
void CMatchWindow::UpdateIsobars(const CIon& ion, const CTolerance& tolerance) {
  CIsobars isobars = FindIsobars(*m_index, ion, tolerance);
  const CIsobarSummary& s = isobars.summary;
  const QString within = QString::number(tolerance.value) + ' ' + UiText(tolerance.ppm ? uitext::kPpm : uitext::kDa);
  QString summary = UiText(uitext::kIsobarSummary)
                        .arg(s.products)
                        .arg(s.distinctFormulas)
                        .arg(s.apart)
                        .arg(within, IonName(ion))
                        .arg(s.sharingFormula)
                        .arg(s.isomerGroups);
  // When every distinct formula can be told apart there is no span to mention. Otherwise the
  // largest one is added, with two decimals for ppm and six for Da: 0.0012 Da is written as
  // 0.001200.
  if (s.apart < s.distinctFormulas) {
    summary += UiText(uitext::kIsobarSpan)
                   .arg(QString::number(s.largestSpan, 'f', tolerance.ppm ? 2 : 6) + ' ' +
                        UiText(tolerance.ppm ? uitext::kPpm : uitext::kDa));
  }
  m_isobarSummary->setText(summary);
  // Must stay last, because s refers into isobars, which is moved away here.
  m_isobarModel->SetGroups(m_index.get(), &ion, std::move(isobars));
}

// Serves all three tables. The product row is asked for by role through the proxy, so the sort
// order does not matter. An index without that value gives 0, which is ignored because product
// rows count from 1.
void CMatchWindow::OnActivated(const QModelIndex& proxyIndex) {
  const int32_t row = proxyIndex.data(kProductRowRole).toInt();
  if (row <= 0 || !m_showRow) return;
  m_showRow(row);
  // The report behind comes to the front with the row, and this window goes
  // behind it until the user brings it back.
  if (QWidget* owner = parentWidget()) {
    QWidget* report = owner->window();
    report->raise();
    report->activateWindow();
    lower();
  }
}

}  // namespace combicalc
