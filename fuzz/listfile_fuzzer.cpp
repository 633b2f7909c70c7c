// The list-file reader: DecodeTextToGbk and SplitListLines on arbitrary
// bytes, and the import of those entries into the current list through the Add
// command, with the answers to the duplicate questions taken from the input.
//
// Input: byte 0 picks the current list (or none) and the answers (the value
// 0xFE: fields that cannot be read), the rest is the file.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "io/gbk.h"
#include "io/textfile.h"
#include "model/calcmodel.h"
#include "model/importexport.h"
#include "model/listfile.h"
#include "windowless.h"

namespace combicalc {
namespace {

// Whether two GBK texts are the same but for the case of Latin letters outside
// double-byte characters.
bool SameIgnoringLatinCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  GbkWalker walker;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[i]);
    const bool trail = walker.Next(ca);
    const auto lower = [](unsigned char c) { return IsAsciiUpper(c) ? static_cast<unsigned char>(c + 32) : c; };
    if (trail ? ca != cb : lower(ca) != lower(cb)) return false;
  }
  return true;
}

bool IsTrimmedByte(char ch) {
  const auto c = static_cast<unsigned char>(ch);
  return c <= 0x20 || c == 0x7F;
}

// Checks the decoding of a file's bytes into GBK: it fails only with a text
// fault that names a line, leaving the bytes as they were; text read as UTF-8
// without a mark comes back unchanged when converted back, but for bullets,
// which GBK lacks and which read as middle dots; pure ASCII is kept.
void CheckDecode(std::string_view bytes, const std::string& text, bool ok, const CFileFault& fault) {
  size_t mark = 0;
  const TextEncoding encoding = DetectTextEncoding(bytes, mark);
  if (!ok) {
    FUZZ_CHECK(text == bytes);
    FUZZ_CHECK(fault.error == kNotInGbk || fault.error == kBadUtf8 || fault.error == kBadUtf16);
    FUZZ_CHECK(fault.line >= 1);
    FUZZ_CHECK(encoding != TextEncoding::Gbk);
    return;
  }
  FUZZ_CHECK(text.find('\x1A') == std::string::npos);
  const std::string_view content = bytes.substr(0, bytes.find('\x1A'));
  if (encoding == TextEncoding::Gbk) FUZZ_CHECK(text == content);
  if (encoding == TextEncoding::Utf8 && mark == 0) {
    std::string expected(content);
    ReplaceBulletsUtf8(expected);
    FUZZ_CHECK(GbkToUtf8(text) == expected);
  }
}

// Checks that entries are the text's lines up to the first 0x1A, cut at each
// CR or LF, without the blanks and control bytes at their ends, empty ones left out.
void CheckSplit(std::string_view text, const std::vector<std::string>& entries) {
  const std::string_view content = text.substr(0, text.find('\x1A'));
  std::vector<std::string> expected;
  std::string line;
  for (size_t i = 0; i <= content.size(); ++i) {
    if (i < content.size() && content[i] != '\r' && content[i] != '\n') {
      line += content[i];
      continue;
    }
    size_t begin = 0;
    size_t end = line.size();
    while (begin < end && IsTrimmedByte(line[begin])) ++begin;
    while (end > begin && IsTrimmedByte(line[end - 1])) --end;
    if (end > begin) expected.push_back(line.substr(begin, end - begin));
    line.clear();
  }
  FUZZ_CHECK(entries == expected);
  for (const std::string& entry : entries) {
    FUZZ_CHECK(!entry.empty() && !IsTrimmedByte(entry.front()) && !IsTrimmedByte(entry.back()));
  }
  // Written back as a list file, the entries read back as themselves.
  FUZZ_CHECK(SplitListLines(FormatListFile(entries)) == entries);
}

}  // namespace
}  // namespace combicalc

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace combicalc;
  const uint8_t control = size > 0 ? data[0] : 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + (size > 0 ? 1 : 0), size > 0 ? size - 1 : 0);

  std::string text(bytes);
  CFileFault fault;
  const bool decoded = DecodeTextToGbk(text, fault);
  CheckDecode(bytes, text, decoded, fault);
  if (!decoded) return 0;
  const std::vector<std::string> lines = SplitListLines(text);
  CheckSplit(text, lines);

  CCalcModel model;
  fuzz::CLentServices lent;
  fuzz::CWindowlessServices& services = lent.Get();
  const int currentChoice = control % 4;
  if (currentChoice < 3) model.currentList = static_cast<ListKind>(currentChoice);
  // Answers: Yes, No or Cancel from the pairs of bits of the control byte, repeated.
  for (int i = 0; i < 64; ++i) {
    const int bits = (control >> (2 + 2 * (i % 3))) & 3;
    services.answers.push_back(bits == 0   ? AskAnswer::No
                               : bits == 1 ? AskAnswer::Yes
                               : bits == 2 ? AskAnswer::Cancel
                                           : AskAnswer::No);
  }
  services.readFieldsResult = control != 0xFE;
  // An entry the list already holds, so that a line can be a duplicate from the start.
  const ListKind target = model.currentList.value_or(ListKind::Template);
  if (!lines.empty() && !lines.back().empty()) model.List(target).Append(lines.back());
  const std::vector<std::string> before = model.List(target).Entries();

  ImportListLines(model, services, lines);

  for (ListKind kind : kAllKinds) {
    if (kind != target) FUZZ_CHECK(model.List(kind).Count() == 0);
  }
  const std::vector<std::string>& after = model.List(target).Entries();
  FUZZ_CHECK(model.currentList == (currentChoice < 3 ? std::optional<ListKind>(target) : std::nullopt));
  if (!model.currentList || !services.readFieldsResult) {
    FUZZ_CHECK(after == before && services.questions.empty());
    return 0;
  }

  // Replays the import from the questions asked: each non-empty line is added,
  // unless the list holds it already (in any case of Latin letters) and the
  // answer is No; Cancel ends the import.
  std::vector<std::string> expected = before;
  size_t question = 0;
  for (const std::string& line : lines) {
    if (line.empty()) continue;
    bool duplicate = false;
    for (const std::string& e : expected) duplicate = duplicate || SameIgnoringLatinCase(e, line);
    if (!duplicate) {
      expected.push_back(line);
      continue;
    }
    FUZZ_CHECK(question < services.questions.size());
    const auto& asked = services.questions[question++];
    FUZZ_CHECK(asked.text.find(line) != std::string::npos);
    if (asked.answer == AskAnswer::Cancel) break;
    if (asked.answer == AskAnswer::Yes) expected.push_back(line);
  }
  FUZZ_CHECK(question == services.questions.size());
  FUZZ_CHECK(after == expected);
  // The Add command refreshes the counts; an import of empty lines adds nothing.
  const bool added = std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return !l.empty(); });
  FUZZ_CHECK(model.List(target).countText == (added ? std::to_string(after.size()) : std::string()));
  const auto selection = model.List(target).Selection();
  FUZZ_CHECK(!selection || *selection < after.size());
  FUZZ_CHECK(SplitListLines(ExportListText(model)) == after);
  return 0;
}
