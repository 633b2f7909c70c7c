#pragma once
// The desktop program: the application object and its start.

#include <QApplication>
#include <string>
#include <string_view>
#include <vector>

namespace combicalc {

// The application: named "combicalc", with the dialog font and the program's
// icon for every window.
class CCalcApp : public QApplication {
 public:
  // argc must outlive the application.
  CCalcApp(int& argc, char** argv);

  // Runs the main dialog modally; returns 0 when it has ended. The dialog
  // starts with the state kept in the user's state folder (StateFilePath) and
  // keeps its changes there; `fresh` starts it empty without reading the file
  // (which stays as it is until the first change).
  int Run(bool fresh = false);

  // Delivers an event; a command whose handler runs out of memory (copying a
  // library of a million rows, say) is dropped with an error box, and the
  // program and its lists go on instead of ending.
  bool notify(QObject* receiver, QEvent* event) override;

 private:
  bool m_tellingOutOfMemory = false;
};

// Whether a Qt application can start on this machine's display: tried in a
// child process, since Qt aborts the process when its platform plugin cannot
// start. False with a message for the terminal that names the problem and
// how to start the program.
[[nodiscard]] bool CheckDisplay(int argc, char** argv, std::string& message);

// Starts the desktop program; returns the process exit status (1, with the
// message of CheckDisplay on standard error, when there is no display).
int RunDesktop(int argc, char** argv);

}  // namespace combicalc
