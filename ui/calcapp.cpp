#include "calcapp.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QGuiApplication>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "model/texts.h"
#include "ui/calcdlg.h"
#include "ui/gbkstring.h"
#include "ui/messagebox.h"
#include "ui/statefile.h"
#include "ui/uitexts.h"

namespace combicalc {

CCalcApp::CCalcApp(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(UiText(modeltext::kAppName));
  setFont(DialogFont());
  setWindowIcon(ProgramIcon());
  InstallQtTranslations();
}

int CCalcApp::Run(bool fresh) {
  CCalcDlg dialog;
  CStateKeeper keeper(dialog, StateFilePath());
  if (!fresh) keeper.Restore();
  dialog.exec();
  return 0;
}

bool CCalcApp::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::bad_alloc&) {
    // What the handler built is freed on the way here. A box that itself finds
    // no memory is not shown again from inside its own event.
    if (!m_tellingOutOfMemory) {
      m_tellingOutOfMemory = true;
      ShowMessageBox(activeWindow(), UiText(uitext::kOutOfMemoryCommand), UiText(modeltext::kCaptionError),
                     MessageIcon::Error);
      m_tellingOutOfMemory = false;
    }
    return false;
  }
}

namespace {

// The platform Qt will try: a -platform argument, QT_QPA_PLATFORM, or the
// build's default.
std::string PlatformName(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) return argv[i + 1];
  }
  const char* env = std::getenv("QT_QPA_PLATFORM");
  return env && *env ? env : "xcb";
}

// The first line of Qt's complaint that says what went wrong (not its advice
// to reinstall, nor its list of plugins).
std::string QtReason(const std::string& output) {
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(start, end - start);
    if (!line.empty() && line.find("Reinstalling") == std::string::npos &&
        line.find("Available platform plugins") == std::string::npos) {
      return line;
    }
    start = end + 1;
  }
  return {};
}

}  // namespace

bool CheckDisplay(int argc, char** argv, std::string& message) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return true;  // no check possible; Qt says what it finds
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    close(pipeFds[0]);
    close(pipeFds[1]);
    return true;
  }
  if (child == 0) {
    // Qt's complaints go to the parent, which tells them in its own message;
    // Qt's abort leaves no core file behind.
    dup2(pipeFds[1], STDERR_FILENO);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    int childArgc = argc;
    { QGuiApplication probe(childArgc, argv); }
    _exit(0);
  }
  close(pipeFds[1]);
  std::string output;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
    if (got > 0) {
      if (output.size() < 65536) output.append(buffer, static_cast<size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  close(pipeFds[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;

  const std::string platform = PlatformName(argc, argv);
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  std::string problem;
  if (platform == "xcb" && (display == nullptr || *display == '\0')) {
    problem = "no display: DISPLAY is not set";
  } else if (platform == "xcb") {
    problem = std::string("the display \"") + display + "\" cannot be reached";
  } else if (platform.starts_with("wayland") && (wayland == nullptr || *wayland == '\0')) {
    problem = "no Wayland display: WAYLAND_DISPLAY is not set";
  } else {
    problem = "the Qt platform \"" + platform + "\" cannot start";
  }
  const std::string reason = QtReason(output);
  message = std::string(uitext::kNoDisplayBefore) + problem + (reason.empty() ? "" : " (" + reason + ")") + ".\n" +
            std::string(uitext::kNoDisplayAdvice);
  return false;
}

int RunDesktop(int argc, char** argv) {
  std::string message;
  if (!CheckDisplay(argc, argv, message)) {
    std::fputs(message.c_str(), stderr);
    return 1;
  }
  bool fresh = false;
  for (int i = 1; i < argc; ++i) fresh = fresh || std::strcmp(argv[i], "--fresh") == 0;
  CCalcApp app(argc, argv);
  return app.Run(fresh);
}

}  // namespace combicalc
