#pragma once
// The help window: the program's Chinese help pages, bundled as resources
// under :/help, in a browser of their own.

#include <QString>
#include <QWidget>
#include <string_view>

class QTextBrowser;

namespace combicalc {

// The contents page, and the topics of the main dialog and the result dialog (F1).
inline constexpr std::string_view kHelpContentsPage = "index.html";
inline constexpr std::string_view kHelpMainDialogPage = "maindialog.html";
inline constexpr std::string_view kHelpResultPage = "result.html";

class CHelpWindow : public QWidget {
  Q_OBJECT
 public:
  // A top-level window; with a parent it lives and closes with the parent.
  explicit CHelpWindow(QWidget* parent = nullptr);

  // Shows the window, raised, with a page of the help (a file name under :/help).
  void ShowTopic(std::string_view page);

  QTextBrowser* Browser() const { return m_browser; }

 private:
  QTextBrowser* m_browser = nullptr;
};

}  // namespace combicalc
