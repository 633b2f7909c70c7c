#include "filedialogs.h"

// Placeholder until the file dialogs are finished.
namespace combicalc {

CFileDialogBase::CFileDialogBase(bool, const QString&, const QString&, const QStringList&, QWidget* parent)
    : QFileDialog(parent) {}

std::optional<QString> CFileDialogBase::Choose() { return std::nullopt; }

CFileRead::CFileRead(QWidget* parent) : CFileDialogBase(true, "txt", "*.txt", {}, parent) {}
CFileSave::CFileSave(QWidget* parent) : CFileDialogBase(false, "txt", "*.txt", {}, parent) {}
CFileSave1::CFileSave1(QWidget* parent) : CFileDialogBase(false, "html", "", {}, parent) {}

}  // namespace combicalc
