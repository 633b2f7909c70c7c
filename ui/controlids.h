#pragma once
// Ids of the result dialog's controls, which are also their object names (the
// main dialog's are ControlId, model/dialogservices.h).

#include <QString>

namespace combicalc {

enum class ResultControlId : int {
  Back = 2,
  View = 1014,
  SelectAll = 1042,
  Copy = 1043,
  SaveAs = 1044,
  Match = 1045,
  Histogram = 1046,
  SaveProgress = 1047,  // the progress of a table written in the background
  CancelSave = 1048,    // its 取消
};

// The object name of a control: its id in decimal.
inline QString ControlName(ResultControlId id) { return QString::number(static_cast<int>(id)); }

}  // namespace combicalc
