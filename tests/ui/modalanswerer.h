#pragma once
// Answers the modal windows that a test opens: message boxes and file dialogs
// run their own event loops, so a test acts on them from a timer.

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <utility>
#include <vector>

namespace combicalc::test {

// The first top-level window still visible, described for a failure message;
// empty when every window was closed.
inline QString WindowLeftOpen() {
  for (const QWidget* window : QApplication::topLevelWidgets()) {
    if (window->isVisible()) {
      return QStringLiteral("left open: %1 \"%2\"").arg(window->metaObject()->className(), window->windowTitle());
    }
  }
  return {};
}

// Runs one step for each modal window that becomes active while it lives, in
// order. Each window runs its own event loop, so the steps run from a timer,
// each from a queued call of its own, so that a step may start another modal
// loop (accepting a file dialog that asks before overwriting) while the
// polling goes on. A window that becomes active again after a box over it has
// gone counts as new (a file dialog after its overwrite question); while that
// box is only closing (hidden, its exec() not yet returned) the window below
// is active for a moment without the user having come back to it, and it is
// left alone. A new window beyond the steps is a failure and is closed, so
// that a box nobody expected cannot hang the test. Steps report problems
// through Fail() rather than QtTest macros, which cannot end the test from
// inside a nested event loop. Of several answerers alive at once only the
// newest answers, so that they never race for one window.
class CModalAnswerer : public QObject {
 public:
  using Step = std::function<void(CModalAnswerer&, QWidget*)>;

  explicit CModalAnswerer(std::vector<Step> steps = {}) : m_steps(std::move(steps)), m_outer(Newest()) {
    Newest() = this;
    connect(&m_timer, &QTimer::timeout, this, &CModalAnswerer::Poll);
    m_timer.start(5);
  }
  ~CModalAnswerer() override { Newest() = m_outer; }
  CModalAnswerer(const CModalAnswerer&) = delete;
  CModalAnswerer& operator=(const CModalAnswerer&) = delete;

  bool Done() const { return m_next == m_steps.size(); }
  const QStringList& Failures() const { return m_failures; }
  void Fail(const QString& what) { m_failures << what; }
  // Every step ran and nothing failed.
  bool Clean() const { return Done() && m_failures.isEmpty(); }
  // How far the steps came, for a failure message.
  QString Report() const {
    return QStringLiteral("%1 of %2 windows handled; %3")
        .arg(m_next)
        .arg(m_steps.size())
        .arg(m_failures.isEmpty() ? QStringLiteral("no failures") : m_failures.join(QStringLiteral("; ")));
  }

 private:
  static CModalAnswerer*& Newest() {
    static CModalAnswerer* newest = nullptr;
    return newest;
  }

  void Poll() {
    if (Newest() != this) return;
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == m_last) return;
    if (m_last && m_handled.contains(modal)) return;
    const bool again = m_handled.contains(modal);
    m_last = modal;
    if (!again) m_handled << modal;
    if (Done()) {
      if (again) return;  // back at a window whose step has run
      const auto* box = qobject_cast<QMessageBox*>(modal);
      Fail(QStringLiteral("unexpected %1: %2")
               .arg(QString::fromLatin1(modal->metaObject()->className()), box ? box->text() : modal->windowTitle()));
      QTimer::singleShot(0, modal, [target = QPointer<QWidget>(modal)] {
        if (target) target->close();
      });
      return;
    }
    Step& step = m_steps[m_next++];
    QTimer::singleShot(0, modal, [this, &step, target = QPointer<QWidget>(modal)] {
      if (target) step(*this, target);
    });
  }

  std::vector<Step> m_steps;
  std::size_t m_next = 0;
  CModalAnswerer* m_outer;
  QPointer<QWidget> m_last;
  QList<QPointer<QWidget>> m_handled;  // a window gone becomes null, so its address may come back as new
  QTimer m_timer;
  QStringList m_failures;
};

// What a message box showed.
struct SeenBox {
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QStringList buttons;
  Qt::TextFormat format = Qt::AutoText;
};

// A step that notes the message box it gets and clicks the button with the given text.
inline CModalAnswerer::Step AnswerBox(SeenBox& seen, const QString& button) {
  return [&seen, button](CModalAnswerer& answerer, QWidget* widget) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    if (box == nullptr) {
      answerer.Fail(QStringLiteral("expected a message box, got %1").arg(widget->metaObject()->className()));
      widget->close();
      return;
    }
    seen = {box->windowTitle(), box->text(), box->icon(), {}, box->textFormat()};
    QAbstractButton* chosen = nullptr;
    for (QAbstractButton* b : box->buttons()) {
      seen.buttons << b->text();
      if (b->text() == button) chosen = b;
    }
    if (chosen == nullptr) {
      answerer.Fail(QStringLiteral("no button %1 in the box").arg(button));
      box->close();
      return;
    }
    chosen->click();
  };
}

// The file dialog a step got, or nothing (noted as a failure, the window closed).
inline QFileDialog* AsFileDialog(CModalAnswerer& answerer, QWidget* widget) {
  auto* dialog = qobject_cast<QFileDialog*>(widget);
  if (dialog == nullptr) {
    answerer.Fail(QStringLiteral("expected a file dialog, got %1").arg(widget->metaObject()->className()));
    widget->close();
  }
  return dialog;
}

// Types a name (ASCII) into a file dialog's name field, as a user would, after
// moving it to a folder.
inline void TypeFileName(QFileDialog* dialog, const QString& folder, const QString& name) {
  dialog->setDirectory(folder);
  auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  edit->clear();
  QTest::keyClicks(edit, name);
}

// Clicks a file dialog's accept button ("保存" or "打开").
inline void ClickAccept(QFileDialog* dialog) {
  auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
  buttons->button(dialog->acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save : QDialogButtonBox::Open)
      ->click();
}

// A step that types a name into the file dialog it gets and accepts it.
inline CModalAnswerer::Step ChooseFile(const QString& folder, const QString& name) {
  return [folder, name](CModalAnswerer& answerer, QWidget* widget) {
    if (QFileDialog* dialog = AsFileDialog(answerer, widget)) {
      TypeFileName(dialog, folder, name);
      ClickAccept(dialog);
    }
  };
}

// A step that cancels the file dialog it gets.
inline CModalAnswerer::Step CancelFileDialog() {
  return [](CModalAnswerer& answerer, QWidget* widget) {
    if (QFileDialog* dialog = AsFileDialog(answerer, widget)) dialog->reject();
  };
}

}  // namespace combicalc::test
