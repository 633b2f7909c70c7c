#include "listfile.h"

#include "io/textfile.h"

namespace combicalc {
namespace {

constexpr bool IsTrimmed(char ch) {
  const auto c = static_cast<unsigned char>(ch);
  return c <= 0x20 || c == 0x7F;
}

}  // namespace

std::string_view TrimListLine(std::string_view line) {
  while (!line.empty() && IsTrimmed(line.front())) line.remove_prefix(1);
  while (!line.empty() && IsTrimmed(line.back())) line.remove_suffix(1);
  return line;
}

std::vector<std::string> SplitListLines(std::string_view text) {
  std::vector<std::string> entries;
  ForEachListEntry(text, [&entries](std::string_view entry) { entries.emplace_back(entry); });
  return entries;
}

bool ReadListFile(const std::string& path, std::vector<std::string>& entries, CFileFault& fault,
                  ReadSource source, size_t maxEntries) {
  entries.clear();
  std::string text;
  if (!ReadTextFileGbk(path, text, fault, source)) return false;
  ForEachListEntry(text, [&entries, maxEntries](std::string_view entry) {
    if (entries.size() < maxEntries) entries.emplace_back(entry);
  });
  return true;
}

std::string FormatListFile(const std::vector<std::string>& entries) {
  std::string out;
  for (const std::string& e : entries) {
    out += e;
    out += "\r\n";
  }
  return out;
}

}  // namespace combicalc
