#pragma once
// The program's message boxes. Their buttons carry the Chinese texts of the
// program whatever Qt translations are installed.

#include <QString>

#include "model/dialogservices.h"

class QWidget;

namespace combicalc {

// A modal box with the text, the caption, the icon and one button "确定". A
// text of more than 424 characters shows its first 240 and its last 120 with
// uitext::kLeftOut between them; the same holds for a question.
void ShowMessageBox(QWidget* parent, const QString& text, const QString& caption, MessageIcon icon);

// A modal question with the warning icon and the buttons "是", "否" and, for
// YesNoCancel, "取消". Yes is the default button; Escape and the close box
// answer Cancel, or No when there is no Cancel. Returns the answer.
AskAnswer AskQuestionBox(QWidget* parent, const QString& text, const QString& caption, AskButtons buttons);

}  // namespace combicalc
