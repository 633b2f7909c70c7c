// The one way windows read and write a user's file: the wait cursor, the pipe
// policy, out of memory caught, and one error box with a Chinese reason.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "io/file.h"
#include "tests/ui/modalanswerer.h"
#include "tests/ui/pipeguard.h"
#include "ui/filehelper.h"
#include "ui/uitexts.h"

using namespace combicalc;
using combicalc::test::CModalAnswerer;
using combicalc::test::SeenBox;

namespace {

// The shape of the override cursor, or -1 when there is none.
int CursorShape() {
  const QCursor* cursor = QGuiApplication::overrideCursor();
  return cursor != nullptr ? static_cast<int>(cursor->shape()) : -1;
}

enum class Outcome { Done, Fault, FolderFault, NoMemory, NotTheFile };

// The command's reading or writing functions.
enum class Helper { Read, WriteBytes, WriteWithWriter };

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool Contains(const QString& text, const QRegularExpression& pattern) { return pattern.match(text).hasMatch(); }

}  // namespace

Q_DECLARE_METATYPE(Outcome)
Q_DECLARE_METATYPE(Helper)

class FileHelperTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup();
  void command_data();
  void command();
  void helpers_data();
  void helpers();
  void everyReasonIsChinese();
};

void FileHelperTest::cleanup() { QCOMPARE(test::WindowLeftOpen(), QString()); }

void FileHelperTest::command_data() {
  QTest::addColumn<Outcome>("outcome");
  QTest::addColumn<bool>("quiet");      // TryFileWork without the cursor, else RunFileCommand
  QTest::addColumn<QString>("reason");  // the reason of the fault; empty: done

  QTest::newRow("done") << Outcome::Done << false << QString();
  QTest::newRow("a fault of the file") << Outcome::Fault << false << QStringLiteral("没有访问权限");
  QTest::newRow("a fault of the folder") << Outcome::FolderFault << false
                                         << QStringLiteral("无法写入文件所在的文件夹（没有访问权限）");
  QTest::newRow("out of memory") << Outcome::NoMemory << false << QStringLiteral("内存不足");
  QTest::newRow("no fault of the file") << Outcome::NotTheFile << false << QStringLiteral("未知错误");
  QTest::newRow("quiet: done") << Outcome::Done << true << QString();
  QTest::newRow("quiet: a fault, no box") << Outcome::Fault << true << QStringLiteral("没有访问权限");
  QTest::newRow("quiet: out of memory, no box") << Outcome::NoMemory << true << QStringLiteral("内存不足");
}

// The work gets the file's name in the file system's bytes and the policy of
// no waiting; it runs under the wait cursor, which is gone when the box shows.
// A quiet work shows neither and hands the fault back.
void FileHelperTest::command() {
  QFETCH(Outcome, outcome);
  QFETCH(bool, quiet);
  QFETCH(QString, reason);

  QWidget window;
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  const QString path = QStringLiteral("/tmp/组合/结果 1.txt");
  int shapeInWork = -2;
  CUserFile given;
  SeenBox seen;
  int shapeAtBox = -2;
  std::vector<CModalAnswerer::Step> steps;
  if (!reason.isEmpty() && !quiet) {
    steps.push_back([&](CModalAnswerer& answerer, QWidget* box) {
      shapeAtBox = CursorShape();
      test::AnswerBox(seen, QStringLiteral("确定"))(answerer, box);
    });
  }
  CModalAnswerer answerer(std::move(steps));
  const FileWork work = [&](const CUserFile& file, CFileFault& fault) {
    shapeInWork = CursorShape();
    given = file;
    switch (outcome) {
      case Outcome::Done:
        return true;
      case Outcome::Fault:
        fault.error = EACCES;
        return false;
      case Outcome::FolderFault:
        fault = CFileFault{EACCES, true};
        return false;
      case Outcome::NoMemory:
        throw std::bad_alloc();
      case Outcome::NotTheFile:
        return false;
    }
    return false;
  };
  CFileFault fault{EBADF};  // a fault left from before is no fault of this work
  const bool done = quiet ? TryFileWork(path, work, fault, FileCursor::Keep)
                          : RunFileCommand(&window, path, uitext::kCannotSave, work);

  QCOMPARE(done, reason.isEmpty());
  if (quiet) QCOMPARE(FileFaultText(fault), done ? QStringLiteral("未知错误") : reason);
  QCOMPARE(given.name, std::string(QFile::encodeName(path).constData()));
  QCOMPARE(given.read, ReadSource::RegularOnly);
  QCOMPARE(given.write, PipeWait::NoWait);
  QCOMPARE(shapeInWork, quiet ? -1 : static_cast<int>(Qt::WaitCursor));
  QCOMPARE(CursorShape(), -1);
  QVERIFY2(answerer.Clean(), qPrintable(answerer.Report()));
  if (!reason.isEmpty() && !quiet) {
    QCOMPARE(shapeAtBox, -1);
    QCOMPARE(seen.title, QStringLiteral("错误"));
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.buttons, QStringList{QStringLiteral("确定")});
    QCOMPARE(seen.text, QStringLiteral("无法保存文件“%1”：%2").arg(path, reason));
  }
}

void FileHelperTest::helpers_data() {
  QTest::addColumn<Helper>("helper");
  QTest::addColumn<QString>("target");  // "pipe", "missing", "file"
  QTest::addColumn<QString>("reason");  // empty: done

  const struct {
    const char* name;
    Helper helper;
  } helpers[] = {
      {"read", Helper::Read}, {"write bytes", Helper::WriteBytes}, {"write with a writer", Helper::WriteWithWriter}};
  for (const auto& h : helpers) {
    const bool read = h.helper == Helper::Read;
    QTest::addRow("%s: a pipe", h.name) << h.helper << "pipe"
                                        << (read ? QStringLiteral("不是普通文件（例如管道或设备）")
                                                 : QStringLiteral("没有程序从该管道读取"));
    QTest::addRow("%s: a missing folder", h.name) << h.helper << "missing" << QStringLiteral("文件或文件夹不存在");
    QTest::addRow("%s: a file", h.name) << h.helper << "file" << QString();
  }
}

// Each helper keeps the policy: a pipe without its other end is refused at
// once, and a file is read or written whole.
void FileHelperTest::helpers() {
  QFETCH(Helper, helper);
  QFETCH(QString, target);
  QFETCH(QString, reason);

  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  QString path = dir.filePath(QStringLiteral("f.txt"));
  if (target == "missing") path = dir.filePath(QStringLiteral("missing/f.txt"));
  std::optional<test::CPipeGuard> pipe;
  if (target == "pipe") {
    pipe.emplace(path);
    QVERIFY(pipe->Made());
  }
  if (target == "file" && helper == Helper::Read) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("H2O\r\n") == 5);
  }

  SeenBox seen;
  std::vector<CModalAnswerer::Step> steps;
  if (!reason.isEmpty()) steps.push_back(test::AnswerBox(seen, QStringLiteral("确定")));
  CModalAnswerer answerer(std::move(steps));
  if (pipe) pipe->Start();
  std::string bytes;
  bool done = false;
  switch (helper) {
    case Helper::Read:
      done = ReadUserFile(nullptr, path, uitext::kCannotRead, bytes);
      break;
    case Helper::WriteBytes:
      done = WriteUserFile(nullptr, path, uitext::kCannotRead, "H2O\r\n");
      break;
    case Helper::WriteWithWriter:
      done = WriteUserFile(nullptr, path, uitext::kCannotRead,
                           [](CSafeFileWriter& writer) { return writer.Write("H2O") && writer.Write("\r\n"); });
      break;
  }
  if (pipe) QVERIFY2(!pipe->Stop(), "the command waited on the pipe");

  QCOMPARE(done, reason.isEmpty());
  QVERIFY2(answerer.Clean(), qPrintable(answerer.Report()));
  if (!reason.isEmpty()) QCOMPARE(seen.text, QStringLiteral("无法读取文件“%1”：%2").arg(path, reason));
  if (done) {
    QCOMPARE(helper == Helper::Read ? QByteArray::fromStdString(bytes) : ReadAll(path), QByteArray("H2O\r\n"));
  }
  QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot).size(),
           target == "missing" ? 0 : 1);
}

// Whatever the system's error number, a box gives its reason in Chinese, never
// the system's English words.
void FileHelperTest::everyReasonIsChinese() {
  const QRegularExpression chinese(QStringLiteral("[\\x{4E00}-\\x{9FFF}]"));
  std::vector<int> errors = {kNotRegularFile, kNoReader};
  for (int e = 1; e < 134; ++e) errors.push_back(e);
  for (const int error : errors) {
    for (const bool folder : {false, true}) {
      const CFileFault fault{error, folder};
      const QString text = FileFaultText(fault);
      QVERIFY2(Contains(text, chinese), qPrintable(QStringLiteral("%1: %2").arg(error).arg(text)));
      QVERIFY2(!text.contains(QString::fromLocal8Bit(std::strerror(error))),
               qPrintable(QStringLiteral("%1: %2").arg(error).arg(text)));
    }
  }
}

QTEST_MAIN(FileHelperTest)
#include "filehelper_test.moc"
