#include "statefile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QLockFile>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <string_view>
#include <utility>

#include "chem/expression.h"
#include "io/file.h"
#include "model/texts.h"
#include "ui/calcdlg.h"
#include "ui/filehelper.h"
#include "ui/gbkstring.h"
#include "ui/messagebox.h"
#include "ui/uitexts.h"

namespace combicalc {

namespace {

constexpr const char* kFormat = "combicalc-state";
constexpr int kVersion = 1;
constexpr std::array<const char*, 3> kListKeys = {"template", "block1", "block2"};
constexpr std::array<const char*, 3> kDirections = {"increase", "unchanged", "decrease"};
constexpr std::array<std::string_view, 3> kTabLabels = {modeltext::kTabTemplate, modeltext::kTabBlock1,
                                                        modeltext::kTabBlock2};
// Windows open at once, each with a file of its own; far more than anyone opens.
constexpr int kMaxWindows = 99;
// The value named in a note: long enough to recognise, short enough for one line.
constexpr qsizetype kNamedChars = 30;

// A GBK text as JSON: a string when it is GBK text throughout, otherwise its
// bytes, so that an entry imported byte for byte comes back as it was.
QJsonValue TextValue(const std::string& gbk) {
  const QString text = GbkToQString(gbk);
  if (QStringToGbk(text) == gbk) return text;
  QJsonObject bytes;
  bytes.insert(QStringLiteral("gbk-hex"), QString::fromLatin1(QByteArray::fromStdString(gbk).toHex()));
  return bytes;
}

// A text of the file: a string, or bytes in hexadecimal. False when the value
// is neither; `exact` tells whether the GBK bytes hold the text as the file
// spells it (a string with a character GBK lacks does not).
bool TextFromValue(const QJsonValue& value, std::string& gbk, bool& exact) {
  if (value.isString()) {
    const QString text = value.toString();
    gbk = QStringToGbk(text);
    exact = GbkToQString(gbk) == text;
    return true;
  }
  const QJsonValue hex = value.toObject().value(QStringLiteral("gbk-hex"));
  if (!hex.isString()) return false;
  const QByteArray latin = hex.toString().toLatin1();
  const QByteArray bytes = QByteArray::fromHex(latin);
  if (bytes.toHex() != latin.toLower()) return false;
  gbk = bytes.toStdString();
  exact = true;
  return true;
}

bool IsGbkText(const std::string& gbk) { return QStringToGbk(GbkToQString(gbk)) == gbk; }

// A value as a note names it: on one line, and its beginning when it is long.
QString NamedValue(const QJsonValue& value) {
  QString text;
  if (value.isString()) {
    text = value.toString();
  } else if (value.isObject() && value.toObject().value(QStringLiteral("gbk-hex")).isString()) {
    text = GbkToQString(
        QByteArray::fromHex(value.toObject().value(QStringLiteral("gbk-hex")).toString().toLatin1()).toStdString());
  } else {
    text = QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact)).chopped(1).mid(1);
  }
  for (QChar& ch : text) {
    if (ch.unicode() < 0x20 || ch.unicode() == 0x7f) ch = QLatin1Char('?');
  }
  if (text.size() > kNamedChars) {
    qsizetype cut = kNamedChars;
    if (text.at(cut - 1).isHighSurrogate()) --cut;
    text = text.left(cut) + QChar(0x2026);
  }
  return text;
}

// Collects what a state file holds that the dialog would not take.
class CAside {
 public:
  void Add(const QString& where, const QJsonValue& value, std::string_view why) {
    m_names << UiText(uitext::kAsideValue).arg(where, NamedValue(value), UiText(why));
  }
  void Add(std::string_view where, const QJsonValue& value, std::string_view why) { Add(UiText(where), value, why); }
  const QStringList& Names() const { return m_names; }

 private:
  QStringList m_names;
};

bool Fail(QString& reason, std::string_view why) {
  reason = UiText(why);
  return false;
}

// A state file's name for the kth window (k from 1): "state.json", then
// "state-2.json", ... beside it.
QString WindowFile(const QString& first, int k) {
  if (k == 1) return first;
  const QFileInfo info(first);
  return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('-') + QString::number(k) +
         QLatin1Char('.') + info.suffix();
}

QString LockName(const QString& path) { return path + QStringLiteral(".lock"); }

// Whether a name is taken by anything, a dangling link included.
bool NameTaken(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Renames without replacing what the new name already holds. Done by the
// system alone: Qt's rename copies a file it cannot rename, which would wait
// forever on a pipe.
bool RenameAside(const QString& from, const QString& to) {
  const QByteArray source = QFile::encodeName(from);
  const QByteArray target = QFile::encodeName(to);
  if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0) return true;
  // A file system without the flag: the name was free a moment ago.
  if (errno != EINVAL || NameTaken(to)) return false;
  return ::rename(source.constData(), target.constData()) == 0;
}

}  // namespace

QByteArray StateToJson(const CDialogState& state) {
  QJsonObject lists;
  for (ListKind kind : kAllKinds) {
    const CDialogState::List& list = state.lists[Index(kind)];
    QJsonArray entries;
    for (const std::string& entry : list.entries) entries.append(TextValue(entry));
    QJsonObject object;
    object.insert(QStringLiteral("entries"), entries);
    object.insert(QStringLiteral("start"), TextValue(list.start));
    object.insert(QStringLiteral("direction"), QLatin1String(kDirections[static_cast<size_t>(list.direction)]));
    lists.insert(QLatin1String(kListKeys[Index(kind)]), object);
  }
  QJsonObject root;
  root.insert(QStringLiteral("format"), QLatin1String(kFormat));
  root.insert(QStringLiteral("version"), kVersion);
  root.insert(QStringLiteral("lists"), lists);
  root.insert(QStringLiteral("order"), TextValue(state.order));
  root.insert(QStringLiteral("symbols"), state.symbols == SymbolDisplay::Symbol);
  root.insert(QStringLiteral("quantity"),
              state.quantity == ResultQuantity::Mass ? QStringLiteral("mass") : QStringLiteral("weight"));
  root.insert(QStringLiteral("decimals"), state.decimals);
  return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool StateFromJson(const QByteArray& json, CDialogState& state, QString& reason, QStringList* setAside) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return Fail(reason, uitext::kStateNotJson);
  const QJsonObject root = document.object();
  if (root.value(QStringLiteral("format")).toString() != QLatin1String(kFormat))
    return Fail(reason, uitext::kStateNotOurs);
  const QJsonValue version = root.value(QStringLiteral("version"));
  if (version.toInt(-1) != kVersion) {
    reason = UiText(uitext::kStateOtherVersion).arg(NamedValue(version));
    return false;
  }
  CAside aside;
  CDialogState read;
  const QJsonObject lists = root.value(QStringLiteral("lists")).toObject();
  for (ListKind kind : kAllKinds) {
    const QJsonValue listValue = lists.value(QLatin1String(kListKeys[Index(kind)]));
    const QJsonObject list = listValue.toObject();
    const QJsonValue entries = list.value(QStringLiteral("entries"));
    const QJsonValue direction = list.value(QStringLiteral("direction"));
    if (!listValue.isObject() || !entries.isArray() || !direction.isString())
      return Fail(reason, uitext::kStateIncomplete);
    const QString label = UiText(kTabLabels[Index(kind)]);
    CDialogState::List& into = read.lists[Index(kind)];
    for (const QJsonValue& entry : entries.toArray()) {
      std::string text;
      bool exact = false;
      if (!TextFromValue(entry, text, exact)) return Fail(reason, uitext::kStateIncomplete);
      const std::string_view trimmed = TrimEntry(text);
      if (!exact) {
        aside.Add(UiText(uitext::kAsideEntry).arg(label), entry, uitext::kAsideNotGbk);
      } else if (trimmed.empty()) {
        aside.Add(UiText(uitext::kAsideEntry).arg(label), entry, uitext::kAsideEmpty);
      } else {
        into.entries.emplace_back(trimmed);
      }
    }
    const QJsonValue start = list.value(QStringLiteral("start"));
    bool exact = false;
    if (!TextFromValue(start, into.start, exact)) return Fail(reason, uitext::kStateIncomplete);
    const QString startWhere = UiText(uitext::kAsideStart).arg(label);
    if (!exact || !IsGbkText(into.start)) {
      aside.Add(startWhere, start, uitext::kAsideNotGbk);
      into.start.clear();
    } else if (into.start.size() > static_cast<size_t>(kStartNumberMaxChars)) {
      aside.Add(startWhere, start, UiText(uitext::kAsideTooLong).arg(kStartNumberMaxChars).toStdString());
      into.start.clear();
    }
    const auto known = std::find(kDirections.begin(), kDirections.end(), direction.toString().toStdString());
    if (known == kDirections.end()) {
      aside.Add(UiText(uitext::kAsideDirection).arg(label), direction, uitext::kAsideNotOffered);
    } else {
      into.direction = static_cast<NumberingDirection>(known - kDirections.begin());
    }
  }

  const QJsonValue order = root.value(QStringLiteral("order"));
  bool exact = false;
  if (!TextFromValue(order, read.order, exact)) return Fail(reason, uitext::kStateIncomplete);
  if (!exact || (!read.order.empty() && !FindOrder(read.order))) {
    aside.Add(uitext::kAsideOrder, order, uitext::kAsideNotOffered);
    read.order.clear();
  }
  const QJsonValue symbols = root.value(QStringLiteral("symbols"));
  const QJsonValue quantity = root.value(QStringLiteral("quantity"));
  const QJsonValue decimals = root.value(QStringLiteral("decimals"));
  if (!symbols.isBool() || !quantity.isString() || !decimals.isDouble()) return Fail(reason, uitext::kStateIncomplete);
  read.symbols = symbols.toBool() ? SymbolDisplay::Symbol : SymbolDisplay::NonSymbol;
  if (quantity.toString() == QLatin1String("mass")) {
    read.quantity = ResultQuantity::Mass;
  } else if (quantity.toString() != QLatin1String("weight")) {
    aside.Add(uitext::kAsideQuantity, quantity, uitext::kAsideNotOffered);
  }
  const double places = decimals.toDouble();
  if (places >= 0 && places <= 9 && places == static_cast<int>(places)) {
    read.decimals = static_cast<int32_t>(places);
  } else {
    aside.Add(uitext::kAsideDecimals, decimals, uitext::kAsideNotDecimals);
  }
  state = std::move(read);
  if (setAside) *setAside = aside.Names();
  return true;
}

QString StateFilePath() {
  QString base = qEnvironmentVariable("XDG_STATE_HOME");
  if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + QStringLiteral("/.local/state");
  return base + QStringLiteral("/combicalc/state.json");
}

CStateKeeper::CStateKeeper(CCalcDlg& dialog, QString path) : QObject(&dialog), m_dialog(dialog) {
  m_timer.setSingleShot(true);
  connect(&m_timer, &QTimer::timeout, this, &CStateKeeper::SaveIfDirty);
  connect(&dialog, &CCalcDlg::StateChanged, this, &CStateKeeper::OnChanged);
  dialog.SetCloseGuard([this] { return SaveBeforeClose(); });
  TakeFile(path);
}

CStateKeeper::~CStateKeeper() { m_dialog.SetCloseGuard({}); }

void CStateKeeper::TakeFile(const QString& first) {
  m_path = first;
  // The lock files live beside the state; without the folder there is nothing to lock.
  QDir().mkpath(QFileInfo(first).absolutePath());
  qint64 holder = 0;
  for (int k = 1; k <= kMaxWindows; ++k) {
    const QString path = WindowFile(first, k);
    auto lock = std::make_unique<QLockFile>(LockName(path));
    // Held as long as its process lives, however long that is.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
      m_lock = std::move(lock);
      m_path = path;
      break;
    }
    // No lock can be made here (a folder that cannot be written): the
    // first file, as without locks, and a save that fails says why.
    if (lock->error() != QLockFile::LockFailedError) return;
    if (k == 1) lock->getLockInfo(&holder, nullptr, nullptr);
  }
  if (!m_lock) return;
  if (m_path != first) {
    Tell(UiText(uitext::kStateOtherWindow)
             .arg(holder)
             .arg(QDir::toNativeSeparators(first), QDir::toNativeSeparators(m_path)),
         MessageIcon::Information);
  }
  RemoveStaleTemporaryFiles(first);
}

void CStateKeeper::RemoveStaleTemporaryFiles(const QString& first) const {
  // Another window's save may be under way.
  for (int k = 1; k <= kMaxWindows; ++k) {
    const QString path = WindowFile(first, k);
    if (path == m_path || !NameTaken(LockName(path))) continue;
    QLockFile probe(LockName(path));
    probe.setStaleLockTime(0);
    if (!probe.tryLock(0)) return;
  }
  // The safe writer's names: a dot, eight hexadecimal digits, ".tmp".
  static const QRegularExpression kTemporary(QStringLiteral("^\\.[0-9a-f]{8}\\.tmp$"));
  const QDir folder = QFileInfo(first).absoluteDir();
  for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
    if (kTemporary.match(name).hasMatch()) QFile::remove(folder.filePath(name));
  }
}

QString CStateKeeper::AsideName() const {
  const QString first = m_path + QStringLiteral(".damaged");
  if (!NameTaken(first)) return first;
  for (int n = 2;; ++n) {
    const QString name = first + QLatin1Char('.') + QString::number(n);
    if (!NameTaken(name)) return name;
  }
}

void CStateKeeper::Tell(const QString& note, MessageIcon icon) {
  m_notes.push_back({note, icon});
  if (m_notes.size() > 1) return;
  // Once the dialog shows, and one after another.
  QTimer::singleShot(0, this, [this] {
    while (!m_notes.empty()) {
      const auto [text, kind] = m_notes.front();
      ShowMessageBox(&m_dialog, text,
                     UiText(kind == MessageIcon::Error ? modeltext::kCaptionError : modeltext::kCaptionNote), kind);
      m_notes.erase(m_notes.begin());
    }
  });
}

void CStateKeeper::Restore() {
  // Nothing kept yet; a link to a file still to come is written through later.
  if (!QFileInfo::exists(m_path)) return;
  std::string bytes;
  CFileFault fault;
  QString reason;
  CDialogState state;
  QStringList setAside;
  // Only a regular file: opening a pipe would wait for a writer for ever.
  const auto read = [&bytes](const CUserFile& file, CFileFault& readFault) {
    return ReadFileBytes(file.name, bytes, readFault, file.read);
  };
  if (!TryFileWork(m_path, read, fault, FileCursor::Keep)) {
    reason = FileFaultText(fault);
  } else if (StateFromJson(QByteArray::fromStdString(bytes), state, reason, &setAside)) {
    m_dialog.ApplyState(state);
    m_dirty = false;
    m_timer.stop();
    if (setAside.isEmpty()) return;
    // The whole file is kept for the user, and the state without those values
    // replaces it soon, so that the note is not repeated at every start.
    const QString copy = AsideName();
    const bool copied = QFile::copy(m_path, copy);
    if (copied) OnChanged();
    // The first few by name, so that the note stays one short line.
    constexpr qsizetype kNamed = 3;
    QStringList named = setAside.mid(0, kNamed);
    if (setAside.size() > kNamed) named << UiText(uitext::kAsideMore).arg(setAside.size() - kNamed);
    Tell(UiText(uitext::kStateSetAside)
             .arg(named.join(QStringLiteral("；")), QDir::toNativeSeparators(copied ? copy : m_path)),
         MessageIcon::Information);
    return;
  }
  // The file is kept for the user to look at, out of the way of the next save.
  const QString aside = AsideName();
  const bool moved = RenameAside(m_path, aside);
  Tell(UiText(uitext::kStateDamaged).arg(QDir::toNativeSeparators(moved ? aside : m_path), reason),
       MessageIcon::Information);
}

bool CStateKeeper::Save(CFileFault& fault) {
  // A folder that cannot be made makes the write fail with the reason.
  QDir().mkpath(QFileInfo(m_path).absolutePath());
  // In the background: the cursor stays as the user's work has it.
  return TryFileWork(
      m_path,
      [this](const CUserFile& file, CFileFault& writeFault) {
        return WriteFileSafely(file.name, StateToJson(m_dialog.State()).toStdString(), writeFault, file.write);
      },
      fault, FileCursor::Keep);
}

void CStateKeeper::OnChanged() {
  m_dirty = true;
  m_timer.start(kDelayMs);
}

void CStateKeeper::SaveIfDirty() {
  if (!m_dirty) return;
  CFileFault fault;
  if (Save(fault)) {
    m_dirty = false;
    m_failedSaves = 0;
    // A later failure is news again.
    m_failureTold = false;
    return;
  }
  ++m_failedSaves;
  m_timer.start(kRetryMs);
  // Told once: a box at every try would stop the work it tries to keep.
  if (std::exchange(m_failureTold, true)) return;
  Tell(UiText(uitext::kStateNotSaved).arg(QDir::toNativeSeparators(m_path), FileFaultText(fault)), MessageIcon::Error);
}

bool CStateKeeper::SaveBeforeClose() {
  m_timer.stop();
  if (!m_dirty) return true;
  CFileFault fault;
  if (Save(fault)) {
    m_dirty = false;
    m_failedSaves = 0;
    return true;
  }
  ++m_failedSaves;
  const QString question =
      UiText(uitext::kStateNotSavedAtClose).arg(QDir::toNativeSeparators(m_path), FileFaultText(fault));
  if (AskQuestionBox(&m_dialog, question, UiText(modeltext::kAppName), AskButtons::YesNo) == AskAnswer::Yes)
    return true;
  m_timer.start(kRetryMs);
  return false;
}

}  // namespace combicalc
