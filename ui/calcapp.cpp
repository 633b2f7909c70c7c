#include "calcapp.h"

#include <QApplication>

namespace combicalc {

int RunDesktop(int argc, char** argv) {
  QApplication app(argc, argv);
  return 0;
}

}  // namespace combicalc
