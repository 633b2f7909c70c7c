#pragma once
// The desktop program: the application object and its start.

#include <QApplication>

namespace combicalc {

// The application: named "combicalc", with the dialog font and the program's
// icon for every window.
class CCalcApp : public QApplication {
 public:
  // argc must outlive the application.
  CCalcApp(int& argc, char** argv);

  // Runs the main dialog modally; returns 0 when it has ended.
  int Run();
};

// Starts the desktop program; returns the process exit status.
int RunDesktop(int argc, char** argv);

}  // namespace combicalc
