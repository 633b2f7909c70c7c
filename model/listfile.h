#pragma once
// List text files: one expression per line, GBK, CR LF.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace combicalc {

// Splits the bytes of a list file into lines: a line ends at LF and a CR right
// before that LF is dropped (any other CR stays in the line); a byte 0x1A ends the
// file; a last line without a line end is still a line. Empty lines are kept.
std::vector<std::string> SplitListLines(std::string_view bytes);

// The bytes of a list file: every entry followed by CR LF; no entries, no bytes.
std::string FormatListFile(const std::vector<std::string>& entries);

}  // namespace combicalc
