#include "filedialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeView>
#include <string_view>

#include "ui/dialogunits.h"
#include "ui/gbkstring.h"
#include "ui/uitexts.h"

namespace combicalc {
namespace {

template <std::size_t N>
QStringList Filters(const std::string_view (&filters)[N]) {
  QStringList list;
  for (std::string_view f : filters) list << UiText(f);
  return list;
}

// The report's filters with the spreadsheet ones before "every file".
QStringList ReportFilters() {
  QStringList filters = Filters(uitext::kReportFilters);
  filters.insert(filters.size() - 1, UiText(uitext::kCsvFilter));
  filters.insert(filters.size() - 1, UiText(uitext::kXlsxFilter));
  return filters;
}

// Name patterns separated by ';' or blanks; "*.*" lists every file, as on
// Windows, where Qt's "*.*" would leave out the names without a dot.
QStringList SplitPatterns(const QString& text) {
  QStringList patterns;
  for (const QString& p : text.split(QRegularExpression(QStringLiteral("[; ]")), Qt::SkipEmptyParts)) {
    patterns << (p == QStringLiteral("*.*") ? QStringLiteral("*") : p);
  }
  if (patterns.isEmpty()) patterns << QStringLiteral("*");
  return patterns;
}

QStringList PatternsOf(const QString& filter) {
  const qsizetype bar = filter.indexOf(QLatin1Char('|'));
  if (bar >= 0) return SplitPatterns(filter.mid(bar + 1));
  const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
  const qsizetype close = filter.indexOf(QLatin1Char(')'), open);
  if (open < 0 || close < 0) return SplitPatterns(QString());
  return SplitPatterns(filter.mid(open + 1, close - open - 1));
}

// The type column in Chinese ("文件夹", "TXT 文件"): Qt's translations leave
// these words English.
class CChineseIconProvider : public QFileIconProvider {
 public:
  QString type(const QFileInfo& info) const override {
    if (info.isDir()) return UiText(uitext::kFolderType);
    const QString suffix = info.suffix();
    if (suffix.isEmpty()) return UiText(uitext::kFileType);
    return UiText(uitext::kSuffixFileType).arg(suffix.toUpper());
  }
};

}  // namespace

CFileDialogBase::~CFileDialogBase() = default;

CFileDialogBase::CFileDialogBase(bool open, const QString& defaultExtension, const QString& initialName,
                                 const QStringList& filters, QWidget* parent)
    : QFileDialog(parent), m_open(open) {
  InstallQtTranslations();
  m_icons = std::make_unique<CChineseIconProvider>();
  setIconProvider(m_icons.get());
  // Qt's own dialog on every platform: it takes the labels and patterns below,
  // and the tests can drive it without a desktop.
  setOption(QFileDialog::DontUseNativeDialog);
  // Qt's overwrite question is in English; accept() asks in Chinese instead.
  setOption(QFileDialog::DontConfirmOverwrite);
  setAcceptMode(open ? AcceptOpen : AcceptSave);
  setFileMode(AnyFile);
  setDefaultSuffix(defaultExtension);
  setWindowTitle(UiText(open ? uitext::kOpenTitle : uitext::kSaveTitle));
  setLabelText(Accept, UiText(open ? uitext::kOpenButton : uitext::kSaveButton));
  setLabelText(Reject, UiText(uitext::kCancelButton));
  setLabelText(LookIn, UiText(open ? uitext::kLookIn : uitext::kSaveIn));
  setLabelText(FileName, UiText(uitext::kFileName));
  setLabelText(FileType, UiText(open ? uitext::kOpenFileType : uitext::kSaveFileType));

  // The parts of Qt's dialog that the filters and the wildcard names need.
  m_nameEdit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  m_typeBox = findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
  m_model = findChild<QFileSystemModel*>();
  // With its field as buddy a label shows "(&I)" as the shortcut Alt+I, not as text.
  const auto buddy = [this](const char* label, QWidget* field) {
    if (auto* widget = findChild<QLabel*>(QLatin1String(label)); widget != nullptr && field != nullptr) {
      widget->setBuddy(field);
    }
  };
  buddy("lookInLabel", findChild<QComboBox*>(QStringLiteral("lookInCombo")));
  buddy("fileNameLabel", m_nameEdit);
  buddy("fileTypeLabel", m_typeBox);
  // Dates and sizes whole, not cut to "...".
  if (auto* tree = findChild<QTreeView*>(QStringLiteral("treeView"))) {
    tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  }
  if (!open) {
    // Qt names the accept button "Open" while the typed name is a folder;
    // the button of a save stays the save button (accepting a folder still
    // enters it).
    // (labelText(Accept) reads the button, so the label is kept here.)
    const auto keepSaveLabel = [this, label = UiText(uitext::kSaveButton)] {
      auto* box = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
      QPushButton* save = box != nullptr ? box->button(QDialogButtonBox::Save) : nullptr;
      if (save != nullptr && save->text() != label) save->setText(label);
    };
    if (m_nameEdit != nullptr) connect(m_nameEdit, &QLineEdit::textChanged, this, keepSaveLabel);
    connect(this, &QFileDialog::currentChanged, this, keepSaveLabel);
    connect(this, &QFileDialog::directoryEntered, this, keepSaveLabel);
  }

  QStringList labels;
  for (const QString& filter : filters) {
    labels << filter.section(QLatin1Char('|'), 0, 0);
    m_patterns.push_back(PatternsOf(filter));
    // A name typed without an extension takes the chosen filter's: "*.csv" gives
    // ".csv". The first filter and "every file" keep the dialog's own.
    const QString first = m_patterns.back().first();
    m_suffixes.push_back(m_suffixes.empty() || !first.startsWith(QStringLiteral("*.")) ? defaultExtension
                                                                                       : first.mid(2));
  }
  setNameFilters(labels);
  ApplyFilter(0);
  if (m_typeBox != nullptr) {
    // Emitted before Qt reacts to the new choice, so the name is still the user's.
    connect(m_typeBox, &QComboBox::currentIndexChanged, this, [this] {
      if (m_nameEdit != nullptr) m_nameBeforeFilterChange = m_nameEdit->text();
    });
    connect(this, &QFileDialog::filterSelected, this, [this] { ApplyFilter(m_typeBox->currentIndex()); });
  }
  if (!initialName.isEmpty()) selectFile(initialName);
}

void CFileDialogBase::ApplyFilter(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= m_patterns.size()) return;
  const QStringList& patterns = m_patterns[static_cast<std::size_t>(index)];
  ApplyPatterns(patterns);
  setDefaultSuffix(m_suffixes[static_cast<std::size_t>(index)]);
  // In save mode Qt gives the typed name the extension of the new filter's
  // first pattern, and for "*.*" that turns "a.txt" into "a.*". Choosing every
  // file keeps the name as the user left it.
  if (!m_open && m_nameEdit != nullptr && patterns == QStringList{QStringLiteral("*")} &&
      m_nameEdit->text() != m_nameBeforeFilterChange) {
    m_nameEdit->setText(m_nameBeforeFilterChange);
  }
}

void CFileDialogBase::ApplyPatterns(const QStringList& patterns) {
  if (m_model != nullptr) m_model->setNameFilters(patterns);
}

bool CFileDialogBase::ConfirmOverwrite(const QString& fileName) {
  QMessageBox box(QMessageBox::Warning, windowTitle(), UiText(uitext::kReplaceQuestion).arg(fileName),
                  QMessageBox::NoButton, this);
  // A name such as "<b>a.txt" is a name, not HTML.
  box.setTextFormat(Qt::PlainText);
  QPushButton* yes = box.addButton(UiText(uitext::kYes), QMessageBox::YesRole);
  QPushButton* no = box.addButton(UiText(uitext::kNo), QMessageBox::NoRole);
  box.setDefaultButton(no);
  box.setEscapeButton(no);
  box.exec();
  return box.clickedButton() == yes;
}

void CFileDialogBase::accept() {
  const QString typed = m_nameEdit != nullptr ? m_nameEdit->text() : QString();
  if (typed.contains(QLatin1Char('*')) || typed.contains(QLatin1Char('?'))) {
    ApplyPatterns(SplitPatterns(typed));
    return;
  }
  if (!m_open) {
    const QStringList files = selectedFiles();
    if (!files.isEmpty()) {
      const QFileInfo info(files.first());
      // A folder is entered by QFileDialog::accept, not overwritten.
      if (info.exists() && !info.isDir() && !ConfirmOverwrite(info.fileName())) return;
    }
  }
  QFileDialog::accept();
}

std::optional<QString> CFileDialogBase::Choose() {
  if (exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  // Qt gives a name without an ending the default one; a file to open that
  // exists under the name as given is that file.
  if (m_open && m_nameEdit != nullptr && !defaultSuffix().isEmpty()) {
    const QString given = QFileInfo(m_nameEdit->text().trimmed()).fileName();
    const QFileInfo chosen(files.first());
    if (!given.isEmpty() && !given.contains(QLatin1Char('.')) &&
        chosen.fileName() == given + QLatin1Char('.') + defaultSuffix()) {
      const QFileInfo asGiven(chosen.absolutePath() + QLatin1Char('/') + given);
      if (asGiven.exists() && !asGiven.isDir()) return asGiven.absoluteFilePath();
    }
  }
  return files.first();
}

CFileRead::CFileRead(QWidget* parent)
    : CFileDialogBase(true, QStringLiteral("txt"), QStringLiteral("*.txt"), Filters(uitext::kListFilters), parent) {}

CFileSave::CFileSave(QWidget* parent)
    : CFileDialogBase(false, QStringLiteral("txt"), QStringLiteral("*.txt"), Filters(uitext::kListFilters), parent) {}

CFileSave1::CFileSave1(QWidget* parent)
    : CFileDialogBase(false, QStringLiteral("html"), QString(), ReportFilters(), parent) {}

}  // namespace combicalc
