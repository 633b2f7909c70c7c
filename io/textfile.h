#pragma once
// Text files as they come from other machines: GBK, UTF-8 with or without a
// byte-order mark, or UTF-16 with one, all turned into the program's GBK.

#include <string>
#include <string_view>

#include "file.h"

namespace combicalc {

// The encoding a text file is read in.
enum class TextEncoding { Gbk, Utf8, Utf16Le, Utf16Be };

// Tells the encoding of a file's bytes and how many bytes its byte-order mark
// takes: a UTF-8 mark, a UTF-16 mark in either byte order; without a mark,
// text that is valid UTF-8 and holds a byte above 0x7F is UTF-8, any other GBK
// (pure ASCII is the same in both).
TextEncoding DetectTextEncoding(std::string_view bytes, size_t& markBytes);

// Whether bytes are valid UTF-8 (no overlong forms, no surrogates, nothing
// beyond U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// Turns a text file's bytes into GBK, in place: the mark is dropped, UTF-8 and
// UTF-16 are converted, GBK stays as it is. A character 0x1A ends the text, as
// in the program's own list files. Returns false, with text unchanged, when a
// character has no GBK code (kNotInGbk) or the text is not valid in the
// encoding its mark names (kBadUtf8, kBadUtf16); the fault names the line
// (line ends LF, CR LF, CR CR LF or a lone CR) and, for kNotInGbk, the character.
[[nodiscard]] bool DecodeTextToGbk(std::string& text, CFileFault& fault);

// Reads a text file into GBK: ReadFileBytes, then DecodeTextToGbk.
[[nodiscard]] bool ReadTextFileGbk(const std::string& path, std::string& gbk, CFileFault& fault,
                                   ReadSource source = ReadSource::Any);

}  // namespace combicalc
