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

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <array>
#include <string>
#include <vector>

#include "model/calcmodel.h"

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
// Reads a state file's bytes; false with the reason when they are no state of
// this program (not JSON, another format, a value out of range).
[[nodiscard]] bool StateFromJson(const QByteArray& json, CDialogState& state, QString& reason);

// $XDG_STATE_HOME/combicalc/state.json, or ~/.local/state/combicalc/state.json
// when XDG_STATE_HOME is unset, empty or not an absolute path.
QString StateFilePath();

// Keeps a dialog's state in a file: Restore reads it back, and from then on
// every change of the dialog is written 0.5 s after the last one, and at the
// dialog's end when a change is still unwritten.
class CStateKeeper : public QObject {
 public:
  CStateKeeper(CCalcDlg& dialog, QString path);
  ~CStateKeeper() override;

  // Puts the file's state into the dialog. A missing file leaves the dialog
  // empty; a file that cannot be read or holds no state is renamed to
  // "<name>.damaged" and a one-line note tells so once the dialog shows.
  void Restore();
  // Writes the dialog's state now; false with the reason when that failed.
  [[nodiscard]] bool Save(std::string& reason);

  static constexpr int kDelayMs = 500;

 private:
  void OnChanged();
  void SaveIfDirty();

  CCalcDlg& m_dialog;
  QString m_path;
  QTimer m_timer;
  bool m_dirty = false;
  bool m_failureTold = false;
};

}  // namespace combicalc
