#include "textfile.h"

#include <iconv.h>
#include <cerrno>

#include "gbk.h"

namespace combicalc {
namespace {

// One character of UTF-8 or UTF-16 at the start of text: its code point and
// its length in bytes; length 0 when it is not a valid character.
struct Decoded {
  char32_t c = 0;
  size_t length = 0;
};

Decoded DecodeUtf8(std::string_view s) {
  auto byte = [&s](size_t i) { return static_cast<unsigned char>(s[i]); };
  if (s.empty()) return {};
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  size_t length = 0;
  char32_t c = 0;
  char32_t min = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, c = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, c = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, c = lead & 0x07, min = 0x10000;
  } else {
    return {};
  }
  if (s.size() < length) return {};
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {};
    c = (c << 6) | (byte(i) & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {};
  return {c, length};
}

char16_t Unit16(std::string_view s, size_t at, bool bigEndian) {
  const auto a = static_cast<unsigned char>(s[at]);
  const auto b = static_cast<unsigned char>(s[at + 1]);
  return static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
}

Decoded DecodeUtf16(std::string_view s, bool bigEndian) {
  if (s.size() < 2) return {};
  const char16_t first = Unit16(s, 0, bigEndian);
  if (first < 0xD800 || first > 0xDFFF) return {first, 2};
  if (first > 0xDBFF || s.size() < 4) return {};
  const char16_t second = Unit16(s, 2, bigEndian);
  if (second < 0xDC00 || second > 0xDFFF) return {};
  return {0x10000 + ((char32_t{first} - 0xD800) << 10) + (char32_t{second} - 0xDC00), 4};
}

// The line (from 1) that holds byte `end` of text in units of unitBytes: a line
// ends at LF, CR LF, CR CR LF or a lone CR, as the list reader splits.
size_t LineAt(std::string_view text, size_t end, size_t unitBytes, bool bigEndian) {
  auto unit = [&](size_t at) -> char32_t {
    if (unitBytes == 1) return static_cast<unsigned char>(text[at]);
    return Unit16(text, at, bigEndian);
  };
  size_t line = 1;
  for (size_t at = 0; at + unitBytes <= end;) {
    const char32_t c = unit(at);
    at += unitBytes;
    if (c == '\n') {
      ++line;
    } else if (c == '\r') {
      // CR LF and CR CR LF end one line, as a lone CR does.
      if (at + unitBytes <= end && unit(at) == '\n') {
        at += unitBytes;
      } else if (at + 2 * unitBytes <= end && unit(at) == '\r' && unit(at + unitBytes) == '\n') {
        at += 2 * unitBytes;
      }
      ++line;
    }
  }
  return line;
}

// Where a text in units of unitBytes ends: at its first character 0x1A.
size_t EndOfText(std::string_view text, size_t unitBytes, bool bigEndian) {
  if (unitBytes == 1) return std::min(text.find('\x1A'), text.size());
  for (size_t at = 0; at + 1 < text.size(); at += 2) {
    if (Unit16(text, at, bigEndian) == 0x1A) return at;
  }
  return text.size();  // an odd last byte is no character: the conversion tells
}

bool HoldsBulletUtf16(std::string_view text, bool bigEndian) {
  for (size_t at = 0; at + 1 < text.size(); at += 2) {
    if (Unit16(text, at, bigEndian) == 0x2022) return true;
  }
  return false;
}

// ReplaceBulletsUtf8 for UTF-16: the unit 0x2022 becomes 0x00B7.
void ReplaceBulletsUtf16(std::string& text, bool bigEndian) {
  for (size_t at = 0; at + 1 < text.size(); at += 2) {
    if (Unit16(text, at, bigEndian) != 0x2022) continue;
    text[at + (bigEndian ? 0 : 1)] = '\x00';
    text[at + (bigEndian ? 1 : 0)] = '\xB7';
  }
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  while (!bytes.empty()) {
    // ASCII runs are the common case.
    if (static_cast<unsigned char>(bytes[0]) < 0x80) {
      bytes.remove_prefix(1);
      continue;
    }
    const Decoded d = DecodeUtf8(bytes);
    if (d.length == 0) return false;
    bytes.remove_prefix(d.length);
  }
  return true;
}

TextEncoding DetectTextEncoding(std::string_view bytes, size_t& markBytes) {
  markBytes = 0;
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    markBytes = 3;
    return TextEncoding::Utf8;
  }
  if (bytes.starts_with("\xFF\xFE")) {
    markBytes = 2;
    return TextEncoding::Utf16Le;
  }
  if (bytes.starts_with("\xFE\xFF")) {
    markBytes = 2;
    return TextEncoding::Utf16Be;
  }
  // Up to the end of the text: what follows a 0x1A is not read.
  const std::string_view text = bytes.substr(0, bytes.find('\x1A'));
  bool high = false;
  for (const char ch : text) {
    if (static_cast<unsigned char>(ch) >= 0x80) {
      high = true;
      break;
    }
  }
  return high && IsValidUtf8(text) ? TextEncoding::Utf8 : TextEncoding::Gbk;
}

bool DecodeTextToGbk(std::string& text, CFileFault& fault) {
  fault = CFileFault();
  size_t mark = 0;
  const TextEncoding encoding = DetectTextEncoding(text, mark);
  const bool bigEndian = encoding == TextEncoding::Utf16Be;
  const size_t unitBytes = encoding == TextEncoding::Utf16Le || bigEndian ? 2 : 1;
  const std::string_view body = std::string_view(text).substr(mark);
  std::string_view in = body.substr(0, EndOfText(body, unitBytes, bigEndian));
  if (encoding == TextEncoding::Gbk) {
    text.resize(in.size());
    return true;
  }
  // A bullet reads as the middle dot (ReplaceBulletsUtf8); the text is copied
  // only when it holds one.
  std::string bestFit;
  if (unitBytes == 1 ? in.find("\xE2\x80\xA2") != std::string_view::npos : HoldsBulletUtf16(in, bigEndian)) {
    bestFit.assign(in);
    if (unitBytes == 1) {
      ReplaceBulletsUtf8(bestFit);
    } else {
      ReplaceBulletsUtf16(bestFit, bigEndian);
    }
    in = bestFit;
  }
  const char* from = encoding == TextEncoding::Utf8 ? "UTF-8" : bigEndian ? "UTF-16BE" : "UTF-16LE";
  iconv_t cd = ::iconv_open("GBK", from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    fault.error = errno;
    return false;
  }
  std::string out;
  // GBK never takes more bytes than UTF-8 or UTF-16 for the same text.
  out.resize(in.size() + 16);
  char* inPtr = const_cast<char*>(in.data());
  size_t inLeft = in.size();
  char* outPtr = out.data();
  size_t outLeft = out.size();
  const size_t rc = ::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  const int error = errno;
  ::iconv_close(cd);
  if (rc == static_cast<size_t>(-1) || inLeft != 0) {
    const size_t at = in.size() - inLeft;
    const std::string_view rest = in.substr(at);
    const Decoded d = unitBytes == 1 ? DecodeUtf8(rest) : DecodeUtf16(rest, bigEndian);
    fault.line = LineAt(in, at, unitBytes, bigEndian);
    if (d.length != 0 && error == EILSEQ) {
      fault.error = kNotInGbk;
      fault.character = d.c;
    } else {
      fault.error = unitBytes == 1 ? kBadUtf8 : kBadUtf16;
    }
    return false;
  }
  out.resize(out.size() - outLeft);
  text = std::move(out);
  return true;
}

bool ReadTextFileGbk(const std::string& path, std::string& gbk, CFileFault& fault, ReadSource source) {
  if (!ReadFileBytes(path, gbk, fault, source)) return false;
  if (DecodeTextToGbk(gbk, fault)) return true;
  gbk = std::string();
  return false;
}

}  // namespace combicalc
