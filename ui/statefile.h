#pragma once
// The main dialog's state between runs of the program: its three lists, their
// start numbers and directions, the combination order, the symbol display, the
// result quantity and the decimals, kept in one JSON file in the user's state
// folder. The file is written through the safe writer shortly after each change
// and when the dialog closes, and read when the program starts.
//
// The file (texts in UTF-8):
//   {"format": "combicalc-state", "version": 1,
//    "lists": {"template": LIST, "block1": LIST, "block2": LIST},
//    "order": "模板分子 + 构件一 + 构件二 —> 组合分子" (an item of the order box) or "",
//    "symbols": false | true, "quantity": "weight" | "mass", "decimals": 0..9}
//   LIST = {"entries": [ENTRY, ...], "start": "1",
//           "direction": "increase" | "unchanged" | "decrease"}
//   ENTRY = "text", or {"gbk-hex": "..."} for an entry whose bytes are no
//           GBK text (an imported line kept byte for byte).
//
// Two windows never share a file: the first holds "state.json" (a lock file
// beside it names its process, and a lock whose process has ended is taken
// over); a window started while it is held keeps its state in "state-2.json",
// the next in "state-3.json", and so on, each under a lock of its own.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "io/file.h"
#include "model/calcmodel.h"

class QLockFile;

namespace combicalc {

class CCalcDlg;

struct CDialogState {
  struct List {
    std::vector<std::string> entries;  // GBK
    std::string start;                 // GBK
    NumberingDirection direction = NumberingDirection::Unchanged;
    bool operator==(const List&) const = default;
  };
  std::array<List, 3> lists;
  std::string order;  // GBK, empty when none is chosen
  SymbolDisplay symbols = SymbolDisplay::NonSymbol;
  ResultQuantity quantity = ResultQuantity::Weight;
  int32_t decimals = 4;

  bool operator==(const CDialogState&) const = default;
};

// The state as the file holds it.
QByteArray StateToJson(const CDialogState& state);
// Reads a state file's bytes. False with the reason (Chinese) when they are no
// state of this program: not JSON, another format or version, a part missing
// or of the wrong type; `state` is then untouched. A value of the right type
// that the dialog would not take (an entry with a character GBK lacks or only
// blanks, a start number of more than 7 characters, a direction, order or
// quantity the dialog does not offer, decimals outside 0 to 9) is left out,
// its default taken instead, and named in `setAside` (one Chinese phrase
// each); the rest is read. An entry with blanks around it is read trimmed, as
// the dialog's Add stores it.
[[nodiscard]] bool StateFromJson(const QByteArray& json, CDialogState& state, QString& reason,
                                 QStringList* setAside = nullptr);

// $XDG_STATE_HOME/combicalc/state.json, or ~/.local/state/combicalc/state.json
// when XDG_STATE_HOME is unset, empty or not an absolute path.
QString StateFilePath();

// Keeps a dialog's state in a file: Restore reads it back, and from then on
// every change of the dialog is written 0.5 s after the last one, and when the
// dialog closes while a change is unwritten.
class CStateKeeper : public QObject {
 public:
  // Takes the first file of `path`'s folder that no other window holds:
  // `path` itself, or state-2.json, state-3.json, ... beside it (the window
  // tells the user once it shows). When no lock can be made there (the folder
  // cannot be written), the keeper uses `path` without one. Once the file is
  // taken and no other window lives, temporary files that an interrupted save
  // left in the folder are removed.
  CStateKeeper(CCalcDlg& dialog, QString path);
  ~CStateKeeper() override;

  // The file this window keeps its state in.
  const QString& Path() const { return m_path; }
  // The saves that failed since the last one that worked.
  int FailedSaves() const { return m_failedSaves; }

  // Puts the file's state into the dialog. A missing file, or a link to a
  // file that does not exist yet, leaves the dialog empty and the link as it
  // is. A file that is no regular file, cannot be read or holds no state is
  // set aside as "<name>.damaged" (".damaged.2", ... when that exists), and
  // the dialog starts empty; values the dialog would not take are left out,
  // the file copied aside the same way, and the rest shown. Each is told in a
  // one-line note once the dialog shows.
  void Restore();
  // Writes the dialog's state now; false with the fault when that failed.
  [[nodiscard]] bool Save(CFileFault& fault);

  static constexpr int kDelayMs = 500;
  // After a failed save: the next try, also when nothing changes meanwhile.
  static constexpr int kRetryMs = 2000;

 private:
  void TakeFile(const QString& first);
  void RemoveStaleTemporaryFiles(const QString& first) const;
  // A free name for a file set aside.
  QString AsideName() const;
  // Shows a note once the dialog shows, after those told before.
  void Tell(const QString& note, MessageIcon icon);
  void OnChanged();
  void SaveIfDirty();
  // Called as the dialog closes: true when it may close.
  bool SaveBeforeClose();

  CCalcDlg& m_dialog;
  QString m_path;
  std::unique_ptr<QLockFile> m_lock;
  QTimer m_timer;
  bool m_dirty = false;
  bool m_failureTold = false;
  int m_failedSaves = 0;
  std::vector<std::pair<QString, MessageIcon>> m_notes;
};

}  // namespace combicalc
