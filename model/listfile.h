#pragma once
// List text files: one expression per line. The program writes them in GBK
// with CR LF; it reads them as they come from other machines (see
// DecodeTextToGbk for the encodings, and any of LF, CR LF, CR CR LF or a lone
// CR as line ends).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "chem/expression.h"
#include "io/file.h"

namespace combicalc {

// Calls take(entry) for each entry of a list file's GBK text, in order: a line
// ends at CR or LF (so LF, CR LF, CR CR LF and a lone CR all end one line, and
// the empty lines between are skipped anyway); a byte 0x1A ends the file; each
// line is trimmed as a typed entry is (TrimEntry) and a line that is then empty is skipped.
template <class Take>
void ForEachListEntry(std::string_view text, Take&& take) {
  text = text.substr(0, text.find('\x1A'));
  while (!text.empty()) {
    const size_t end = text.find_first_of("\r\n");
    const std::string_view line = TrimEntry(text.substr(0, end));
    if (!line.empty()) take(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

// The entries of a list file's GBK text, as ForEachListEntry gives them.
std::vector<std::string> SplitListLines(std::string_view text);

// Reads a list file and gives its entries (ReadTextFileGbk, then
// ForEachListEntry), the first maxEntries of them; the whole file is read and
// checked all the same. Reading holds the file's bytes and its entries,
// nothing per empty line. Returns false, with the fault and no entries, when
// the file cannot be read or its text cannot be turned into GBK.
[[nodiscard]] bool ReadListFile(const std::string& path, std::vector<std::string>& entries, CFileFault& fault,
                                ReadSource source = ReadSource::Any, size_t maxEntries = SIZE_MAX);

// The bytes of a list file: every entry followed by CR LF; no entries, no bytes.
std::string FormatListFile(const std::vector<std::string>& entries);

}  // namespace combicalc
