// Hostile input through the command-line tool: counts far beyond any molecule,
// huge and broken list files, bytes that mean something to a terminal, outputs
// that cannot be written. Every row runs in process through RunCli and again as
// a child process of the built program, whose exit status and standard streams
// are the real ones; each must end with its message and exit status and leave
// what was already on disk as it was.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include "cli/cli.h"
#include "io/file.h"
#include "io/gbk.h"

// Handed to posix_spawn, so that a child sees the environment as the test has just set it, the
// TMPDIR of the row included.
extern char** environ;

namespace combicalc {
namespace {

namespace fs = std::filesystem;

// The note of a run whose lists have no start numbers.
const std::string kUnnumberedNote = "提示: 分子模板和构建单元没有编号，输出结果中将缺少编号！\n";

// A list file at the read limit: its bytes alone pass a tight memory limit.
constexpr size_t kListBytes = kMaxFileBytes;

// What one run left behind, in process or as a child. The status stays -1 when the child could not
// be started or was ended by a signal, a value no row expects.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// A stream that refuses every byte, as standard output on a full disk does.
class CFullBuffer : public std::streambuf {
 protected:
  // Both functions are needed: with no buffer area set, single characters arrive in overflow and
  // longer pieces in xsputn. An answer of end of file, or of 0 bytes taken, makes the ostream on
  // top set its bad bit, which is how the program can notice the failure.
  int overflow(int) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

// A file that cannot be opened reads as an empty string, the same as an empty file. Checks that a
// file is absent therefore use fs::exists.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// One hostile input with what must come of it. Some rows are written by position and some with
// designated initializers, and both follow the order of declaration. The positional ones reach as
// far as fullStdout, so a new field belongs after it, where it does not shift their values.
struct Row {
  std::string what = {};
  std::vector<std::pair<std::string, std::string>> files = {};  // made for the row, besides the three lists
  std::vector<std::string> args = {};
  int status = 0;
  // Left unset, standard error is not compared and the row can look at it in checkOutcome; an
  // empty string demands that nothing was written there.
  std::optional<std::string> err = {};   // the whole standard error (UTF-8)
  std::vector<std::string> outHas = {};  // pieces of standard output; none: nothing is written
  bool fullStdout = false;               // standard output refuses every byte (/dev/full for the child)
  bool childOnly = false;                // needs a process of its own (a pipe as standard input)
  std::string stdinBytes = {};           // written to the child's standard input through a pipe
  // Put in front of the program's own path and arguments, so the first string here is the command
  // that is really started. It does not touch the run in process, which stays without the limit.
  std::vector<std::string> wrap = {};    // the child runs through this command (a shell that sets a limit)
  std::string stdoutBefore = {};         // the child's standard output is a file with these bytes, appended to
  // Runs once per row, before the run in process and not again before the child, so the child
  // meets the files as the first run left them.
  std::function<void()> setUp = {};      // after the files are made
  std::function<void(const Outcome&)> checkOutcome = {};
  std::function<void()> checkDisk = {};  // after the row ran both ways
};

// Gives every row a fresh folder and runs it through one fixed path: Prepare makes the files,
// setUp changes them, InProcess and Child produce an Outcome each, Check compares it, and
// checkDisk looks at the folder last. RunRows drives this and adds the checks that hold for every
// row. Tests that need a signal in the middle of a write use Prepare and Path but start the
// program themselves.
class Hostile : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep apart tests that run at the same time, whether in one
    // program or in several.
    dir = fs::temp_directory_path() / ("combicalc-hostile-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override {
    // Read-only files inside are removed with their folder.
    if (fs::exists(dir)) fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir);
  }

  std::string Path(const std::string& name) const { return (dir / name).string(); }
  void Put(const std::string& name, const std::string& bytes) const {
    // Binary mode keeps "\r\n" and bytes such as 0x1A as they are, and an existing file is
    // replaced.
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }

  // A fresh folder with three small lists and the row's own files.
  void Prepare(const Row& row) const {
    // The row before may have taken write permission from the folder; without it an ordinary user
    // cannot remove the entries inside.
    if (fs::exists(dir)) fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Set outright, because a new folder's mode depends on the umask. The row that runs its child
    // as user 65534 needs others to be able to enter the folder and read the lists.
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec);
    Put("t.txt", "H2O\r\nCH4\r\n");
    Put("b1.txt", "NH3\r\n");
    Put("b2.txt", "Gly\r\n");
    for (const auto& [name, bytes] : row.files) Put(name, bytes);
  }

  static Outcome InProcess(const Row& row) {
    // Views into the row's own strings, which outlive the call.
    std::vector<std::string_view> args(row.args.begin(), row.args.end());
    std::ostringstream out, err;
    CFullBuffer full;
    std::ostream fullOut(&full);
    Outcome o;
    // With fullStdout the string stream is never handed over, so o.out stays empty and Check finds
    // the empty output that such a row expects.
    o.status = RunCli(args, row.fullStdout ? fullOut : out, err);
    o.out = out.str();
    o.err = err.str();
    return o;
  }

  // Runs the built program with the row's arguments; standard output and error
  // go to files of the test, or standard output to /dev/full.
  Outcome Child(const Row& row) const {
    const std::string outPath = row.fullStdout ? "/dev/full" : Path("child.out");
    const std::string errPath = Path("child.err");
    // The wrapping command, if there is one, comes first and the program's path follows as its
    // argument. Without one the program itself is argv[0].
    std::vector<std::string> argv = row.wrap;
    argv.push_back(COMBICALC_BINARY);
    argv.insert(argv.end(), row.args.begin(), row.args.end());
    if (!row.stdoutBefore.empty()) Put("child.out", row.stdoutBefore);
    std::vector<char*> argp;
    // The pointers lead into the strings of argv, so nothing may be added to argv after this loop.
    // The null pointer at the end is how the started program finds the end of its arguments.
    for (std::string& a : argv) argp.push_back(a.data());
    argp.push_back(nullptr);

    int pipeFds[2] = {-1, -1};
    // Every child gets a pipe as standard input, even when the row has no bytes for it. Closing
    // the empty pipe then gives end of file at once, and the child cannot wait on the terminal of
    // the test.
    EXPECT_EQ(::pipe(pipeFds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
    // The child must not keep the writing end: as long as one copy of it is open, reading standard
    // input does not come to an end of file.
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    // Appending keeps the bytes of stdoutBefore, and it puts the open file into append mode, as
    // ">>" in a shell does. Otherwise the file starts empty for each child.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                     O_WRONLY | O_CREAT | (row.stdoutBefore.empty() ? O_TRUNC : O_APPEND), 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    // posix_spawn does not search PATH, which is why the commands in wrap are given with their
    // full paths.
    const int spawned = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[0]);
    Outcome o;
    if (spawned != 0) {
      ::close(pipeFds[1]);
      ADD_FAILURE() << "cannot start " << argp[0];
      return o;
    }
    // A child that ends before reading its input must not end the test with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    std::string_view input = row.stdinBytes;
    // A pipe may take only a part of what is offered, so the rest is offered again. With SIGPIPE
    // ignored, a child that has closed its input shows as a failed write and ends the loop. The
    // writing comes before the timed wait below, so stdinBytes should stay small enough for a pipe
    // to hold.
    while (!input.empty()) {
      const ssize_t n = ::write(pipeFds[1], input.data(), input.size());
      if (n <= 0) break;
      input.remove_prefix(static_cast<size_t>(n));
    }
    ::close(pipeFds[1]);

    // A hang is a failure, not a test that never ends.
    auto waited = std::async(std::launch::async, [pid] {
      int status = 0;
      ::waitpid(pid, &status, 0);
      return status;
    });
    // The wait runs in a thread of its own because waitpid has no time limit. After the kill the
    // same thread collects the child, so the get below returns and no zombie is left.
    if (waited.wait_for(std::chrono::seconds(120)) == std::future_status::timeout) {
      ::kill(pid, SIGKILL);
      ADD_FAILURE() << "the program did not finish";
    }
    const int wstatus = waited.get();
    EXPECT_TRUE(WIFEXITED(wstatus)) << "ended by signal " << (WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0);
    // With a wrapping shell this is still the program's own status, since the shell replaces
    // itself by exec.
    o.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    o.out = row.fullStdout ? std::string() : ReadAll(outPath);
    o.err = ReadAll(errPath);
    // Taken away before checkDisk, so that rows which count the entries of the folder see only
    // what the program left. Removing a file that is not there, as with /dev/full, is no error.
    fs::remove(Path("child.out"));
    fs::remove(errPath);
    return o;
  }

  void Check(const Row& row, const Outcome& o, const char* how) const {
    SCOPED_TRACE(how);
    EXPECT_EQ(o.status, row.status);
    if (row.err) {
      EXPECT_EQ(o.err, *row.err);
    }
    // No expected pieces means no output at all, so a row that writes something has to name at
    // least one piece of it.
    if (row.outHas.empty()) {
      EXPECT_EQ(o.out, "");
    }
    for (const std::string& piece : row.outHas) EXPECT_NE(o.out.find(piece), std::string::npos) << piece;
    if (row.checkOutcome) row.checkOutcome(o);
  }

  // Runs each row both ways in the same folder. The child starts from what the run in process
  // left: when both succeed, the second replaces the output of the first, and an old file that
  // must survive has to survive twice before checkDisk looks at it.
  void RunRows(const std::vector<Row>& rows) {
    const char* saved = std::getenv("TMPDIR");
    // Copied at once, because the setenv calls below may invalidate the pointer that getenv
    // returned. After them, saved is only compared with null.
    const std::string keptTmpdir = saved != nullptr ? saved : "";
    for (const Row& row : rows) {
      SCOPED_TRACE(row.what);
      Prepare(row);
      // A temporary folder of the row's own, so that what is left there is seen.
      fs::create_directory(dir / "tmp");
      ::setenv("TMPDIR", Path("tmp").c_str(), 1);
      if (row.setUp) row.setUp();
      if (!row.childOnly) Check(row, InProcess(row), "in process");
      Check(row, Child(row), "child process");
      if (row.checkDisk) row.checkDisk();
      // A failed or finished save leaves no temporary file behind, in the
      // output's folder or in the temporary folder; the lists are whole.
      for (const auto& entry : fs::directory_iterator(dir)) {
        EXPECT_FALSE(entry.path().filename().string().ends_with(".tmp")) << entry.path();
      }
      // Also holds for rows whose setUp moves TMPDIR elsewhere: nothing may have been left in this
      // folder by then either.
      EXPECT_TRUE(fs::is_empty(dir / "tmp"));
      // The lists are compared after every row, so a row that aims its output at one of them needs
      // no check of its own for that.
      EXPECT_EQ(ReadAll(Path("t.txt")), "H2O\r\nCH4\r\n");
      EXPECT_EQ(ReadAll(Path("b1.txt")), "NH3\r\n");
      EXPECT_EQ(ReadAll(Path("b2.txt")), "Gly\r\n");
    }
    if (saved != nullptr) {
      ::setenv("TMPDIR", keptTmpdir.c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }

  // The arguments of a numbered three-list run (numbering keeps its note out).
  std::vector<std::string> RunArgs(const std::string& t, const std::string& b1 = "b1.txt",
                                   std::vector<std::string> more = {}) const {
    // Each list gets a start number, and two of them a direction, so the two templates are
    // numbered 1 and 2 and the products 111 and 211. The options in more come last, and a repeated
    // one wins: the row with "--block2 /dev/zero" is expected to fail on /dev/zero, not on b2.txt.
    std::vector<std::string> args = {"run", "--template", Path(t), "--block1", Path(b1), "--block2", Path("b2.txt"),
                                     "--start-template", "1", "--start-block1", "1", "--start-block2", "1",
                                     // Counted, so that no product number repeats (a repeat adds a note).
                                     "--direction-template", "increase", "--direction-block1", "increase"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }

  static std::string Lines(size_t n, const std::string& line) {
    std::string bytes;
    // Five bytes a line for a three-letter entry such as H2O, so a million lines come to 5 MB.
    for (size_t i = 0; i < n; ++i) bytes += line + "\r\n";
    return bytes;
  }

  fs::path dir;
};

TEST_F(Hostile, WeighRefusesCountsBeyondAnyMolecule) {
  // Starts with the closing quotation mark, so that each row can put its own expression in front
  // of it.
  const std::string tooLarge = "”中的数目太大，请更正！\n";
  // Each refusal is met at another stage. C99999999999 does not fit into 32 bits as written.
  // Gly1000000000 does, but with 5 hydrogens in a residue it makes 5,000,000,000 of them, past
  // 2,147,483,647. For the bracket, 524,288 copies still pass and weigh 524,288 × 1.0079, about
  // 528,429.88, while one copy more is refused.
  RunRows({
      {"a multiplier that would need gigabytes",
       {},
       {"weigh", "(CH2)999999999"},
       kExitFailed,
       "",
       {"(CH2)999999999  “(CH2)999999999" + tooLarge}},
      {"a count beyond 32 bits",
       {},
       {"weigh", "C99999999999"},
       kExitFailed,
       "",
       {"C99999999999  “C99999999999" + tooLarge}},
      {"a residue count whose atoms pass 32 bits",
       {},
       {"weigh", "Gly1000000000"},
       kExitFailed,
       "",
       {"Gly1000000000  “Gly1000000000" + tooLarge}},
      {"a multiplied-out text of exactly the 1 MB limit",
       {},
       {"weigh", "(H)524288"},
       kExitOk,
       "",
       {"(H)524288  symbols H524288  formula H524288  weight 528429.8750\n"}},
      {"one copy more than the limit",
       {},
       {"weigh", "(H)524289"},
       kExitFailed,
       "",
       {"(H)524289  “(H)524289" + tooLarge}},
      {"output that cannot be written",
       {},
       {"weigh", "H2O"},
       kExitUsage,
       "combicalc: cannot write to standard output\n",
       {},
       true},
  });
}

// An entry that is refused stops the whole run, but a product that cannot be worked out does not.
// With C1000000000 in all three lists each entry passes, the product would need 3,000,000,000
// carbons, and its row says 无法计算 while the run still ends with kExitOk.
TEST_F(Hostile, RunStopsOnHostileEntriesWithTheirMessage) {
  // Joining three entries takes off two waters, which gives the expected products. H2O, NH3 and
  // glycine have 2 + 3 + 5 = 10 hydrogens and 1 + 2 = 3 oxygens; less H4O2 that leaves H6ON2C2.
  // With NaCl as the template both oxygens of glycine go and NaClN2H4C2 remains. In the row with
  // byte 0x1A, the success also shows that the Xx3 behind it was not read as an entry.
  RunRows({
      {"a multiplier that would need gigabytes",
       {{"x.txt", "H2O\r\n(CH2)999999999\r\n"}},
       RunArgs("x.txt"),
       kExitFailed,
       "错误: “(CH2)999999999”中的数目太大，请更正！\n"},
      {"a count beyond 32 bits",
       {{"x.txt", "C99999999999\r\n"}},
       RunArgs("t.txt", "x.txt"),
       kExitFailed,
       "错误: “C99999999999”中的数目太大，请更正！\n"},
      {"a residue count whose atoms pass 32 bits",
       {{"x.txt", "Gly1000000000\r\n"}},
       RunArgs("t.txt", "x.txt"),
       kExitFailed,
       "错误: “Gly1000000000”中的数目太大，请更正！\n"},
      {"products whose counts add up past 32 bits",
       {{"x.txt", "C1000000000\r\n"}},
       {"run", "--template", Path("x.txt"), "--block1", Path("x.txt"), "--block2", Path("x.txt"), "--start-template",
        "1", "--start-block1", "1", "--start-block2", "1"},
       kExitOk,
       "",
       {"无法计算\r\n"}},
      {.what = "a 10 MB line: its message leaves the middle out, between characters",
       .files = {{"x.txt",
                  [] {
                    std::string line;
                    // 5,242,880 characters of two GBK bytes each make 10,485,760 bytes, all in one
                    // line and so in one entry.
                    for (int i = 0; i < 5 * 1024 * 1024; ++i) line += "\xD6\xD0";  // 中
                    return line;
                  }()}},
       .args = RunArgs("x.txt"),
       .status = kExitFailed,
       .checkOutcome =
           [](const Outcome& o) {
             // The message is UTF-8, where the character takes three bytes. Finding it whole on
             // both sides of the gap shows that the cut did not split one, and the bound of 1000
             // bytes shows that the 10 MB were not echoed.
             EXPECT_TRUE(o.err.starts_with("错误: “中中中")) << o.err.substr(0, 80);
             EXPECT_TRUE(o.err.ends_with("中中中”中的数目太大，请更正！\n")) << o.err.substr(0, 80);
             EXPECT_NE(o.err.find("中 [... "), std::string::npos);
             EXPECT_NE(o.err.find(" bytes left out ...] 中"), std::string::npos);
             EXPECT_LT(o.err.size(), 1000u);
           }},
      {"NUL bytes",
       {{"x.txt", std::string("C\0H4\r\n", 6)}},
       RunArgs("x.txt"),
       kExitFailed,
       "错误: “C\\x00H4”中符号为“C\\x00H”的元素是错误的，请更正！\n"},
      {"a GBK lead byte with a byte that cannot follow it",
       {{"x.txt", "\x81\x7FH2O\r\n"}},
       RunArgs("x.txt"),
       kExitFailed,
       "错误: “\xEF\xBF\xBD\\x7fH2O”中符号为“\xEF\xBF\xBD\\x7fH”的元素是错误的，请更正！\n"},
      // The lone lead byte would be left out of the reading: the entry is refused, not weighed as CH4.
      {.what = "a GBK lead byte at the end of a line",
       .files = {{"x.txt", "CH4\x81\r\n"}},
       .args = RunArgs("x.txt"),
       .status = kExitFailed,
       .checkOutcome =
           [](const Outcome& o) {
             EXPECT_TRUE(o.err.starts_with("错误: “CH4")) << o.err;
             EXPECT_TRUE(o.err.ends_with("请更正！\n")) << o.err;  // the lone byte takes the next one
           }},
      {"a byte 0x1A ends the list",
       {{"x.txt", "H2O\r\n\x1AXx3\r\n"}},
       RunArgs("x.txt"),
       kExitOk,
       "",
       {"  1    1+1+1—>111          H2O +        NH3 +    C2H5O2N —>         H6ON2C2             74.0822\r\n"}},
      {"CR-only line ends end lines",
       {{"x.txt", "H2O\rNaCl\r"}},
       RunArgs("x.txt"),
       kExitOk,
       "",
       {"  2    2+1+1—>211         NaCl +        NH3 +    C2H5O2N —>      NaClN2H4C2            114.5098\r\n"}},
  });
}

// The limit of 99 holds for each list by itself and not for the number of products, and 99 itself
// is still accepted: the piece "\n 99 " is the start of the last product's line. An empty file, a
// file that ends at its first byte and a file of blank lines all count as lists without entries,
// and for building block one the message opens with 警告 instead of 错误.
TEST_F(Hostile, RunRefusesListsOfMoreThan99Entries) {
  RunRows({
      {"99 templates", {{"x.txt", Lines(99, "H2O")}}, RunArgs("x.txt"), kExitOk, "", {"\n 99 "}},
      {"100 templates",
       {{"x.txt", Lines(100, "H2O")}},
       RunArgs("x.txt"),
       kExitFailed,
       "错误: 模板分子数目不能超过99！\n"},
      {"10,000 entries of building block one",
       {{"x.txt", Lines(10000, "NH3")}},
       RunArgs("t.txt", "x.txt"),
       kExitFailed,
       "错误: 构件单元一数目不能超过99！\n"},
      {"an empty template file",
       {{"x.txt", ""}},
       RunArgs("x.txt"),
       kExitFailed,
       "错误: 没有模板分子，必须输入模板分子！\n"},
      {"a template file that ends at its first byte",
       {{"x.txt", "\x1AH2O\r\n"}},
       RunArgs("x.txt"),
       kExitFailed,
       "错误: 没有模板分子，必须输入模板分子！\n"},
      {"a file of empty lines for building block one",
       {{"x.txt", "\r\n\r\n"}},
       RunArgs("t.txt", "x.txt"),
       kExitFailed,
       "警告: 没有构建单元一，必须输入构建单元一！\n"},
  });
}

// Two encodings meet in these rows. A report that goes to standard output by default is expected
// as UTF-8, while the same report sent through --output is GBK, even when that output is
// /dev/stdout; hence TextGbk in the pieces of that row.
TEST_F(Hostile, FilesThatCannotBeReadOrWrittenLoseNothing) {
  struct stat devFull {};
  // The device number is remembered here so that a later row can tell the real /dev/full from a
  // plain file that has taken its name.
  ASSERT_EQ(::stat("/dev/full", &devFull), 0);
  const std::string old = "old report\r\n";
  // The message carries the system's own reason, so each row provokes a different one. /dev/zero
  // has no end, and only a limit on the bytes read can stop it. The list from a pipe has to run as
  // a child, since in process it would read the standard input of the test program. It gives no
  // directions, so both templates are numbered 1 and the note about the repeated number 111 is
  // expected.
  RunRows({
      {"a folder as a list",
       {},
       RunArgs("t.txt", "."),
       kExitUsage,
       "combicalc run: cannot read " + Path(".") + ": Is a directory\n"},
      {"a list below a regular file",
       {},
       RunArgs("t.txt/list.txt"),
       kExitUsage,
       "combicalc run: cannot read " + Path("t.txt/list.txt") + ": Not a directory\n"},
      {"a device without end as a list",
       {},
       RunArgs("t.txt", "b1.txt", {"--block2", "/dev/zero"}),
       kExitUsage,
       "combicalc run: cannot read /dev/zero: File too large\n"},
      {.what = "a list from a pipe",
       .args = {"run", "--template", "/dev/stdin", "--block1", Path("b1.txt"), "--block2", Path("b2.txt"),
                "--start-template", "1", "--start-block1", "1", "--start-block2", "1"},
       .status = kExitOk,
       // Both templates are numbered 1: their products share their numbers.
       .err = "提示: 有1个组合分子编号重复出现，例如第1行（1+1+1）与第2行（1+1+1）的编号都是“111”。\n",
       .outHas =
           {"  2    1+1+1—>111     C4H8O3N2 +        NH3 +    C2H5O2N —>       C6H12O3N4            188.1858\r\n"},
       .childOnly = true,
       .stdinBytes = "CH4\r\nGlyGly\r\n"},
      {.what = "/dev/stdout as the output while standard output goes to a file",
       .args = RunArgs("t.txt", "b1.txt", {"--output", "/dev/stdout"}),
       .status = kExitOk,
       .err = "",
       .outHas = {TextGbk("组合分子重量"), TextGbk("━") + "\r\n"},
       .childOnly = true,
       .checkDisk = [] { EXPECT_TRUE(fs::is_symlink("/dev/stdout")); }},
      {.what = "/dev/full as the output",
       .args = RunArgs("t.txt", "b1.txt", {"--output", "/dev/full"}),
       .status = kExitUsage,
       .err = "combicalc run: cannot write /dev/full: No space left on device\n",
       .checkDisk =
           [&devFull] {
             struct stat st {};
             ASSERT_EQ(::stat("/dev/full", &st), 0);
             // A save that writes a new file and renames it over the name would put a regular file
             // in the place of the device. Type and device number together show that the node is
             // still the same one.
             EXPECT_TRUE(S_ISCHR(st.st_mode));
             EXPECT_EQ(st.st_rdev, devFull.st_rdev);
           }},
      {.what = "standard output on a full disk",
       .args = RunArgs("t.txt"),
       .status = kExitUsage,
       .err = "combicalc: cannot write to standard output\n",
       .fullStdout = true},
      {.what = "an output in a missing folder",
       .args = RunArgs("t.txt", "b1.txt", {"--output", Path("missing/r.txt")}),
       .status = kExitUsage,
       .err = "combicalc run: cannot write " + Path("missing/r.txt") + ": No such file or directory\n",
       .checkDisk = [this] { EXPECT_FALSE(fs::exists(Path("missing"))); }},
      {.what = "a workbook in a missing folder",
       .args = RunArgs("t.txt", "b1.txt", {"--output", Path("missing/r.xlsx")}),
       .status = kExitUsage,
       .err = "combicalc run: cannot write " + Path("missing/r.xlsx") + ": No such file or directory\n",
       .checkDisk = [this] { EXPECT_FALSE(fs::exists(Path("missing"))); }},
      {"a folder as the output",
       {},
       RunArgs("t.txt", "b1.txt", {"--output", Path(".")}),
       kExitUsage,
       "combicalc run: cannot write " + Path(".") + ": Is a directory\n"},
      {.what = "a read-only output",
       .files = {{"r.txt", old}},
       .args = RunArgs("t.txt", "b1.txt", {"--output", Path("r.txt")}),
       .status = kExitUsage,
       .err = "combicalc run: cannot write " + Path("r.txt") + ": Permission denied\n",
       .setUp = [this] { ASSERT_EQ(::chmod(Path("r.txt").c_str(), 0444), 0); },
       .checkDisk =
           [this, old] {
             // Renaming needs permission on the folder and not on the file, so a save by renaming
             // could replace a read-only file unless the program looks at the file first. Content
             // and mode must both be as before.
             EXPECT_EQ(ReadAll(Path("r.txt")), old);
             struct stat st {};
             ASSERT_EQ(::stat(Path("r.txt").c_str(), &st), 0);
             EXPECT_EQ(st.st_mode & 07777, 0444u);
           }},
  });
}

TEST_F(Hostile, AnExistingOutputIsReplacedOnlyBySuccess) {
  const std::string old = "old report\r\n";
  // Filled by setUp and read by checkDisk through references, so it has to outlive the call of
  // RunRows.
  struct stat before {};
  RunRows({
      {.what = "a run that stops",
       .files = {{"r.txt", old}, {"x.txt", "Xx3\r\n"}},
       .args = RunArgs("x.txt", "b1.txt", {"--output", Path("r.txt")}),
       .status = kExitFailed,
       .err = "错误: “Xx3”中符号为“Xx”的元素是错误的，请更正！\n",
       .setUp = [this, &before] { ASSERT_EQ(::stat(Path("r.txt").c_str(), &before), 0); },
       .checkDisk =
           [this, &before, old] {
             EXPECT_EQ(ReadAll(Path("r.txt")), old);
             struct stat st {};
             ASSERT_EQ(::stat(Path("r.txt").c_str(), &st), 0);
             // Not even replaced by a copy of itself.
             EXPECT_EQ(st.st_ino, before.st_ino);
             // The inode number would change if a new file had been renamed over the old one, and
             // the time of change if the old one had been written in place. Together they show
             // that the failed run did neither.
             EXPECT_EQ(st.st_mtim.tv_sec, before.st_mtim.tv_sec);
             EXPECT_EQ(st.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
           }},
      {.what = "a run that succeeds",
       .files = {{"r.txt", old}},
       .args = RunArgs("t.txt", "b1.txt", {"--output", Path("r.txt")}),
       .status = kExitOk,
       .err = "",
       .checkDisk =
           [this] {
             const std::string report = ReadAll(Path("r.txt"));
             EXPECT_TRUE(report.starts_with(TextGbk("━"))) << report.substr(0, 40);
             // The report opens and closes with a line of the same character, so finding it at the
             // end as well shows that the report is complete and not cut short.
             EXPECT_TRUE(report.ends_with(TextGbk("━") + "\r\n"));
             EXPECT_EQ(report.find("old report"), std::string::npos);
           }},
  });
}

// AddressSanitizer reserves terabytes of address space: a sanitized build
// cannot run under a limit on it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressLimitWorks = false;
#else
constexpr bool kAddressLimitWorks = true;
#endif

// A shell that sets a limit, then runs the program with the row's arguments.
std::vector<std::string> UnderLimit(const std::string& ulimit) {
  // The shell takes the first argument after the script, the program's path, as $0 and the rest as
  // $@, so names with blanks arrive unchanged. The limit is inherited across exec, and exec leaves
  // no shell in between to alter the exit status.
  return {"/bin/sh", "-c", "ulimit " + ulimit + " && exec \"$0\" \"$@\""};
}

// A limit on the address space, where it can be set.
std::vector<std::string> InLittleMemory(const std::string& kilobytes) {
  // Without a usable limit the row is still run, just without a wrapping command, so its other
  // expectations are tested in a sanitized build too.
  return kAddressLimitWorks ? UnderLimit("-v " + kilobytes) : std::vector<std::string>{};
}

struct stat StatOf(const std::string& path) {
  struct stat st {};
  // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that returns
  // void. On failure the caller gets a structure of zeros.
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st;
}

// Faults of the system around a run: limits on file size and memory, names
// that stand for something else than a plain file, folders that cannot be
// written. Each ends with its message and status and loses nothing.
TEST_F(Hostile, SystemFaultsLoseNothing) {
  const std::string old = "old report\r\n";
  const std::string sixty = Lines(60, "H2O");  // a report of some kilobytes
  std::string chinese;
  // The character has three bytes in UTF-8, and 85 × 3 = 255 is the limit for one name on the
  // usual Linux file systems. The temporary file beside the output cannot simply take the whole
  // name plus an ending such as ".tmp", which would be too long to create.
  for (int i = 0; i < 85; ++i) chinese += "中";  // 255 bytes, the longest name
  const auto oldKept = [this, old] { EXPECT_EQ(ReadAll(Path("r.txt")), old); };
  // Going past a file size limit raises SIGXFSZ, which by default ends a process; these rows
  // expect a message and an ordinary exit status instead. A shell in POSIX mode counts -f in
  // blocks of 512 bytes, so 4 allows 2,048 bytes and 200 allows 102,400. The -v limit counts in
  // kilobytes: 250000 is 256,000,000 bytes, which could not hold four copies of the 65,011,712
  // empty lines.
  std::vector<Row> rows = {
      {.what = "a file size limit and a large output",
       .files = {{"r.txt", old}, {"x.txt", sixty}},
       .args = RunArgs("x.txt", "b1.txt", {"--output", Path("r.txt")}),
       .status = kExitUsage,
       .err = "combicalc run: cannot write " + Path("r.txt") + ": File too large\n",
       .childOnly = true,
       .wrap = UnderLimit("-f 4"),
       .checkDisk = oldKept},
      {.what = "a file size limit and a large workbook",
       .files = {{"r.xlsx", old}, {"x.txt", Lines(99, "CH4")}, {"y.txt", Lines(99, "NH3")}},
       .args = {"run", "--template", Path("x.txt"), "--block1", Path("y.txt"), "--block2", Path("x.txt"), "--output",
                Path("r.xlsx")},
       .status = kExitUsage,
       .err = kUnnumberedNote + "combicalc run: cannot write " + Path("r.xlsx") + ": File too large\n",
       .childOnly = true,
       .wrap = UnderLimit("-f 200"),
       .checkDisk = [this, old] { EXPECT_EQ(ReadAll(Path("r.xlsx")), old); }},
      {.what = "a regular file named through /dev is replaced, not written over",
       .files = {{"r.txt", old}, {"x.txt", sixty}},
       .args = RunArgs("x.txt", "b1.txt", {"--output", "/dev/.." + Path("r.txt")}),
       .status = kExitUsage,
       .err = "combicalc run: cannot write /dev/.." + Path("r.txt") + ": File too large\n",
       .childOnly = true,
       .wrap = UnderLimit("-f 4"),
       .checkDisk = oldKept},
      {.what = "62 MB of empty lines between two entries, in little memory",
       .files = {{"x.txt", "H2O\r\n" + std::string(62 << 20, '\n') + "CH4\r\n"}},
       .args = RunArgs("x.txt"),
       .status = kExitOk,
       .err = "",
       .outHas =
           {"  2    2+1+1—>211          CH4 +        NH3 +    C2H5O2N —>          C3H8N2             72.1096\r\n"},
       .wrap = InLittleMemory("250000")},
      {.what = "a million lines in little memory",
       .files = {{"x.txt", Lines(1000000, "NH3")}},
       .args = RunArgs("t.txt", "x.txt"),
       .status = kExitFailed,
       .err = "错误: 构件单元一数目不能超过99！\n",
       .wrap = InLittleMemory("150000")},
      {.what = "a writable file in a folder that cannot be written",
       .files = {{"r.txt", old}},
       .args = RunArgs("t.txt", "b1.txt", {"--output", Path("r.txt")}),
       .status = kExitUsage,
       .err = "combicalc run: cannot write " + Path("r.txt") + ": the folder cannot be written (Permission denied)\n",
       .childOnly = true,
       .wrap = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"},
       .setUp =
           [this] {
             // The file itself is open to everyone, so the refusal can only come from the folder,
             // where a save needs to create its temporary file. The child's output files can still
             // be made there, because they are opened before setpriv changes the user; changing it
             // needs root, and root may write into the folder all the same.
             fs::permissions(Path("r.txt"), fs::perms::all);
             fs::permissions(dir, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                             fs::perm_options::remove);
           },
       .checkDisk = oldKept},
      {.what = "the longest names",
       .args = RunArgs("t.txt", "b1.txt", {"--output", Path(std::string(250, 'r'))}),
       .status = kExitOk,
       .err = "",
       .checkDisk = [this] { EXPECT_TRUE(ReadAll(Path(std::string(250, 'r'))).starts_with(TextGbk("━"))); }},
      {.what = "85 Chinese characters",
       .args = RunArgs("t.txt", "b1.txt", {"--output", Path(chinese)}),
       .status = kExitOk,
       .err = "",
       .checkDisk = [this, chinese] { EXPECT_TRUE(ReadAll(Path(chinese)).starts_with(TextGbk("━"))); }},
      {.what = "a replaced report keeps its mode, owner and group",
       .files = {{"r.txt", old}},
       .args = RunArgs("t.txt", "b1.txt", {"--output", Path("r.txt")}),
       .status = kExitOk,
       .err = "",
       .setUp =
           [this] {
             ASSERT_EQ(::chmod(Path("r.txt").c_str(), 0640), 0);
             // Only root may give a file to another user. For an ordinary user the row still
             // checks the mode.
             if (::geteuid() == 0) {
               ASSERT_EQ(::chown(Path("r.txt").c_str(), 65534, 65534), 0);
             }
           },
       .checkDisk =
           [this] {
             const struct stat st = StatOf(Path("r.txt"));
             // A file made anew would get its mode from the umask and its owner from the process,
             // so these values survive only if the save carries them over from the old file.
             EXPECT_EQ(st.st_mode & 07777, 0640u);
             if (::geteuid() == 0) {
               EXPECT_EQ(st.st_uid, 65534u);
               EXPECT_EQ(st.st_gid, 65534u);
             }
             EXPECT_NE(ReadAll(Path("r.txt")), "old report\r\n");
           }},
      {.what = "a dangling link is written through",
       .args = RunArgs("t.txt", "b1.txt", {"--output", Path("link")}),
       .status = kExitOk,
       .err = "",
       .setUp = [this] { fs::create_symlink("made.txt", Path("link")); },
       .checkDisk =
           [this] {
             // A save that renamed its file onto the link's own name would turn the link into a
             // plain file. The link dangles only for the run in process, which creates made.txt;
             // the child then writes through a link to a file that exists.
             EXPECT_TRUE(fs::is_symlink(Path("link")));
             EXPECT_TRUE(ReadAll(Path("made.txt")).starts_with(TextGbk("━")));
           }},
      {.what = "a loop of links",
       .args = RunArgs("t.txt", "b1.txt", {"--output", Path("a")}),
       .status = kExitUsage,
       .err = "combicalc run: cannot write " + Path("a") + ": Too many levels of symbolic links\n",
       .setUp = [this] { fs::create_symlink("b", Path("a")), fs::create_symlink("a", Path("b")); },
       .checkDisk =
           [this] {
             EXPECT_EQ(fs::read_symlink(Path("a")), "b");
             EXPECT_EQ(fs::read_symlink(Path("b")), "a");
             // Nothing beside the three lists, the two links and the temporary folder.
             EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 6);
           }},
      {.what = "/dev/stdout appends to a log that standard output appends to",
       .args = RunArgs("t.txt", "b1.txt", {"--output", "/dev/stdout"}),
       .status = kExitOk,
       .err = "",
       .outHas = {TextGbk("组合分子重量")},
       .childOnly = true,
       .stdoutBefore = "earlier lines\n",
       .checkOutcome =
           [](const Outcome& o) {
             // Opening /dev/stdout with truncation would wipe the earlier lines, and writing from
             // the start of the file would cover them. The report has to begin right behind them.
             EXPECT_TRUE(o.out.starts_with("earlier lines\n" + TextGbk("━"))) << o.out.substr(0, 40);
             EXPECT_TRUE(o.out.ends_with(TextGbk("━") + "\r\n"));
           }},
  };
  if (kAddressLimitWorks) {
    // Added only where the limit can be set, since without it the list would simply be read.
    // Growing the file by resize_file writes no data, so a list of kListBytes costs next to no
    // disk space, yet reading it takes that many bytes of memory.
    rows.push_back({.what = "memory runs out reading a list",
                    .files = {{"r.txt", old}},
                    .args = RunArgs("x.txt", "b1.txt", {"--output", Path("r.txt")}),
                    .status = kExitUsage,
                    .err = "combicalc: out of memory\n",
                    .childOnly = true,
                    // Room to start (the program loads no desktop library for a run)
                    // but not to hold the list.
                    .wrap = InLittleMemory("50000"),
                    .setUp = [this] { Put("x.txt", ""), fs::resize_file(Path("x.txt"), kListBytes); },
                    .checkDisk = oldKept});
  }
  RunRows(rows);
}

// An output that names one of the inputs, by whatever path, would replace
// it: refused before anything is read or written.
TEST_F(Hostile, AnOutputThatIsAnInputIsRefused) {
  // The message names the list that would be lost, as it was given on the command line, and not
  // the output: with link.csv pointing at b1.txt it names b1.txt.
  const auto refused = [this](const std::string& command, const std::string& list) {
    return "combicalc " + command + ": the output would replace the input list " + Path(list) + "\n";
  };
  // Comparing names would miss most of these rows, and even following links would miss the hard
  // link, whose path is as genuine as that of b2.txt. The two must be recognised as one file.
  // RunRows already compares the three lists afterwards, so only the peak list, and further down
  // the list with the picture's name, bring a check of their own.
  std::vector<Row> rows = {
      {.what = "the report over the template list",
       .args = RunArgs("t.txt", "b1.txt", {"--output", Path("t.txt")}),
       .status = kExitUsage,
       .err = refused("run", "t.txt")},
      {.what = "a table over a list through a symbolic link",
       .args = RunArgs("t.txt", "b1.txt", {"--output", Path("link.csv")}),
       .status = kExitUsage,
       .err = refused("run", "b1.txt"),
       .setUp = [this] { fs::create_symlink("b1.txt", Path("link.csv")); }},
      {.what = "a workbook over a list through a hard link",
       .args = RunArgs("t.txt", "b1.txt", {"--output", Path("hard.xlsx")}),
       .status = kExitUsage,
       .err = refused("run", "b2.txt"),
       .setUp = [this] { fs::create_hard_link(Path("b2.txt"), Path("hard.xlsx")); }},
      {.what = "a list named by another path",
       .args = RunArgs("t.txt", "b1.txt", {"--output", Path("..") + "/" + dir.filename().string() + "/./t.txt"}),
       .status = kExitUsage,
       .err = refused("run", "t.txt")},
      {.what = "match's table over its peak list",
       .files = {{"p.txt", "160.10834\r\n"}},
       .args = {"match", "--peaks", Path("p.txt"), "--template", Path("t.txt"), "--block1", Path("b1.txt"), "--output",
                Path("p.txt")},
       .status = kExitUsage,
       .err = refused("match", "p.txt"),
       .checkDisk = [this] { EXPECT_EQ(ReadAll(Path("p.txt")), "160.10834\r\n"); }},
      {.what = "isobars' table over a list",
       .args = {"isobars", "--template", Path("t.txt"), "--block1", Path("b1.txt"), "--output", Path("b1.txt")},
       .status = kExitUsage,
       .err = refused("isobars", "b1.txt")},
  };
  // An ordinary condition and not an #if, so the macro must have a value in both kinds of build,
  // and the row is compiled in both.
  if (COMBICALC_BINARY_WITH_GUI) {
    // Only the desktop build draws: the program run as a child.
    rows.push_back({.what = "the picture over a list",
                    .files = {{"l.svg", "H2O\r\n"}},
                    .args = RunArgs("l.svg", "b1.txt", {"--plot", Path("l.svg")}),
                    .status = kExitUsage,
                    .err = refused("run", "l.svg"),
                    .childOnly = true,
                    .checkDisk = [this] { EXPECT_EQ(ReadAll(Path("l.svg")), "H2O\r\n"); }});
  }
  RunRows(rows);
}

// Slips of the keyboard get one line and where to find the help.
TEST_F(Hostile, SlipsOfTheKeyboardGetOneLine) {
  // In the second row the path after the unknown option could be taken for its value or for a
  // stray argument; the message must name the option and nothing else, and no file may appear. An
  // option that belongs to another command gets a hint at that command, as --missing does.
  RunRows({
      {.what = "an option no command has",
       .args = RunArgs("t.txt", "b1.txt", {"--bogus"}),
       .status = kExitUsage,
       .err = "combicalc run: unknown option --bogus\nTry 'combicalc run --help'.\n"},
      {.what = "an unknown option before a value",
       .args = RunArgs("t.txt", "b1.txt", {"--bogus", Path("r.txt")}),
       .status = kExitUsage,
       .err = "combicalc run: unknown option --bogus\nTry 'combicalc run --help'.\n",
       .checkDisk = [this] { EXPECT_FALSE(fs::exists(Path("r.txt"))); }},
      {.what = "an option of match given to isobars",
       .args = {"isobars", "--template", Path("t.txt"), "--block1", Path("b1.txt"), "--missing"},
       .status = kExitUsage,
       .err = "combicalc isobars: unknown option --missing (an option of combicalc match)\n"
              "Try 'combicalc isobars --help'.\n"},
      {.what = "weigh without an expression",
       .args = {"weigh"},
       .status = kExitUsage,
       .err = "combicalc weigh: no expression given\nTry 'combicalc weigh --help'.\n"},
  });
}

// A file system of a given size, mounted for the test (root only).
class CSmallDisk {
 public:
  // A failed mount does not fail the test here: the reason is kept for the caller, who asks
  // Mounted and decides to skip. The tmpfs refuses writes once its size is used up, just as a full
  // disk does.
  CSmallDisk(fs::path at, const std::string& size) : m_at(std::move(at)) {
    fs::create_directories(m_at);
    const std::string options = "size=" + size;
    if (::mount("tmpfs", m_at.c_str(), "tmpfs", 0, options.c_str()) == 0) {
      m_mounted = true;
    } else {
      m_error = std::strerror(errno);
    }
  }
  ~CSmallDisk() {
    // The detaching form takes the disk out of the folder tree even while something still has a
    // file open on it, so the folder can be removed next.
    if (m_mounted) ::umount2(m_at.c_str(), MNT_DETACH);
    std::error_code ignored;
    // The form with an error code does not throw, which a destructor must not do. It removes a
    // single empty folder, so if the unmounting failed the folder just stays.
    fs::remove(m_at, ignored);
  }
  // A copy would unmount the disk in its destructor while the original still uses it.
  CSmallDisk(const CSmallDisk&) = delete;
  CSmallDisk& operator=(const CSmallDisk&) = delete;

  bool Mounted() const { return m_mounted; }
  const std::string& Error() const { return m_error; }
  std::string Path(const std::string& name) const { return (m_at / name).string(); }
  std::string Folder() const { return m_at.string(); }

 private:
  fs::path m_at;
  bool m_mounted = false;
  std::string m_error;
};

// The workbook is whole: unzip finds no fault and its sheet ends with the
// last product's row.
void ExpectWholeWorkbook(const std::string& path, int32_t lastRow) {
  // unzip -t unpacks every part and compares its checksum, so a file that was cut off or damaged
  // gives a status other than 0. The path stands in single quotes and must not contain one itself.
  const std::string test = "unzip -tq '" + path + "' > /dev/null";
  EXPECT_EQ(std::system(test.c_str()), 0) << test;
  // The sheet of the largest library has close to a million rows, so only its last 2,000 bytes are
  // kept. They have to hold the last row and the closing tags.
  const std::string tail = "unzip -p '" + path + "' xl/worksheets/sheet1.xml | tail -c 2000";
  FILE* pipe = ::popen(tail.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string end;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) end.append(buffer, n);
  EXPECT_EQ(::pclose(pipe), 0);
  EXPECT_NE(end.find("<row r=\"" + std::to_string(lastRow) + "\">"), std::string::npos) << end;
  EXPECT_NE(end.find("</row></sheetData>"), std::string::npos) << end;
  EXPECT_TRUE(end.ends_with("</worksheet>")) << end;
}

// The largest library (99 x 99 x 99 = 970,299 products) written to small
// disks: a workbook that does not fit is an error, with the old file whole
// and nothing left behind; one that fits is whole to its last row, whatever
// the size of the temporary folder.
TEST_F(Hostile, LargeTablesOnSmallDisks) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root; the small disks are not tried";
  const fs::path base = fs::temp_directory_path() / ("combicalc-disks-" + std::to_string(::getpid()));
  // Removed after the disks below are unmounted.
  const std::unique_ptr<const fs::path, void (*)(const fs::path*)> removeBase(&base, [](const fs::path* folder) {
    std::error_code ignored;
    fs::remove(*folder, ignored);
  });
  // Both disks are declared after removeBase because locals are destroyed in reverse order: first
  // the disks are unmounted and their folders removed, then the empty base folder can go. Moving
  // removeBase below them would try to remove a folder that is still in use.
  const CSmallDisk small(base / "1m", "1m");
  const CSmallDisk medium(base / "100m", "100m");
  if (!small.Mounted() || !medium.Mounted()) {
    GTEST_SKIP() << "cannot mount a tmpfs (" << small.Error() << medium.Error() << "): the small disks are not tried";
  }
  std::string x, y, z;
  for (int i = 1; i <= 99; ++i) {
    // The index makes all 99 entries of a list differ: the first line is C1H4 here, C1H5N in the
    // second list and C1H4O in the third, and the last ones start with C99.
    x += "C" + std::to_string(i) + "H" + std::to_string(2 * i + 2) + "\r\n";
    y += "C" + std::to_string(i) + "H" + std::to_string(2 * i + 3) + "N\r\n";
    z += "C" + std::to_string(i) + "H" + std::to_string(2 * i + 2) + "O\r\n";
  }
  const std::vector<std::pair<std::string, std::string>> lists = {{"x.txt", x}, {"y.txt", y}, {"z.txt", z}};
  const auto args = [this](const std::string& output) {
    // No start numbers are given, so each of these runs opens standard error with kUnnumberedNote,
    // whether it succeeds or not.
    return std::vector<std::string>{"run",      "--template",  Path("x.txt"), "--block1", Path("y.txt"),
                                    "--block2", Path("z.txt"), "--output",    output};
  };
  const std::string old = "the old table";
  const auto full = [](const std::string& path) {
    return kUnnumberedNote + "combicalc run: cannot write " + path + ": No space left on device\n";
  };
  // Only the old file is on the small disk after a failure.
  const auto onlyTheOld = [&small, old](const std::string& name) {
    // Copies old and name, since the returned function is called long after this one has ended;
    // only the disk is held by reference.
    return [&small, old, name] {
      EXPECT_EQ(ReadAll(small.Path(name)), old);
      EXPECT_EQ(std::distance(fs::directory_iterator(small.Folder()), fs::directory_iterator()), 1);
      // Clears the disk for the next row, which again needs almost the full megabyte to be free
      // before its own old file is put there.
      fs::remove(small.Path(name));
    };
  };
  const auto putOld = [&small, old](const std::string& name) {
    return [&small, old, name] { std::ofstream(small.Path(name), std::ios::binary) << old; };
  };
  const auto tmpdirOn = [](const CSmallDisk& disk) {
    // RunRows has already pointed TMPDIR at the row's own folder when setUp is called, so this
    // value is the one both runs see. RunRows sets it anew for the next row and restores the
    // original at the end.
    return [&disk] { ::setenv("TMPDIR", disk.Folder().c_str(), 1); };
  };
  RunRows({
      {.what = "a workbook on a disk of 1 MB",
       .files = lists,
       .args = args(small.Path("big.xlsx")),
       .status = kExitUsage,
       .err = full(small.Path("big.xlsx")),
       .setUp = putOld("big.xlsx"),
       .checkDisk = onlyTheOld("big.xlsx")},
      {.what = "a CSV on a disk of 1 MB",
       .files = lists,
       .args = args(small.Path("big.csv")),
       .status = kExitUsage,
       .err = full(small.Path("big.csv")),
       .setUp = putOld("big.csv"),
       .checkDisk = onlyTheOld("big.csv")},
      {.what = "a report on a disk of 1 MB",
       .files = lists,
       .args = args(small.Path("big.txt")),
       .status = kExitUsage,
       .err = full(small.Path("big.txt")),
       .setUp = putOld("big.txt"),
       .checkDisk = onlyTheOld("big.txt")},
      {.what = "a workbook with a temporary folder of 1 MB",
       .files = lists,
       .args = args(Path("big.xlsx")),
       .status = kExitOk,
       .err = kUnnumberedNote,
       .setUp = tmpdirOn(small),
       .checkDisk =
           [this, &small] {
             EXPECT_TRUE(fs::is_empty(small.Folder()));
             // 99 × 99 × 99 = 970,299 products and one heading row put the last product in row
             // 970,300.
             ExpectWholeWorkbook(Path("big.xlsx"), 970300);
           }},
      {.what = "a workbook on a disk of 100 MB that is the temporary folder too",
       .files = lists,
       .args = args(medium.Path("big.xlsx")),
       .status = kExitOk,
       .err = kUnnumberedNote,
       .setUp = tmpdirOn(medium),
       .checkDisk =
           [&medium] {
             // The child finds the workbook of the run in process on the disk, and that one stays
             // until the new one is complete. The 100 MB therefore have to hold both for a while,
             // besides anything the program puts into the temporary folder.
             ExpectWholeWorkbook(medium.Path("big.xlsx"), 970300);
             EXPECT_EQ(std::distance(fs::directory_iterator(medium.Folder()), fs::directory_iterator()), 1);
             fs::remove(medium.Path("big.xlsx"));
           }},
  });
}

// A signal that ends the program while it writes a large report or workbook
// removes the temporary file; the old file stays whole, and nothing is left
// in the temporary folder either.
TEST_F(Hostile, SignalsDuringALargeOutputLeaveNoTemporaryFile) {
  // RunRows cannot serve here, because the signal has to arrive while the output is being written.
  // Three lists of 99 entries make the 970,299 products that keep the program writing long enough
  // for that.
  Row row;
  row.files = {{"x.txt", Lines(99, "CH4")}, {"y.txt", Lines(99, "NH3")}, {"z.txt", Lines(99, "H2O")}};
  const char* saved = std::getenv("TMPDIR");
  const std::string keptTmpdir = saved != nullptr ? saved : "";
  for (const char* output : {"r.txt", "r.xlsx"}) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
      SCOPED_TRACE(std::string(output) + ", " + strsignal(signal));
      // Once for each pair of output and signal, so that no pair sees a temporary file left over
      // from the one before.
      Prepare(row);
      Put(output, "old report\r\n");
      fs::create_directory(dir / "tmp");
      ::setenv("TMPDIR", Path("tmp").c_str(), 1);
      std::vector<std::string> argv = {COMBICALC_BINARY, "run",      "--template",  Path("x.txt"), "--block1",
                                       Path("y.txt"),    "--block2", Path("z.txt"), "--output",    Path(output)};
      std::vector<char*> argp;
      for (std::string& a : argv) argp.push_back(a.data());
      argp.push_back(nullptr);
      posix_spawnattr_t attr;
      posix_spawnattr_init(&attr);
      sigset_t defaults;
      sigemptyset(&defaults);
      sigaddset(&defaults, signal);  // the test ignores SIGPIPE; the program must not inherit that
      posix_spawnattr_setsigdefault(&attr, &defaults);
      // Without this flag posix_spawn would ignore the set of signals stored in the attributes.
      posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, Path("child.err").c_str(), O_WRONLY | O_CREAT, 0644);
      pid_t pid = -1;
      ASSERT_EQ(posix_spawn(&pid, argp[0], &actions, &attr, argp.data(), environ), 0);
      posix_spawn_file_actions_destroy(&actions);
      posix_spawnattr_destroy(&attr);

      // Once the temporary file has grown a little, the signal comes mid-write.
      std::optional<fs::path> temp;
      // The clock is steady, so a change of the system time cannot stretch or cut the 60 seconds
      // in which the file must appear.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (std::chrono::steady_clock::now() < deadline) {
        for (const auto& entry : fs::directory_iterator(dir)) {
          std::error_code ec;
          // Past 1,000,000 bytes the write is surely under way; a signal sent when the file has
          // just been created would test less. The form with an error code keeps a file that
          // vanishes between listing and asking from throwing.
          if (entry.path().extension() == ".tmp" && fs::file_size(entry.path(), ec) > 1000000) temp = entry.path();
        }
        if (temp) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      ASSERT_TRUE(temp.has_value()) << "no temporary file grew";
      ASSERT_EQ(::kill(pid, signal), 0);
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      // The program must end by the very signal it was sent and not by an exit status of its own,
      // so that a shell or script that started it can see why it stopped. Any tidying up therefore
      // has to come before the signal takes its default effect.
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
      EXPECT_FALSE(fs::exists(*temp));
      for (const auto& entry : fs::directory_iterator(dir)) EXPECT_NE(entry.path().extension(), ".tmp");
      EXPECT_EQ(ReadAll(Path(output)), "old report\r\n");
      EXPECT_TRUE(fs::is_empty(dir / "tmp"));
      // The run's own note only: the signal ended it without a word.
      EXPECT_EQ(ReadAll(Path("child.err")), kUnnumberedNote);
    }
  }
  if (saved != nullptr) {
    ::setenv("TMPDIR", keptTmpdir.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
}

// A program started with SIGHUP ignored (nohup) keeps it ignored: the hangup
// of its terminal does not end the write.
TEST_F(Hostile, AnIgnoredHangupDoesNotEndTheWrite) {
  Row row;
  row.files = {{"x.txt", Lines(99, "CH4")}, {"y.txt", Lines(99, "NH3")}, {"z.txt", Lines(99, "H2O")}};
  Prepare(row);
  Put("r.txt", "old report\r\n");
  std::vector<std::string> argv = {COMBICALC_BINARY, "run",      "--template",  Path("x.txt"), "--block1",
                                   Path("y.txt"),    "--block2", Path("z.txt"), "--output",    Path("r.txt")};
  std::vector<char*> argp;
  for (std::string& a : argv) argp.push_back(a.data());
  argp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, Path("child.err").c_str(), O_WRONLY | O_CREAT, 0644);
  // An ignored signal stays ignored in the child, as nohup leaves it.
  struct sigaction ignore {};
  // Only SIG_IGN can be handed on this way: starting a new program sets signals that had a handler
  // back to their default, but leaves ignored ones ignored.
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction before {};
  ASSERT_EQ(::sigaction(SIGHUP, &ignore, &before), 0);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), environ);
  ::sigaction(SIGHUP, &before, nullptr);
  posix_spawn_file_actions_destroy(&actions);
  // Checked only now, because a failed assertion leaves the test at once; placed directly after
  // the spawn it would have left SIGHUP ignored for the tests that follow.
  ASSERT_EQ(spawned, 0);

  bool grown = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!grown && std::chrono::steady_clock::now() < deadline) {
    for (const auto& entry : fs::directory_iterator(dir)) {
      std::error_code ec;
      // Once set, grown stays set while the rest of the folder is listed, whatever the other files
      // are.
      grown = grown || (entry.path().extension() == ".tmp" && fs::file_size(entry.path(), ec) > 1000000);
    }
    if (!grown) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(grown) << "no temporary file grew";
  ASSERT_EQ(::kill(pid, SIGHUP), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // The opposite of the signal test: the same moment of the write, but here the program has to
  // carry on to an ordinary success and leave the complete report.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kExitOk) << status;
  EXPECT_TRUE(ReadAll(Path("r.txt")).ends_with(TextGbk("━") + "\r\n"));
  for (const auto& entry : fs::directory_iterator(dir)) EXPECT_NE(entry.path().extension(), ".tmp");
}

// Peak lists as other machines write them: another encoding is read as the
// list files are; decimal commas and a trailing comma are refused before the
// run, naming the line, and the old table stays whole.
TEST_F(Hostile, MatchReadsPeakListsOfOtherMachinesOrSaysWhy) {
  // Takes the list arguments from RunArgs and drops the word "run", so match works on the same
  // three lists as the other tests. Every row writes to m.tsv, where an old table is waiting.
  const auto match = [this](const std::string& peaks, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"match", "--peaks", Path(peaks), "--output", Path("m.tsv")};
    args.insert(args.end(), more.begin(), more.end());
    for (const std::string& a : RunArgs("t.txt")) {
      if (a != "run") args.push_back(a);
    }
    return args;
  };
  // The two products weigh about 74 and 72, far from the peaks at 150.5 and 175.11899, so the rows
  // look for lines that say unmatched. The newline at the front of a piece ties it to the start of
  // a line.
  const auto tableHas = [this](std::string piece) {
    return [this, piece] { EXPECT_NE(ReadAll(Path("m.tsv")).find(piece), std::string::npos) << piece; };
  };
  const auto oldTable = [this] { EXPECT_EQ(ReadAll(Path("m.tsv")), "old table\n"); };
  std::string utf16 = "\xFF\xFE";
  // The two bytes above are the little-endian byte-order mark, and each ASCII character follows as
  // itself and a zero byte: "1" becomes 31 00. The braces build a string of these two characters,
  // zero included.
  for (const char c : std::string("m/z\tintensity\r\n150.5\t3\r\n")) utf16 += std::string{c, '\0'};
  const std::string decimalMessage =
      "\" looks like a decimal comma (every m/z is a whole number): read commas as decimal marks with "
      "--decimal-comma, or separate m/z and intensity by a blank or a tab\n";
  // A comma can separate m/z and intensity, as in "150.5,3". Read that way, "160,10834" and
  // "175,11899" would be whole masses with large intensities, and it is this pattern across the
  // list that gets the message. With --decimal-comma the second line becomes 175.11899 and has no
  // intensity, which leaves the last column empty.
  RunRows({
      {.what = "a UTF-16 peak list",
       .files = {{"p.txt", utf16}, {"m.tsv", "old table\n"}},
       .args = match("p.txt"),
       .status = kExitOk,
       .err = "",
       .checkDisk = tableHas("\nunmatched\t150.5\t3\n")},
      {.what = "a UTF-8 peak list with a byte-order mark",
       .files = {{"p.txt",
                  "\xEF\xBB\xBF"
                  "150.5,3\n"},
                 {"m.tsv", "old table\n"}},
       .args = match("p.txt"),
       .status = kExitOk,
       .err = "",
       .checkDisk = tableHas("\nunmatched\t150.5\t3\n")},
      {.what = "decimal commas",
       .files = {{"p.txt", "160,10834\n175,11899\n"}, {"m.tsv", "old table\n"}},
       .args = match("p.txt"),
       .status = kExitUsage,
       .err = "combicalc match: " + Path("p.txt") + ", line 1: \"160,10834" + decimalMessage,
       .checkDisk = oldTable},
      {.what = "decimal commas read as asked",
       .files = {{"p.txt", "160,10834\n175,11899\n"}, {"m.tsv", "old table\n"}},
       .args = match("p.txt", {"--decimal-comma"}),
       .status = kExitOk,
       .err = "",
       .checkDisk = tableHas("\nunmatched\t175.11899\t\n")},
      {.what = "a trailing comma",
       .files = {{"p.txt", "150.5\n195.0877,\n"}, {"m.tsv", "old table\n"}},
       .args = match("p.txt"),
       .status = kExitUsage,
       .err = "combicalc match: " + Path("p.txt") + ", line 2: \"195.0877,\" is not a number\n",
       .checkDisk = oldTable},
  });
}

// match and isobars write the table their output's name asks for, or refuse
// the name before anything is read or written; neither draws a picture.
TEST_F(Hostile, MatchAndIsobarsWriteWhatTheirOutputNames) {
  // Puts the row's own options in front of the list arguments and adds a peak list for match
  // alone, as isobars is run without one.
  const auto command = [this](const std::string& verb, std::vector<std::string> more) {
    std::vector<std::string> args = {verb};
    if (verb == "match") args.insert(args.end(), {"--peaks", Path("p.txt")});
    args.insert(args.end(), more.begin(), more.end());
    for (const std::string& a : RunArgs("t.txt")) {
      if (a != "run") args.push_back(a);
    }
    return args;
  };
  // For rows that begin with an old file under the output's name: a refusal must leave its bytes
  // alone. The counterpart below is for names that did not exist, where a refusal must not create
  // anything.
  const auto kept = [this](const std::string& name, const std::string& bytes) {
    return [this, name, bytes] { EXPECT_EQ(ReadAll(Path(name)), bytes); };
  };
  const auto absent = [this](const std::string& name) {
    return [this, name] { EXPECT_FALSE(fs::exists(Path(name))); };
  };
  const std::string endings = "a table file ending in .csv, .tsv, .txt, .xlsx, .html or .htm, not ";
  // Two templates with one entry in each block make two products. They differ by the template, H2O
  // against CH4, so no formula is shared and no group arises. The summary goes to standard error,
  // while the table itself is in the file.
  const std::string isobarSummary =
      "2 products, 2 distinct formulas, 0 products share their formula; 0 groups of 0 products within 5 ppm as "
      "[M+H]+\n";
  // The ending of the name decides the format, and it is judged before the run: .json and .pdf get
  // a usage error with the endings that are possible. For --plot the file type does not matter, as
  // .svg and .png are refused alike with a pointer to the command that does draw.
  RunRows({
      {.what = "match's workbook",
       .files = {{"p.txt", "150.5\n"}, {"m.xlsx", "old"}},
       .args = command("match", {"--output", Path("m.xlsx")}),
       .status = kExitOk,
       .err = "",
       .checkDisk =
           [this] {
             const std::string test = "unzip -tq '" + Path("m.xlsx") + "' > /dev/null";
             EXPECT_EQ(std::system(test.c_str()), 0);
             FILE* pipe = ::popen(("unzip -p '" + Path("m.xlsx") + "' xl/worksheets/sheet1.xml").c_str(), "r");
             ASSERT_NE(pipe, nullptr);
             std::string xml;
             char buffer[4096];
             for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) xml.append(buffer, n);
             EXPECT_EQ(::pclose(pipe), 0);
             // Row 1 holds the headings, so the single peak is in row 2. Its state is stored as
             // text but the m/z as a number cell, with which a spreadsheet can calculate.
             EXPECT_NE(
                 xml.find("<c r=\"A2\" t=\"inlineStr\"><is><t>unmatched</t></is></c><c r=\"B2\"><v>150.5</v></c>"),
                 std::string::npos)
                 << xml;
           }},
      {.what = "isobars' web page",
       .files = {{"i.html", "old"}},
       .args = command("isobars", {"--output", Path("i.html")}),
       .status = kExitOk,
       .err = isobarSummary,
       .checkDisk =
           [this] {
             const std::string page = ReadAll(Path("i.html"));
             // Beginning and end are both checked, so a page that was cut off part of the way
             // fails.
             EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n")) << page;
             EXPECT_NE(page.find("<th>group</th><th>size</th>"), std::string::npos) << page;
             EXPECT_TRUE(page.ends_with("</html>\n")) << page;
           }},
      {.what = "match's table under a name of no table",
       .files = {{"p.txt", "150.5\n"}, {"m.json", "old"}},
       .args = command("match", {"--output", Path("m.json")}),
       .status = kExitUsage,
       .err = "combicalc match: --output: " + endings + Path("m.json") + "\nTry 'combicalc match --help'.\n",
       .checkDisk = kept("m.json", "old")},
      {.what = "isobars' table under a name of no table",
       .args = command("isobars", {"--output", Path("i.pdf")}),
       .status = kExitUsage,
       .err = "combicalc isobars: --output: " + endings + Path("i.pdf") + "\nTry 'combicalc isobars --help'.\n",
       .checkDisk = absent("i.pdf")},
      {.what = "a picture of match",
       .files = {{"p.txt", "150.5\n"}},
       .args = command("match", {"--plot", Path("m.svg")}),
       .status = kExitUsage,
       .err = "combicalc match: --plot: combicalc match draws no picture; its table goes to --output (the "
              "library's histogram: combicalc run --plot)\nTry 'combicalc match --help'.\n",
       .checkDisk = absent("m.svg")},
      {.what = "a picture of isobars",
       .args = command("isobars", {"--plot", Path("i.png")}),
       .status = kExitUsage,
       .err = "combicalc isobars: --plot: combicalc isobars draws no picture; its table goes to --output (the "
              "library's histogram: combicalc run --plot)\nTry 'combicalc isobars --help'.\n",
       .checkDisk = absent("i.png")},
  });
}

}  // namespace
}  // namespace combicalc
