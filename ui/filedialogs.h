#pragma once
// The program's file dialogs: choosing a list file to import, a list file to
// export to, and a report file to save. Each returns the chosen full path or
// nothing when the user cancels.

#include <QFileDialog>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QFileIconProvider;
class QFileSystemModel;
class QLineEdit;

namespace combicalc {

// A file dialog with the settings of one of the program's uses: open or save
// mode, a default extension added to a name typed without one (the chosen
// filter's own when it is a single "*.ext" other than the first), an initial file
// name, the filters (the first one chosen at the start), a confirmation before
// an existing file is overwritten, and no read-only box. It is Qt's own dialog,
// not the platform's, with Chinese labels.
//
// Each filter is written as in the classic filter strings, "text|patterns", or
// as the text alone: the text is what the file-type box shows, the patterns
// (separated by ';') are the files it lists, "*.*" meaning every file. Without
// "|patterns" the patterns are those in the text's parentheses. A name typed
// with * or ? (such as the initial "*.txt") lists the files it matches instead
// of being chosen.
class CFileDialogBase : public QFileDialog {
  Q_OBJECT
 public:
  CFileDialogBase(bool open, const QString& defaultExtension, const QString& initialName, const QStringList& filters,
                  QWidget* parent);
  // Runs the dialog modally; the chosen full path, or nothing on cancel.
  std::optional<QString> Choose();
  ~CFileDialogBase() override;

 protected:
  // Confirms the typed or selected name: a name with wildcards becomes the
  // listing's pattern and the dialog stays; in save mode an existing file is
  // overwritten only when the user agrees.
  void accept() override;

 private:
  void ApplyFilter(int index);
  void ApplyPatterns(const QStringList& patterns);
  [[nodiscard]] bool ConfirmOverwrite(const QString& fileName);

  bool m_open = false;
  std::vector<QStringList> m_patterns;  // per entry of the file-type box
  QStringList m_suffixes;               // the default extension per entry
  QLineEdit* m_nameEdit = nullptr;
  QComboBox* m_typeBox = nullptr;
  QFileSystemModel* m_model = nullptr;
  QString m_nameBeforeFilterChange;
  std::unique_ptr<QFileIconProvider> m_icons;  // names the file types in Chinese
};

// Import: open mode, "txt", "*.txt", list filters.
class CFileRead : public CFileDialogBase {
  Q_OBJECT
 public:
  explicit CFileRead(QWidget* parent = nullptr);
};

// Export: save mode, "txt", "*.txt", list filters.
class CFileSave : public CFileDialogBase {
  Q_OBJECT
 public:
  explicit CFileSave(QWidget* parent = nullptr);
};

// Saving a report: save mode, "html", no initial name, report filters and the
// spreadsheet ones (CSV, XLSX).
class CFileSave1 : public CFileDialogBase {
  Q_OBJECT
 public:
  explicit CFileSave1(QWidget* parent = nullptr);
};

}  // namespace combicalc
