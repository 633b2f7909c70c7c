/*
 * Converts between list file text and entries, leaving line splitting and trimming to
 * ForEachListEntry.
 */
#include "listfile.h"

#include "io/textfile.h"

namespace combicalc {
std::vector<std::string> SplitListLines(std::string_view text) {
  std::vector<std::string> entries;
  ForEachListEntry(text, [&entries](std::string_view entry) { entries.emplace_back(entry); });
  return entries;
}

bool ReadListFile(const std::string& path, std::vector<std::string>& entries, CFileFault& fault, ReadSource source,
                  size_t maxEntries) {
  // Cleared before reading, so that a failed read leaves no old entries behind.
  entries.clear();
  std::string text;
  if (!ReadTextFileGbk(path, text, fault, source)) return false;
  ForEachListEntry(text, [&entries, maxEntries](std::string_view entry) {
    if (entries.size() < maxEntries) entries.emplace_back(entry);
  });
  return true;
}

// The last entry gets its line end too: NH3 alone gives five bytes.
std::string FormatListFile(const std::vector<std::string>& entries) {
  std::string out;
  for (const std::string& e : entries) {
    out += e;
    out += "\r\n";
  }
  return out;
}

}  // namespace combicalc
