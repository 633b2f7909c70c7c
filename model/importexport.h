#pragma once
// Import and export of the current list: the file's lines go through the Add
// command of the current list, as if typed; the export writes the list's entries.

#include <string>
#include <vector>

#include "calcmodel.h"
#include "dialogservices.h"

namespace combicalc {

// Adds each line to the current list through OnAdd, in order. Empty lines are
// skipped; with no current list nothing happens. Before each line the fields are
// read, so that nothing typed elsewhere is lost when the line is shown. The
// import stops when the fields cannot be read or the user cancels a duplicate
// question. The current list stays as it was.
void ImportListLines(CCalcModel& model, IDialogServices& services, const std::vector<std::string>& lines);

// The bytes of the list file of the current list (empty with no current list).
std::string ExportListText(const CCalcModel& model);

}  // namespace combicalc
