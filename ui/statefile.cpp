#include "statefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QTimer>
#include <cstdio>
#include <utility>

#include "io/file.h"
#include "model/texts.h"
#include "ui/calcdlg.h"
#include "ui/gbkstring.h"
#include "ui/messagebox.h"
#include "ui/uitexts.h"

namespace combicalc {

namespace {

constexpr const char* kFormat = "combicalc-state";
constexpr int kVersion = 1;
constexpr std::array<const char*, 3> kListKeys = {"template", "block1", "block2"};
constexpr std::array<const char*, 3> kDirections = {"increase", "unchanged", "decrease"};

// A GBK text as JSON: a string when it is GBK text throughout, otherwise its
// bytes, so that an entry imported byte for byte comes back as it was.
QJsonValue TextValue(const std::string& gbk) {
  const QString text = GbkToQString(gbk);
  if (QStringToGbk(text) == gbk) return text;
  QJsonObject bytes;
  bytes.insert(QStringLiteral("gbk-hex"), QString::fromLatin1(QByteArray::fromStdString(gbk).toHex()));
  return bytes;
}

bool TextFromValue(const QJsonValue& value, std::string& gbk) {
  if (value.isString()) {
    gbk = QStringToGbk(value.toString());
    return true;
  }
  const QJsonValue hex = value.toObject().value(QStringLiteral("gbk-hex"));
  if (!hex.isString()) return false;
  const QByteArray latin = hex.toString().toLatin1();
  const QByteArray bytes = QByteArray::fromHex(latin);
  if (bytes.toHex() != latin.toLower()) return false;
  gbk = bytes.toStdString();
  return true;
}

bool Fail(QString& reason, const char* what) {
  reason = QString::fromLatin1(what);
  return false;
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

bool StateFromJson(const QByteArray& json, CDialogState& state, QString& reason) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError) {
    reason = error.errorString();
    return false;
  }
  const QJsonObject root = document.object();
  if (root.value(QStringLiteral("format")).toString() != QLatin1String(kFormat))
    return Fail(reason, "not a state file");
  if (root.value(QStringLiteral("version")).toInt(-1) != kVersion) return Fail(reason, "unknown version");
  CDialogState read;
  const QJsonObject lists = root.value(QStringLiteral("lists")).toObject();
  for (ListKind kind : kAllKinds) {
    const QJsonValue listValue = lists.value(QLatin1String(kListKeys[Index(kind)]));
    if (!listValue.isObject()) return Fail(reason, "a list is missing");
    const QJsonObject list = listValue.toObject();
    CDialogState::List& into = read.lists[Index(kind)];
    const QJsonValue entries = list.value(QStringLiteral("entries"));
    if (!entries.isArray()) return Fail(reason, "a list has no entries");
    for (const QJsonValue& entry : entries.toArray()) {
      std::string text;
      if (!TextFromValue(entry, text)) return Fail(reason, "an entry is no text");
      into.entries.push_back(std::move(text));
    }
    if (!TextFromValue(list.value(QStringLiteral("start")), into.start))
      return Fail(reason, "a start number is no text");
    const QString direction = list.value(QStringLiteral("direction")).toString();
    size_t d = 0;
    while (d < kDirections.size() && direction != QLatin1String(kDirections[d])) ++d;
    if (d == kDirections.size()) return Fail(reason, "unknown direction");
    into.direction = static_cast<NumberingDirection>(d);
  }
  if (!TextFromValue(root.value(QStringLiteral("order")), read.order)) return Fail(reason, "the order is no text");
  if (!read.order.empty() && !FindOrder(read.order)) return Fail(reason, "unknown combination order");
  const QJsonValue symbols = root.value(QStringLiteral("symbols"));
  if (!symbols.isBool()) return Fail(reason, "symbols is not true or false");
  read.symbols = symbols.toBool() ? SymbolDisplay::Symbol : SymbolDisplay::NonSymbol;
  const QString quantity = root.value(QStringLiteral("quantity")).toString();
  if (quantity == QLatin1String("mass")) {
    read.quantity = ResultQuantity::Mass;
  } else if (quantity != QLatin1String("weight")) {
    return Fail(reason, "unknown quantity");
  }
  const QJsonValue decimals = root.value(QStringLiteral("decimals"));
  if (!decimals.isDouble() || decimals.toDouble() != decimals.toInt(-1) || decimals.toInt() < 0 ||
      decimals.toInt() > 9) {
    return Fail(reason, "decimals not 0 to 9");
  }
  read.decimals = decimals.toInt();
  state = std::move(read);
  return true;
}

QString StateFilePath() {
  QString base = qEnvironmentVariable("XDG_STATE_HOME");
  if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + QStringLiteral("/.local/state");
  return base + QStringLiteral("/combicalc/state.json");
}

CStateKeeper::CStateKeeper(CCalcDlg& dialog, QString path)
    : QObject(&dialog), m_dialog(dialog), m_path(std::move(path)) {
  m_timer.setSingleShot(true);
  m_timer.setInterval(kDelayMs);
  connect(&m_timer, &QTimer::timeout, this, &CStateKeeper::SaveIfDirty);
  connect(&dialog, &CCalcDlg::StateChanged, this, &CStateKeeper::OnChanged);
  connect(&dialog, &QDialog::finished, this, &CStateKeeper::SaveIfDirty);
}

CStateKeeper::~CStateKeeper() = default;

void CStateKeeper::Restore() {
  const std::string path = QFile::encodeName(m_path).toStdString();
  if (!QFileInfo::exists(m_path) && !QFileInfo(m_path).isSymLink()) return;
  std::string bytes;
  std::string readReason;
  QString reason;
  CDialogState state;
  if (!ReadFileBytes(path, bytes, readReason)) {
    reason = QString::fromLocal8Bit(readReason.c_str());
  } else if (StateFromJson(QByteArray::fromStdString(bytes), state, reason)) {
    m_dialog.ApplyState(state);
    m_dirty = false;
    m_timer.stop();
    return;
  }
  // The file is kept for the user to look at, out of the way of the next save.
  const QString aside = m_path + QStringLiteral(".damaged");
  QFile::remove(aside);
  const bool moved = QFile::rename(m_path, aside);
  const QString note = UiText(uitext::kStateDamaged).arg(QDir::toNativeSeparators(moved ? aside : m_path), reason);
  QTimer::singleShot(0, &m_dialog, [this, note] {
    ShowMessageBox(&m_dialog, note, UiText(modeltext::kCaptionNote), MessageIcon::Information);
  });
}

bool CStateKeeper::Save(std::string& reason) {
  m_timer.stop();
  m_dirty = false;
  const QFileInfo info(m_path);
  if (!QDir().mkpath(info.absolutePath())) {
    reason = "cannot create the folder " + QFile::encodeName(info.absolutePath()).toStdString();
    return false;
  }
  return WriteFileSafely(QFile::encodeName(m_path).toStdString(), StateToJson(m_dialog.State()).toStdString(), reason);
}

void CStateKeeper::OnChanged() {
  m_dirty = true;
  m_timer.start();
}

void CStateKeeper::SaveIfDirty() {
  if (!m_dirty) return;
  std::string reason;
  if (!Save(reason) && !m_failureTold) {
    // Told once on the terminal: a box after every edit would stop the work
    // it tries to keep.
    m_failureTold = true;
    std::fprintf(stderr, "combicalc: cannot keep the lists in %s: %s\n", QFile::encodeName(m_path).constData(),
                 reason.c_str());
  }
}

}  // namespace combicalc
