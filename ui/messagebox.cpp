#include "messagebox.h"

#include <QMessageBox>
#include <QPushButton>

#include "ui/gbkstring.h"
#include "ui/uitexts.h"

namespace combicalc {
namespace {

QMessageBox::Icon BoxIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Error:
      return QMessageBox::Critical;
    case MessageIcon::Warning:
      return QMessageBox::Warning;
    case MessageIcon::Question:
      return QMessageBox::Question;
    case MessageIcon::Information:
      return QMessageBox::Information;
  }
  return QMessageBox::NoIcon;
}

// A box lays out its whole text, which takes many seconds for a text of
// megabytes (a run that stops on an imported line of megabytes quotes it):
// such a text keeps its beginning and its end, never half a character.
QString BoxText(const QString& text) {
  constexpr qsizetype kHead = 240;
  constexpr qsizetype kTail = 120;
  if (text.size() <= kHead + kTail + 64) return text;
  qsizetype head = kHead;
  if (text.at(head).isLowSurrogate()) --head;
  qsizetype tail = text.size() - kTail;
  if (text.at(tail).isLowSurrogate()) ++tail;
  return text.left(head) + UiText(uitext::kLeftOut).arg(tail - head) + text.mid(tail);
}

// A box is a window of its own and does not take its parent's font; it gets
// the dialog's, so that its Chinese shows in the same CJK font. Its text is
// plain: a message quotes entries as a list file holds them, and Qt would
// take an entry such as "<b>H2O" for HTML and show it without its tag.
void Prepare(QMessageBox& box, QWidget* parent) {
  if (parent) box.setFont(parent->font());
  box.setTextFormat(Qt::PlainText);
}

}  // namespace

void ShowMessageBox(QWidget* parent, const QString& text, const QString& caption, MessageIcon icon) {
  QMessageBox box(BoxIcon(icon), caption, BoxText(text), QMessageBox::NoButton, parent);
  Prepare(box, parent);
  QPushButton* ok = box.addButton(UiText(uitext::kBoxOk), QMessageBox::AcceptRole);
  box.setDefaultButton(ok);
  box.setEscapeButton(ok);
  box.exec();
}

AskAnswer AskQuestionBox(QWidget* parent, const QString& text, const QString& caption, AskButtons buttons) {
  QMessageBox box(QMessageBox::Warning, caption, BoxText(text), QMessageBox::NoButton, parent);
  Prepare(box, parent);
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
