#pragma once
// The program's file dialogs: choosing a list file to import, a list file to
// export to, and a report file to save. Each returns the chosen full path or
// nothing when the user cancels.

#include <QFileDialog>
#include <QString>
#include <optional>

namespace combicalc {

// A file dialog with the settings of one of the program's uses: open or save
// mode, a default extension added to a name typed without one, an initial file
// name, the filters (the first one chosen at the start), a confirmation before
// an existing file is overwritten, and no read-only box.
class CFileDialogBase : public QFileDialog {
  Q_OBJECT
 public:
  CFileDialogBase(bool open, const QString& defaultExtension, const QString& initialName, const QStringList& filters,
                  QWidget* parent);
  // Runs the dialog modally; the chosen full path, or nothing on cancel.
  std::optional<QString> Choose();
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

// Saving a report: save mode, "html", no initial name, report filters.
class CFileSave1 : public CFileDialogBase {
  Q_OBJECT
 public:
  explicit CFileSave1(QWidget* parent = nullptr);
};

}  // namespace combicalc
