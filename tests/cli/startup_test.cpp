// What the built program loads: the commands that need no window start
// without Qt and without the desktop module; the desktop program and the
// pictures of "run --plot" load the module, and Qt with it. The dynamic
// loader's own account (LD_DEBUG=files) names every library the process
// loads, at start and later.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string err;
};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the program with the environment changed as given (an empty value
// removes the variable) and the loader's account of the files it loads.
Outcome RunProgram(const std::vector<std::string>& args, const std::vector<std::pair<std::string, std::string>>& env,
                   const fs::path& folder) {
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    bool replaced = entry.starts_with("LD_DEBUG=");
    for (const auto& [name, value] : env) replaced = replaced || entry.starts_with(name + "=");
    if (!replaced) environment.push_back(entry);
  }
  environment.emplace_back("LD_DEBUG=files");
  for (const auto& [name, value] : env) {
    if (!value.empty()) environment.push_back(name + "=" + value);
  }
  std::vector<std::string> argv = {COMBICALC_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> argp, envp;
  for (std::string& a : argv) argp.push_back(a.data());
  argp.push_back(nullptr);
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  const std::string errPath = (folder / "err").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  Outcome o;
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << argp[0];
    return o;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  o.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  o.err = ReadAll(errPath);
  return o;
}

// The names of the files the loader loaded ("file=libc.so.6 [0];  needed by ...").
std::set<std::string> LoadedFiles(const std::string& loaderAccount) {
  std::set<std::string> files;
  for (size_t at = loaderAccount.find("file="); at != std::string::npos; at = loaderAccount.find("file=", at)) {
    at += 5;
    const size_t end = loaderAccount.find_first_of(" \t\n", at);
    files.insert(fs::path(loaderAccount.substr(at, end - at)).filename().string());
  }
  return files;
}

bool AnyStartsWith(const std::set<std::string>& files, const std::string& prefix) {
  for (const std::string& f : files) {
    if (f.starts_with(prefix)) return true;
  }
  return false;
}

class Startup : public testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("combicalc-startup-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / "t.txt") << "H2O\r\nC2H5NO2\r\n";
    std::ofstream(folder / "b1.txt") << "CH3COOH\r\nC6H12O6\r\n";
  }
  void TearDown() override { fs::remove_all(folder); }
  std::string Path(const std::string& name) const { return (folder / name).string(); }

  fs::path folder;
};

TEST_F(Startup, OnlyWhatOpensAWindowLoadsTheDesktop) {
  struct Row {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;
    int status;
    bool desktop;          // the desktop module and Qt are loaded
    const char* errHas;    // a text standard error holds (besides the loader's account)
    const char* fileHead;  // the start of file "out" afterwards, or null
  };
  std::vector<Row> rows = {
      {"weigh", {"weigh", "H2O"}, {}, 0, false, nullptr, nullptr},
      {"the plain report",
       {"run", "--template", Path("t.txt"), "--block1", Path("b1.txt"), "--output", Path("out")},
       {},
       0,
       false,
       nullptr,
       "\xA9\xA5"},
      {"a workbook",
       {"run", "--template", Path("t.txt"), "--block1", Path("b1.txt"), "--output", Path("out.xlsx")},
       {},
       0,
       false,
       nullptr,
       nullptr},
      {"the help", {"--help"}, {}, 0, false, nullptr, nullptr},
  };
  if (COMBICALC_BINARY_WITH_GUI) {
    rows.push_back({"the desktop program without a display",
                    {},
                    {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", "xcb"}},
                    1,
                    true,
                    "the desktop program cannot open its window: no display",
                    nullptr});
    // Drawn off-screen whatever platform the environment names, and without a display.
    rows.push_back({"a picture from the command line",
                    {"run", "--template", Path("t.txt"), "--block1", Path("b1.txt"), "--plot", Path("out.png")},
                    {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", "xcb"}},
                    0,
                    true,
                    nullptr,
                    nullptr});
  }
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    fs::remove(folder / "out");
    const Outcome o = RunProgram(row.args, row.env, folder);
    EXPECT_EQ(o.status, row.status) << o.err.substr(0, 2000);
    const std::set<std::string> files = LoadedFiles(o.err);
    // The account is there: the C library is loaded by every program.
    EXPECT_TRUE(AnyStartsWith(files, "libc.so")) << o.err.substr(0, 2000);
    EXPECT_EQ(AnyStartsWith(files, "libQt6"), row.desktop);
    EXPECT_EQ(files.contains("combicalc-desktop.so"), row.desktop);
    if (row.errHas != nullptr) {
      EXPECT_NE(o.err.find(row.errHas), std::string::npos) << o.err.substr(0, 2000);
    }
    if (row.fileHead != nullptr) {
      EXPECT_TRUE(ReadAll(folder / "out").starts_with(row.fileHead));
    }
  }
  if (COMBICALC_BINARY_WITH_GUI) {
    EXPECT_TRUE(ReadAll(folder / "out.png").starts_with("\x89PNG"));
  }
}

}  // namespace
