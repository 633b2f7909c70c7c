/*
 * Feeds lines one by one through the Add command of the current list, and turns that list into
 * file text.
 */
#include "importexport.h"

#include "editing.h"
#include "listfile.h"

namespace combicalc {

void ImportListLines(CCalcModel& model, IDialogServices& services, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (!model.currentList) return;
    // An empty line would leave the expression text empty and so look like a cancel below.
    if (line.empty()) continue;
    const ListKind kind = *model.currentList;
    CEntryList& list = model.List(kind);
    if (!services.ReadFields()) return;
    list.expressionText = line;
    // OnAdd starts by reading the controls, so the line must be in its control by then.
    services.ShowFields();
    OnAdd(model, services, kind);
    if (list.expressionText.empty()) return;  // the user cancelled
  }
}

std::string ExportListText(const CCalcModel& model) {
  if (!model.currentList) return {};
  return FormatListFile(model.List(*model.currentList).Entries());
}

}  // namespace combicalc
