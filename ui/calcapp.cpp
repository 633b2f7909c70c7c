#include "calcapp.h"

#include "model/texts.h"
#include "ui/calcdlg.h"
#include "ui/gbkstring.h"

namespace combicalc {

CCalcApp::CCalcApp(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(UiText(modeltext::kAppName));
  setFont(DialogFont());
  setWindowIcon(ProgramIcon());
}

int CCalcApp::Run() {
  CCalcDlg dialog;
  dialog.exec();
  return 0;
}

int RunDesktop(int argc, char** argv) {
  CCalcApp app(argc, argv);
  return app.Run();
}

}  // namespace combicalc
