// Hostile input through the desktop program's file commands: list files that
// are huge, broken or not files at all through "注入", targets that cannot be
// written through "导出" and the result dialog's "另存为...". Each row goes
// through the real dialogs; a failure must end in a message box that names the
// file and the reason, and the lists and the files already on disk stay as
// they were.

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/file.h"
#include "io/gbk.h"
#include "model/headlessservices.h"
#include "model/listfile.h"
#include "model/texts.h"
#include "run/report.h"
#include "run/texts.h"
#include "tests/ui/modalanswerer.h"
#include "tests/ui/pipeguard.h"
#include "ui/calcdlg.h"
#include "ui/controlids.h"
#include "ui/gbkstring.h"
#include "ui/matchwindow.h"
#include "ui/reportview.h"
#include "ui/resultdlg.h"
#include "ui/uitexts.h"

namespace combicalc {
namespace {

using test::CModalAnswerer;
using test::SeenBox;
using Lists = std::array<std::vector<std::string>, 3>;

QString U(std::string_view utf8) { return UiText(utf8); }
// The reason a file-error box gives, in Chinese.
QString ErrnoText(int error) { return GbkToQString(FileErrorReasonGbk(error)); }

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool WriteAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The lines of a list file of n distinct alkanes, C1H4 up to CnH2n+2.
QByteArray Alkanes(int n) {
  QByteArray bytes;
  for (int i = 1; i <= n; ++i) bytes += "C" + QByteArray::number(i) + "H" + QByteArray::number(2 * i + 2) + "\r\n";
  return bytes;
}

// Where two lists first differ, for a failure message that stays short with
// entries of megabytes.
QString FirstDifference(const Lists& actual, const Lists& expected) {
  for (size_t k = 0; k < 3; ++k) {
    const auto& a = actual[k];
    const auto& e = expected[k];
    if (a.size() != e.size()) {
      return QStringLiteral("list %1: %2 entries, expected %3").arg(k).arg(a.size()).arg(e.size());
    }
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i] != e[i]) {
        return QStringLiteral("list %1, entry %2: %3 bytes \"%4\", expected %5 bytes \"%6\"")
            .arg(k)
            .arg(i)
            .arg(a[i].size())
            .arg(QString::fromLatin1(QByteArray::fromStdString(a[i].substr(0, 40)).toHex()))
            .arg(e[i].size())
            .arg(QString::fromLatin1(QByteArray::fromStdString(e[i].substr(0, 40)).toHex()));
      }
    }
  }
  return {};
}

// Whether a box showed the text `full` as a user can read it: whole, or, when
// long, its beginning and its end around a note that tells how many
// characters were left out; never more than 1000 characters, and never taken
// for HTML. Empty when it did, else what is wrong.
QString BoxShowsReadably(const SeenBox& seen, const QString& full) {
  if (seen.format != Qt::PlainText && Qt::mightBeRichText(seen.text)) {
    return QStringLiteral("the box takes its text for HTML: ") + seen.text.left(80);
  }
  if (seen.text.size() > 1000) return QStringLiteral("the box holds %1 characters").arg(seen.text.size());
  if (seen.text == full) return {};
  const QStringList around = U(uitext::kLeftOut).split(QStringLiteral("%1"));
  const QRegularExpression note(QRegularExpression::escape(around.first()) + QStringLiteral("(\\d+)") +
                                QRegularExpression::escape(around.last()));
  const QRegularExpressionMatch match = note.match(seen.text);
  if (!match.hasMatch()) return QStringLiteral("the box shows another text: ") + seen.text.left(80);
  const qsizetype head = match.capturedStart();
  const qsizetype tail = seen.text.size() - match.capturedEnd();
  if (head + match.captured(1).toLongLong() + tail != full.size() || seen.text.left(head) != full.left(head) ||
      seen.text.right(tail) != full.right(tail)) {
    return QStringLiteral("the shortened text is not the beginning and the end of the message: ") + seen.text;
  }
  return {};
}

// Writes after the limit fail with EFBIG, as on a disk that fills up midway.
class CFileSizeLimit {
 public:
  void Set(rlim_t bytes) {
    if (m_set) return;
    m_set = ::getrlimit(RLIMIT_FSIZE, &m_old) == 0;
    rlimit limit = m_old;
    limit.rlim_cur = bytes;
    if (m_set) ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  void Reset() {
    if (m_set) ::setrlimit(RLIMIT_FSIZE, &m_old);
    m_set = false;
  }
  ~CFileSizeLimit() { Reset(); }

 private:
  rlimit m_old{};
  bool m_set = false;
};

// The file dialog of a command: types a name in a folder and accepts; `after`
// runs once the dialog has taken the name, before the command goes on.
CModalAnswerer::Step ChooseThen(const QString& folder, const QString& name,
                                std::function<void(CModalAnswerer&)> after = {}) {
  return [folder, name, after](CModalAnswerer& answerer, QWidget* widget) {
    QFileDialog* dialog = test::AsFileDialog(answerer, widget);
    if (dialog == nullptr) return;
    test::TypeFileName(dialog, folder, name);
    test::ClickAccept(dialog);
    if (dialog->isVisible()) {
      answerer.Fail(QStringLiteral("the file dialog did not take %1").arg(name));
      dialog->reject();
      return;
    }
    if (after) after(answerer);
  };
}

// A message box: notes it (see SeenBox), runs `before` and presses "确定".
CModalAnswerer::Step NoteBox(SeenBox& seen, std::function<void()> before = {}) {
  return [&seen, before](CModalAnswerer& answerer, QWidget* widget) {
    if (before) before();
    test::AnswerBox(seen, U(uitext::kBoxOk))(answerer, widget);
  };
}

// The question before a save dialog replaces an existing file: "是".
CModalAnswerer::Step ConfirmReplace(SeenBox& seen) { return test::AnswerBox(seen, QStringLiteral("是(&Y)")); }

enum class Target {
  DevFull,         // a link to /dev/full: the dialogs add an extension to a name without one
  MissingFolder,   // a name in a folder that does not exist
  ReadOnly,        // an existing read-only file
  Folder,          // the chosen file turns into a folder before it is written
  DiskFills,       // an existing file; writing stops at a file size limit
  Existing,        // an existing file, written
  TagName,         // an existing file whose name is a tag of HTML, written
  DanglingLink,    // a link to a file not made yet: written through
  LinkLoop,        // two links to each other
  LongName,        // a new file with a name of 250 bytes
  ReadOnlyFolder,  // a writable file in a folder that cannot be written
  Fifo,            // a pipe that nothing reads: writing would wait for a reader
};

// Runs as another user while alive when the test runs as the superuser, whom
// permission bits do not stop.
class CAsOtherUser {
 public:
  void Begin() {
    if (::geteuid() == 0) m_active = ::seteuid(65534) == 0;
  }
  void End() {
    if (m_active) m_active = ::seteuid(0) != 0;
  }
  ~CAsOtherUser() { End(); }

 private:
  bool m_active = false;
};

// Limits the process's address space to what it uses now and a little more,
// so that a large allocation fails as on a machine without memory to spare.
class CMemoryLimit {
 public:
  void Set(rlim_t spare) {
    if (m_set) return;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return;
    rlim_t used = 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
      if (line.startsWith("VmSize:")) used = line.mid(7).trimmed().split(' ').first().toULongLong() * 1024;
    }
    m_set = used > 0 && ::getrlimit(RLIMIT_AS, &m_old) == 0;
    rlimit limit = m_old;
    limit.rlim_cur = used + spare;
    if (m_set) ::setrlimit(RLIMIT_AS, &limit);
  }
  void Reset() {
    if (m_set) ::setrlimit(RLIMIT_AS, &m_old);
    m_set = false;
  }
  ~CMemoryLimit() { Reset(); }

 private:
  rlimit m_old{};
  bool m_set = false;
};

}  // namespace

class HostileTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void import_data();
  void import();
  void write_data();
  void write();
  void faultsInEveryWindow_data();
  void faultsInEveryWindow();

 private:
  QPushButton* Button(ControlId id) const { return qobject_cast<QPushButton*>(m_dlg->Control(id)); }
  Lists Snapshot() const;
  // Every list widget shows its list's entries.
  [[nodiscard]] QString WidgetsDifferFromModel() const;
  void ClickTab(ListKind kind) const;

  std::unique_ptr<CCalcDlg> m_dlg;
};

void HostileTest::initTestCase() {
  // A write past the file size limit fails with EFBIG instead of ending the process.
  std::signal(SIGXFSZ, SIG_IGN);
}

// The main dialog with an entry or two in every list, numbered, an order
// chosen: a run goes straight to the result dialog.
void HostileTest::init() {
  m_dlg = std::make_unique<CCalcDlg>();
  CCalcModel& model = m_dlg->Model();
  for (const char* e : {"NaCl", "KCl"}) model.List(ListKind::Template).Append(e);
  model.List(ListKind::Block1).Append("NH3");
  model.List(ListKind::Block2).Append("CH3OH");
  for (ListKind kind : kAllKinds) {
    model.List(kind).startNumber = "1";
    model.RefreshCounts(kind);
  }
  // Counted, so that no product number repeats (a repeat adds a note before the result).
  model.List(ListKind::Template).direction = NumberingDirection::Increase;
  model.combinationOrder = TextGbk(modeltext::kOrderTB1B2);
  m_dlg->ShowFields();
  m_dlg->show();
  QVERIFY(QTest::qWaitForWindowActive(m_dlg.get()));
}

void HostileTest::cleanup() {
  m_dlg.reset();
  const QString open = combicalc::test::WindowLeftOpen();
  QVERIFY2(open.isEmpty(), qPrintable(open));
}

Lists HostileTest::Snapshot() const {
  Lists lists;
  for (ListKind kind : kAllKinds) lists[Index(kind)] = m_dlg->Model().List(kind).Entries();
  return lists;
}

QString HostileTest::WidgetsDifferFromModel() const {
  for (ListKind kind : kAllKinds) {
    const auto* widget = qobject_cast<QListWidget*>(m_dlg->Control(ListControl(kind)));
    const std::vector<std::string>& entries = m_dlg->Model().List(kind).Entries();
    if (widget->count() != static_cast<int>(entries.size())) {
      return QStringLiteral("list %1: %2 rows for %3 entries")
          .arg(Index(kind))
          .arg(widget->count())
          .arg(entries.size());
    }
    for (int row = 0; row < widget->count(); ++row) {
      // An entry of megabytes shows its beginning and "…"; a short one shows whole.
      const std::string& entry = entries[static_cast<size_t>(row)];
      const QString whole = GbkToQString(entry);
      const QString text = widget->item(row)->text();
      const bool shortened = entry.size() > 1000 && text.size() < 5000 && text.endsWith(QChar(0x2026)) &&
                             whole.startsWith(text.chopped(1));
      if (text != whole && !shortened) {
        return QStringLiteral("list %1, row %2 (%3 characters) differs from its entry (%4 bytes)")
            .arg(Index(kind))
            .arg(row)
            .arg(text.size())
            .arg(entry.size());
      }
    }
  }
  return {};
}

void HostileTest::ClickTab(ListKind kind) const {
  QTabBar* bar = qobject_cast<QTabWidget*>(m_dlg->Control(ControlId::Tabs))->tabBar();
  QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(static_cast<int>(kind)).center());
}

enum class Source {
  File,
  Folder,  // a file that becomes a folder once chosen
  Missing,
  TooLarge,  // beyond kMaxFileBytes
  Fifo,      // a pipe that nobody writes: opening it for reading would wait
  NoMemory,  // 60 MB, read when there is no memory for it
};

// A list file in UTF-16 with its byte-order mark.
QByteArray Utf16(const QString& text, bool bigEndian) {
  QByteArray out = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
  for (const QChar c : text) {
    const char hi = static_cast<char>(c.unicode() >> 8), lo = static_cast<char>(c.unicode() & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  }
  return out;
}

void HostileTest::import_data() {
  QTest::addColumn<int>("source");
  QTest::addColumn<QByteArray>("bytes");      // the file's contents
  QTest::addColumn<int>("into");              // the list shown, which takes the lines
  QTest::addColumn<QByteArrayList>("added");  // the entries the import appends
  QTest::addColumn<bool>("asks");             // a line already in the list asks, answered 否
  QTest::addColumn<QString>("reason");        // the reason of the message; empty: no message
  QTest::addColumn<QString>("runMessage");    // the message with which a run then stops; empty: no run

  const int t = int(ListKind::Template);
  const int b1 = int(ListKind::Block1);
  const QByteArray tenMegabytes = QByteArray::fromStdString(TextGbk("中")).repeated(5 * 1024 * 1024);
  QByteArrayList hundred = Alkanes(100).split('\n');
  QByteArrayList tenThousand = Alkanes(10000).split('\n');
  for (QByteArrayList* lines : {&hundred, &tenThousand}) {
    lines->removeLast();
    for (QByteArray& line : *lines) line.chop(1);
  }
  const auto file = [](const char* name, const QByteArray& bytes, int into, const QByteArrayList& added,
                       bool asks = false, const QString& runMessage = {}) {
    QTest::newRow(name) << int(Source::File) << bytes << into << added << asks << QString() << runMessage;
  };
  const auto refused = [](const char* name, Source source, const QByteArray& bytes, const QString& reason) {
    QTest::newRow(name) << int(source) << bytes << int(ListKind::Template) << QByteArrayList{} << false << reason
                        << QString();
  };

  file("a 10 MB line", tenMegabytes, t, {tenMegabytes}, false,
       GbkToQString(runtext::TooLargeMessage(tenMegabytes.toStdString())));
  file("a 10 MB line twice", tenMegabytes + "\r\n" + tenMegabytes, t, {tenMegabytes}, true);
  file("NUL bytes", QByteArray("C\0H4\r\nH2\0O\r\n", 12), t, {QByteArray("C\0H4", 4), QByteArray("H2\0O", 4)});
  file("bytes that are no GBK", "\x81\x7FH2O\r\nCH4\x81\r\nN\xFF\r\n", t, {"\x81\x7FH2O", "CH4\x81", "N\xFF"});
  file("a tag of HTML", "<b>H2O\r\n", t, {"<b>H2O"}, false, GbkToQString(runtext::BadSymbolMessage("<b>H2O", "<b>H")));
  file("0x1A ends the file", "H2O\r\nCH4\x1AXx3\r\nCO2\r\n", t, {"H2O", "CH4"});
  file("CR-only line ends", "H2O\rCH4\rCO2\r", t, {"H2O", "CH4", "CO2"});
  // The same list from other machines gives the same entries.
  const QByteArray glycine = QByteArray::fromStdString(TextGbk("甘氨酸"));
  file("GBK", "H2O\r\n" + glycine + "\r\n", t, {"H2O", glycine});
  file("UTF-8 with a mark", "\xEF\xBB\xBFH2O\r\n甘氨酸\r\n", t, {"H2O", glycine});
  file("UTF-8 without a mark", "H2O\n甘氨酸\n", t, {"H2O", glycine});
  file("UTF-16LE", Utf16(QStringLiteral("H2O\r\n甘氨酸\r\n"), false), t, {"H2O", glycine});
  file("UTF-16BE", Utf16(QStringLiteral("H2O\r\n甘氨酸"), true), t, {"H2O", glycine});
  file("CR CR LF", "H2O\r\r\n" + glycine + "\r\r\n", t, {"H2O", glycine});
  file("blank-padded lines", " \tH2O \r\n\r\n   \r\n" + glycine + "\x7F\r\n", t, {"H2O", glycine});
  file("100 lines", Alkanes(100), t, hundred, false, U(runtext::kTooManyTemplates));
  file("10,000 lines", Alkanes(10000), b1, tenThousand, false, U(runtext::kTooManyBlock1));
  file("an empty file", QByteArray(), t, {});
  refused("a folder", Source::Folder, "H2O\r\n", ErrnoText(EISDIR));
  refused("a missing file", Source::Missing, QByteArray(), ErrnoText(ENOENT));
  refused("over 64 MiB", Source::TooLarge, QByteArray(), ErrnoText(EFBIG));
  refused("a pipe without a writer", Source::Fifo, QByteArray(), QStringLiteral("不是普通文件（例如管道或设备）"));
  refused("a character GBK has no code for", Source::File, "H2O\r\n\r\nNa\xF0\x9F\x98\x80\r\n",
          QStringLiteral("第 3 行：字符 U+1F600 无法用 GBK 表示"));
#if !defined(__SANITIZE_ADDRESS__)  // which reserves terabytes of address space: no limit can be set
  refused("no memory to read it", Source::NoMemory, QByteArray(), ErrnoText(ENOMEM));
#endif
}

void HostileTest::import() {
  QFETCH(int, source);
  QFETCH(QByteArray, bytes);
  QFETCH(int, into);
  QFETCH(QByteArrayList, added);
  QFETCH(bool, asks);
  QFETCH(QString, reason);
  QFETCH(QString, runMessage);

  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("list.txt"));
  if (source == int(Source::File) || source == int(Source::Folder)) QVERIFY(WriteAll(path, bytes));
  if (source == int(Source::Fifo)) QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
  if (source == int(Source::TooLarge) || source == int(Source::NoMemory)) {
    // Sparse: it takes no disk space.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(source == int(Source::TooLarge) ? static_cast<qint64>(kMaxFileBytes) + 1 : 60 << 20));
  }
  const auto kind = static_cast<ListKind>(into);
  if (kind != ListKind::Template) ClickTab(kind);
  const Lists before = Snapshot();

  SeenBox question;
  SeenBox seen;
  // Qt's dialog enters a folder rather than choose it: the file becomes one
  // once chosen.
  CMemoryLimit memory;
  const auto turnIntoFolder = [&](CModalAnswerer& answerer) {
    if (source == int(Source::Folder) && !(QFile::remove(path) && QDir().mkdir(path))) {
      answerer.Fail(QStringLiteral("cannot turn the file into a folder"));
    }
    if (source == int(Source::NoMemory)) memory.Set(16 << 20);
  };
  std::vector<CModalAnswerer::Step> steps = {ChooseThen(dir.path(), QStringLiteral("list.txt"), turnIntoFolder)};
  if (asks) steps.push_back(test::AnswerBox(question, U(uitext::kBoxNo)));
  if (!reason.isEmpty()) steps.push_back(NoteBox(seen, [&] { memory.Reset(); }));
  CModalAnswerer answerer(std::move(steps));
  QTest::mouseClick(Button(ControlId::Import), Qt::LeftButton);
  memory.Reset();
  QVERIFY2(answerer.Done(), "a window did not come");
  QCOMPARE(answerer.Failures(), QStringList());

  if (asks) {
    const QString full =
        U(modeltext::kDuplicateBefore) + GbkToQString(added.last().toStdString()) + U(modeltext::kDuplicateAddAfter);
    const QString readable = BoxShowsReadably(question, full);
    QVERIFY2(readable.isEmpty(), qPrintable(readable));
  }
  if (!reason.isEmpty()) {
    QCOMPARE(seen.title, U(modeltext::kCaptionError));
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.buttons, QStringList{U(uitext::kBoxOk)});
    QCOMPARE(seen.text, U(uitext::kCannotRead).arg(path, reason));
    const QString readable = BoxShowsReadably(seen, seen.text);
    QVERIFY2(readable.isEmpty(), qPrintable(readable));
  }
  QVERIFY(m_dlg->isVisible());
  Lists expected = before;
  for (const QByteArray& line : added) expected[Index(kind)].push_back(line.toStdString());
  const Lists after = Snapshot();
  QVERIFY2(after == expected, qPrintable(FirstDifference(after, expected)));
  const QString mirror = WidgetsDifferFromModel();
  QVERIFY2(mirror.isEmpty(), qPrintable(mirror));
  if (!added.isEmpty()) {
    // The last line added is the selected entry, in view.
    auto* list = qobject_cast<QListWidget*>(m_dlg->Control(ListControl(kind)));
    const size_t last = expected[Index(kind)].size() - 1;
    QCOMPARE(m_dlg->Model().List(kind).Selection(), std::optional<size_t>(last));
    QCOMPARE(list->currentRow(), static_cast<int>(last));
    QVERIFY(list->viewport()->rect().intersects(list->visualItemRect(list->currentItem())));
  }

  if (!runMessage.isEmpty()) {
    SeenBox stop;
    CModalAnswerer runAnswerer({NoteBox(stop)});
    QTest::mouseClick(Button(ControlId::Ok), Qt::LeftButton);
    QVERIFY2(runAnswerer.Done(), "the run showed no message");
    QCOMPARE(runAnswerer.Failures(), QStringList());
    QCOMPARE(stop.title, U(modeltext::kCaptionError));
    QCOMPARE(stop.icon, QMessageBox::Critical);
    const QString readable = BoxShowsReadably(stop, runMessage);
    QVERIFY2(readable.isEmpty(), qPrintable(readable));
    QVERIFY(Snapshot() == expected);
  }
}

void HostileTest::write_data() {
  QTest::addColumn<bool>("save");  // the result dialog's "另存为...", else "导出"
  QTest::addColumn<int>("target");
  QTest::addColumn<int>("error");  // 0: written

  for (const bool save : {false, true}) {
    const char* command = save ? "save" : "export";
    const auto row = [&](const char* what, Target target, int error) {
      QTest::addRow("%s: %s", command, what) << save << int(target) << error;
    };
    row("/dev/full through a link", Target::DevFull, ENOSPC);
    row("missing folder", Target::MissingFolder, ENOENT);
    row("read-only file", Target::ReadOnly, EACCES);
    if (!save) row("folder", Target::Folder, EISDIR);
    row("existing file, the disk fills up", Target::DiskFills, EFBIG);
    row("existing file replaced", Target::Existing, 0);
    row("existing file named like HTML replaced", Target::TagName, 0);
    row("a dangling link, written through", Target::DanglingLink, 0);
    row("a loop of links", Target::LinkLoop, ELOOP);
    row("a name of 250 bytes", Target::LongName, 0);
    row("a writable file in a read-only folder", Target::ReadOnlyFolder, EACCES);
    row("a pipe that nothing reads", Target::Fifo, kNoReader);
  }
}

void HostileTest::write() {
  QFETCH(bool, save);
  QFETCH(int, target);
  QFETCH(int, error);

  struct stat devFull {};
  QCOMPARE(::stat("/dev/full", &devFull), 0);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QByteArray oldBytes = "old contents\r\n";
  QString name = QStringLiteral("list.txt");
  switch (static_cast<Target>(target)) {
    case Target::DevFull:
      name = QStringLiteral("full.txt");
      QVERIFY(QFile::link(QStringLiteral("/dev/full"), dir.filePath(name)));
      break;
    case Target::MissingFolder:
      name = QStringLiteral("missing/list.txt");
      break;
    case Target::ReadOnly:
      QVERIFY(WriteAll(dir.filePath(name), oldBytes));
      QVERIFY(QFile::setPermissions(dir.filePath(name), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
      break;
    case Target::TagName:
      name = QStringLiteral("<b>list.txt");
      [[fallthrough]];
    case Target::DiskFills:
    case Target::Existing:
      QVERIFY(WriteAll(dir.filePath(name), oldBytes));
      // A replacement keeps the old file's mode.
      QCOMPARE(::chmod(QFile::encodeName(dir.filePath(name)).constData(), 0640), 0);
      break;
    case Target::Folder:
      break;
    case Target::DanglingLink:
      name = QStringLiteral("link.txt");
      QVERIFY(QFile::link(QStringLiteral("made.txt"), dir.filePath(name)));
      break;
    case Target::LinkLoop:
      name = QStringLiteral("a.txt");
      QVERIFY(QFile::link(QStringLiteral("b.txt"), dir.filePath(name)));
      QVERIFY(QFile::link(QStringLiteral("a.txt"), dir.filePath(QStringLiteral("b.txt"))));
      break;
    case Target::LongName:
      name = QString(246, QLatin1Char('r')) + QStringLiteral(".txt");
      break;
    case Target::Fifo:
      name = QStringLiteral("pipe.txt");
      QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(name)).constData(), 0600), 0);
      break;
    case Target::ReadOnlyFolder:
      name = QStringLiteral("ro/list.txt");
      QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("ro")));
      QVERIFY(WriteAll(dir.filePath(name), oldBytes));
      QCOMPARE(::chmod(QFile::encodeName(dir.filePath(name)).constData(), 0666), 0);
      QCOMPARE(::chmod(QFile::encodeName(dir.filePath(QStringLiteral("ro"))).constData(), 0555), 0);
      QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
      break;
  }
  const QString path = dir.filePath(name);
  const bool exists = QFileInfo(path).exists();
  const QStringList entriesBefore = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  const Lists before = Snapshot();

  CFileSizeLimit limit;
  SeenBox question;
  SeenBox seen;
  std::string report;  // the plain report the result dialog shows
  bool resultStayed = false;
  std::vector<CModalAnswerer::Step> steps;
  if (save) {
    steps.push_back([&](CModalAnswerer& answerer, QWidget* widget) {
      auto* result = qobject_cast<CResultDlg*>(widget);
      if (result == nullptr) {
        answerer.Fail(QStringLiteral("expected the result dialog, got %1").arg(widget->metaObject()->className()));
        widget->close();
        return;
      }
      report = result->View()->Text().Bytes();
      QTest::mouseClick(result->findChild<QPushButton*>(combicalc::ControlName(combicalc::ResultControlId::SaveAs)),
                        Qt::LeftButton);
      resultStayed = result->isVisible();
      result->reject();
    });
  }
  steps.push_back(ChooseThen(dir.path(), name, [&](CModalAnswerer& answerer) {
    if (static_cast<Target>(target) == Target::Folder && !QDir().mkdir(path)) {
      answerer.Fail(QStringLiteral("cannot make the folder"));
    }
    if (static_cast<Target>(target) == Target::DiskFills) limit.Set(4);
  }));
  if (exists) steps.push_back(ConfirmReplace(question));
  if (error != 0) steps.push_back(NoteBox(seen, [&] { limit.Reset(); }));
  CModalAnswerer answerer(std::move(steps));
  CAsOtherUser otherUser;
  if (static_cast<Target>(target) == Target::ReadOnlyFolder) otherUser.Begin();
  QTest::mouseClick(Button(save ? ControlId::Ok : ControlId::Export), Qt::LeftButton);
  otherUser.End();
  limit.Reset();
  QVERIFY2(answerer.Done(), "a window did not come");
  QCOMPARE(answerer.Failures(), QStringList());

  if (exists) {
    const QString readable =
        BoxShowsReadably(question, QStringLiteral("%1 已存在。\n要替换它吗？").arg(QFileInfo(path).fileName()));
    QVERIFY2(readable.isEmpty(), qPrintable(readable));
  }
  if (error != 0) {
    QCOMPARE(seen.title, U(save ? uitext::kErrorCaption : modeltext::kCaptionError));
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.buttons, QStringList{U(uitext::kBoxOk)});
    // The replacement is made in the folder: the message says the folder cannot be written.
    const QString reason = static_cast<Target>(target) == Target::ReadOnlyFolder
                               ? GbkToQString(CFileFault{error, true}.ReasonGbk())
                               : ErrnoText(error);
    QCOMPARE(seen.text, U(save ? uitext::kCannotSave : uitext::kCannotWrite).arg(path, reason));
    const QString readable = BoxShowsReadably(seen, seen.text);
    QVERIFY2(readable.isEmpty(), qPrintable(readable));
  }
  if (save) QVERIFY(resultStayed);
  QVERIFY(m_dlg->isVisible());
  QVERIFY(Snapshot() == before);
  const QString mirror = WidgetsDifferFromModel();
  QVERIFY2(mirror.isEmpty(), qPrintable(mirror));

  // What was on disk is as it was; no temporary file is left.
  const QStringList entriesAfter = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  switch (static_cast<Target>(target)) {
    case Target::DevFull: {
      struct stat st {};
      QCOMPARE(::stat("/dev/full", &st), 0);
      QVERIFY(S_ISCHR(st.st_mode));
      QCOMPARE(st.st_rdev, devFull.st_rdev);
      QCOMPARE(QFileInfo(path).symLinkTarget(), QStringLiteral("/dev/full"));
      QCOMPARE(entriesAfter, entriesBefore);
      break;
    }
    case Target::MissingFolder:
      QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("missing"))));
      QCOMPARE(entriesAfter, entriesBefore);
      break;
    case Target::ReadOnly:
      QCOMPARE(ReadAll(path), oldBytes);
      {
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, 0444u);
      }
      QCOMPARE(entriesAfter, entriesBefore);
      break;
    case Target::Folder:
      QVERIFY(QFileInfo(path).isDir());
      QCOMPARE(QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
      QCOMPARE(entriesAfter, QStringList{name});
      break;
    case Target::DiskFills:
      QCOMPARE(ReadAll(path), oldBytes);
      QCOMPARE(entriesAfter, entriesBefore);
      break;
    case Target::Existing:
    case Target::TagName: {
      QCOMPARE(ReadAll(path), save ? QByteArray::fromStdString(report)
                                   : QByteArray::fromStdString(FormatListFile(before[Index(ListKind::Template)])));
      QCOMPARE(entriesAfter, entriesBefore);
      struct stat st {};
      QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
      QCOMPARE(st.st_mode & 07777, 0640u);
      break;
    }
    case Target::DanglingLink:
    case Target::LongName: {
      const QString written =
          static_cast<Target>(target) == Target::LongName ? path : dir.filePath(QStringLiteral("made.txt"));
      QCOMPARE(ReadAll(written), save ? QByteArray::fromStdString(report)
                                      : QByteArray::fromStdString(FormatListFile(before[Index(ListKind::Template)])));
      if (static_cast<Target>(target) == Target::DanglingLink) {
        QCOMPARE(QFileInfo(path).symLinkTarget(), dir.filePath(QStringLiteral("made.txt")));
        QCOMPARE(entriesAfter, QStringList({QStringLiteral("link.txt"), QStringLiteral("made.txt")}));
      } else {
        QCOMPARE(entriesAfter, QStringList{name});
      }
      break;
    }
    case Target::ReadOnlyFolder:
      QCOMPARE(ReadAll(path), oldBytes);
      QCOMPARE(entriesAfter, entriesBefore);
      QCOMPARE(
          QDir(dir.filePath(QStringLiteral("ro"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
          QStringList{QStringLiteral("list.txt")});
      QCOMPARE(::chmod(QFile::encodeName(dir.filePath(QStringLiteral("ro"))).constData(), 0755), 0);
      break;
    case Target::Fifo:
      QVERIFY(QFileInfo(path).exists() && !QFileInfo(path).isFile());
      QCOMPARE(entriesAfter, entriesBefore);
      break;
    case Target::LinkLoop:
      QCOMPARE(entriesAfter, entriesBefore);
      QCOMPARE(QFileInfo(path).symLinkTarget(), dir.filePath(QStringLiteral("b.txt")));
      break;
  }
}

namespace {

// The file commands of every window, each through its button and the file
// dialog: the command that reads or writes, the fault, and the reason the box
// gives for it, in Chinese whatever the window. A pipe without its other end
// never holds a window.
enum class Command {
  Import,       // the main dialog's 注入
  Export,       // the main dialog's 导出
  SaveText,     // the result dialog's 另存为... of a .txt
  SaveHtml,     // ... of a .html
  SaveCsv,      // ... of a .csv
  SaveXlsx,     // ... of a .xlsx
  LoadPeaks,    // the match window's 打开峰列表...
  SaveMatches,  // the match window's 另存为...
  SavePicture,  // the histogram window's 另存为...
};

enum class Fault {
  MissingFolder,  // a name in a folder that does not exist
  Folder,         // the chosen name is a folder by the time it is used
  LinkLoop,       // two links to each other
  ThroughFile,    // a name under a regular file, as if it were a folder
  Device,         // a link to /dev/zero (read) or /dev/full (write)
  Pipe,           // a named pipe without a writer (read) or a reader (write)
  ReadOnly,       // an existing read-only file (write)
  TooLarge,       // beyond kMaxFileBytes (read)
};

}  // namespace

void HostileTest::faultsInEveryWindow_data() {
  QTest::addColumn<int>("command");
  QTest::addColumn<int>("fault");
  QTest::addColumn<QString>("reason");

  const struct {
    const char* name;
    Command command;
  } commands[] = {{"注入", Command::Import},
                  {"导出", Command::Export},
                  {"save .txt", Command::SaveText},
                  {"save .html", Command::SaveHtml},
                  {"save .csv", Command::SaveCsv},
                  {"save .xlsx", Command::SaveXlsx},
                  {"打开峰列表", Command::LoadPeaks},
                  {"save matches", Command::SaveMatches},
                  {"save picture", Command::SavePicture}};
  for (const auto& c : commands) {
    const bool read = c.command == Command::Import || c.command == Command::LoadPeaks;
    const auto row = [&](const char* what, Fault fault, const char* reason) {
      QTest::addRow("%s: %s", c.name, what) << int(c.command) << int(fault) << QString::fromUtf8(reason);
    };
    row("missing folder", Fault::MissingFolder, "文件或文件夹不存在");
    row("a folder", Fault::Folder, "这是一个文件夹，不是文件");
    row("a loop of links", Fault::LinkLoop, "符号链接形成了循环");
    row("a path through a file", Fault::ThroughFile, "路径中的一项不是文件夹");
    if (read) {
      row("a device", Fault::Device, "不是普通文件（例如管道或设备）");
      row("a pipe without a writer", Fault::Pipe, "不是普通文件（例如管道或设备）");
      row("over 64 MiB", Fault::TooLarge, "文件太大");
    } else {
      row("/dev/full", Fault::Device, "磁盘已满");
      row("a pipe without a reader", Fault::Pipe, "没有程序从该管道读取");
      row("a read-only file", Fault::ReadOnly, "没有访问权限");
    }
  }
}

void HostileTest::faultsInEveryWindow() {
  QFETCH(int, command);
  QFETCH(int, fault);
  QFETCH(QString, reason);
  const auto c = static_cast<Command>(command);
  const auto f = static_cast<Fault>(fault);
  const bool read = c == Command::Import || c == Command::LoadPeaks;

  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  QString extension = QStringLiteral("txt");
  if (c == Command::SaveHtml) extension = QStringLiteral("html");
  if (c == Command::SaveCsv) extension = QStringLiteral("csv");
  if (c == Command::SaveXlsx) extension = QStringLiteral("xlsx");
  if (c == Command::SaveMatches) extension = QStringLiteral("tsv");
  if (c == Command::SavePicture) extension = QStringLiteral("png");
  QString name = QStringLiteral("f.") + extension;
  std::optional<test::CPipeGuard> pipe;
  switch (f) {
    case Fault::MissingFolder:
      name = QStringLiteral("missing/") + name;
      break;
    case Fault::Folder:
      // Qt's dialog enters a folder rather than choose it: the name becomes one once chosen.
      if (read) QVERIFY(WriteAll(dir.filePath(name), "150.5\r\n"));
      break;
    case Fault::LinkLoop:
      QVERIFY(QFile::link(QStringLiteral("g.") + extension, dir.filePath(name)));
      QVERIFY(QFile::link(name, dir.filePath(QStringLiteral("g.") + extension)));
      break;
    case Fault::ThroughFile:
      QVERIFY(WriteAll(dir.filePath(QStringLiteral("plain")), "H2O\r\n"));
      name = QStringLiteral("plain/") + name;
      break;
    case Fault::Device:
      QVERIFY(QFile::link(read ? QStringLiteral("/dev/zero") : QStringLiteral("/dev/full"), dir.filePath(name)));
      break;
    case Fault::Pipe:
      pipe.emplace(dir.filePath(name));
      QVERIFY(pipe->Made());
      break;
    case Fault::ReadOnly:
      QVERIFY(WriteAll(dir.filePath(name), "old\r\n"));
      QVERIFY(QFile::setPermissions(dir.filePath(name), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
      break;
    case Fault::TooLarge: {
      QFile file(dir.filePath(name));  // sparse: it takes no disk space
      QVERIFY(file.open(QIODevice::WriteOnly));
      QVERIFY(file.resize(static_cast<qint64>(kMaxFileBytes) + 1));
      break;
    }
  }
  const QString path = dir.filePath(name);
  const auto entries = [&dir] { return QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden); };
  QStringList expectedEntries = entries();

  SeenBox question;
  SeenBox seen;
  std::vector<CModalAnswerer::Step> steps;
  steps.push_back(ChooseThen(dir.path(), name, [&](CModalAnswerer& answerer) {
    if (f == Fault::Folder) {
      if ((read && !QFile::remove(path)) || !QDir().mkdir(path)) answerer.Fail(QStringLiteral("no folder made"));
      expectedEntries = entries();
    }
  }));
  if (!read && QFileInfo(path).exists()) steps.push_back(ConfirmReplace(question));
  steps.push_back(NoteBox(seen));

  // The window of the command, and the button that starts it.
  CHeadlessServices services;
  std::optional<CCombinationResult> result;
  std::optional<CResultDlg> resultDlg;
  QPushButton* button = nullptr;
  if (c == Command::Import || c == Command::Export) {
    button = Button(c == Command::Import ? ControlId::Import : ControlId::Export);
  } else {
    result = RunCombination(m_dlg->Model(), services);
    QVERIFY(result.has_value());
    resultDlg.emplace(m_dlg.get());
    resultDlg->SetResult(&*result);
    resultDlg->SetReportText(WriteReport(*result).plain);
    resultDlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(&*resultDlg));
    const auto resultButton = [&](ResultControlId id) {
      return resultDlg->findChild<QPushButton*>(combicalc::ControlName(id));
    };
    if (c == Command::LoadPeaks || c == Command::SaveMatches) {
      QTest::mouseClick(resultButton(ResultControlId::Match), Qt::LeftButton);
      CMatchWindow* match = resultDlg->MatchWindow();
      QVERIFY(match != nullptr);
      QVERIFY(QTest::qWaitForWindowExposed(match));
      button = match->findChild<QPushButton*>(c == Command::LoadPeaks ? QStringLiteral("loadPeaks")
                                                                      : QStringLiteral("saveAs"));
    } else if (c == Command::SavePicture) {
      // The histogram window is modal: its step clicks 另存为..., whose
      // dialogs the next steps answer, and then closes it.
      button = resultButton(ResultControlId::Histogram);
      steps.insert(steps.begin(), [](CModalAnswerer& answerer, QWidget* window) {
        auto* save = window->findChild<QPushButton*>(QStringLiteral("saveAs"));
        if (save == nullptr) {
          answerer.Fail(QStringLiteral("expected the histogram window, got %1").arg(window->windowTitle()));
        } else {
          QTest::mouseClick(save, Qt::LeftButton);
        }
        window->close();
      });
    } else {
      button = resultButton(ResultControlId::SaveAs);
    }
  }
  QVERIFY(button != nullptr);

  CModalAnswerer answerer(std::move(steps));
  if (pipe) pipe->Start();
  QTest::mouseClick(button, Qt::LeftButton);
  if (pipe) QVERIFY2(!pipe->Stop(), "the window waited on the pipe");
  QVERIFY2(answerer.Clean(), qPrintable(answerer.Report()));

  QCOMPARE(seen.title, QStringLiteral("错误"));
  QCOMPARE(seen.icon, QMessageBox::Critical);
  QCOMPARE(seen.buttons, QStringList{QStringLiteral("确定")});
  std::string_view message = uitext::kCannotSave;
  if (c == Command::Import) message = uitext::kCannotRead;
  if (c == Command::Export) message = uitext::kCannotWrite;
  if (c == Command::LoadPeaks) message = uitext::kPeakCannotRead;
  QCOMPARE(seen.text, U(message).arg(path, reason));
  // Nothing made, nothing left behind.
  QCOMPARE(entries(), expectedEntries);
  if (f == Fault::ReadOnly) QCOMPARE(ReadAll(path), QByteArray("old\r\n"));
}

}  // namespace combicalc

QTEST_MAIN(combicalc::HostileTest)
#include "hostile_test.moc"
