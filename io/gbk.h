#pragma once
// GBK text helpers. All texts inside the program are 8-bit GBK strings; these
// functions classify their bytes and convert at the terminal and window boundaries.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace combicalc {

// A GBK lead byte, 0x81 to 0xFE.
constexpr bool IsGbkLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
// A byte that may follow a lead byte to make one double-byte character.
constexpr bool IsGbkTrailByte(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }

constexpr bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool IsAsciiUpper(unsigned char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool IsAsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Walks a text left to right and tells, for each byte, whether it is the second
// byte of a double-byte character. Such a byte can look like an ASCII letter
// (GBK trail bytes include 0x41-0x5A and 0x61-0x7A) but is never one.
class GbkWalker {
 public:
  // Call once per byte, in order; returns true when the byte is a trail byte.
  bool Next(unsigned char c) {
    const bool trail = m_pendingLead && IsGbkTrailByte(c);
    m_pendingLead = !trail && IsGbkLeadByte(c);
    return trail;
  }

 private:
  bool m_pendingLead = false;
};

// The text as a message quotes it: a lead byte at the end with no trail byte
// after it is written "?", so that it cannot pair with the first byte of the
// message text that follows the quote and garble the rest of the message.
std::string QuotableGbk(std::string_view gbk);

// U+2022 BULLET, which GBK lacks, becomes U+00B7 MIDDLE DOT (GBK A1A4), the
// best fit that Windows' code page 936 gives it, so that a hydrate written
// CuSO4•5H2O reads as CuSO4·5H2O. Replaces in UTF-8 text in place; returns
// whether there was any.
bool ReplaceBulletsUtf8(std::string& utf8);

// Converts UTF-8 to GBK, a bullet as a middle dot (ReplaceBulletsUtf8).
// Returns nothing when the text is not valid UTF-8 or holds a character that
// GBK cannot represent.
std::optional<std::string> Utf8ToGbk(std::string_view utf8);

// Converts GBK to UTF-8. A byte that does not start a valid GBK character
// becomes U+FFFD, so the conversion always succeeds.
std::string GbkToUtf8(std::string_view gbk);

}  // namespace combicalc

namespace combicalc {

// Converts one of the program's own texts, written in UTF-8 in the source, to
// the GBK bytes that the program works with. Every such text is representable
// in GBK (the tests check each table); a text that is not comes back unchanged.
std::string TextGbk(std::string_view utf8);

}  // namespace combicalc
