#include "messagebox.h"

#include <QMessageBox>
#include <QPushButton>

#include "ui/gbkstring.h"
#include "ui/uitexts.h"

namespace combicalc {
namespace {

QMessageBox::Icon BoxIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::Information: return QMessageBox::Information;
  }
  return QMessageBox::NoIcon;
}

// A box is a window of its own and does not take its parent's font; it gets
// the dialog's, so that its Chinese shows in the same CJK font.
void TakeFont(QMessageBox& box, QWidget* parent) {
  if (parent) box.setFont(parent->font());
}

}  // namespace

void ShowMessageBox(QWidget* parent, const QString& text, const QString& caption, MessageIcon icon) {
  QMessageBox box(BoxIcon(icon), caption, text, QMessageBox::NoButton, parent);
  TakeFont(box, parent);
  QPushButton* ok = box.addButton(UiText(uitext::kBoxOk), QMessageBox::AcceptRole);
  box.setDefaultButton(ok);
  box.setEscapeButton(ok);
  box.exec();
}

AskAnswer AskQuestionBox(QWidget* parent, const QString& text, const QString& caption, AskButtons buttons) {
  QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::NoButton, parent);
  TakeFont(box, parent);
  QPushButton* yes = box.addButton(UiText(uitext::kBoxYes), QMessageBox::YesRole);
  QPushButton* no = box.addButton(UiText(uitext::kBoxNo), QMessageBox::NoRole);
  QPushButton* cancel =
      buttons == AskButtons::YesNoCancel ? box.addButton(UiText(uitext::kBoxCancel), QMessageBox::RejectRole) : nullptr;
  box.setDefaultButton(yes);
  box.setEscapeButton(cancel ? cancel : no);
  box.exec();
  const QAbstractButton* clicked = box.clickedButton();
  if (clicked == yes) return AskAnswer::Yes;
  if (clicked == no || !cancel) return AskAnswer::No;
  return AskAnswer::Cancel;
}

}  // namespace combicalc
