// The list-file reader: SplitListLines on arbitrary bytes, and the import of
// those lines into the current list through the Add command, with the answers
// to the duplicate questions taken from the input.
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

// Checks that lines are the file's bytes up to the first 0x1A, cut at each LF
// with the CR before it dropped.
void CheckSplit(std::string_view bytes, const std::vector<std::string>& lines) {
  const std::string_view content = bytes.substr(0, bytes.find('\x1A'));
  size_t pos = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    FUZZ_CHECK(line.find('\n') == std::string::npos);
    FUZZ_CHECK(content.substr(pos, line.size()) == line);
    pos += line.size();
    if (pos == content.size()) {
      FUZZ_CHECK(i + 1 == lines.size());  // a last line without a line end
      break;
    }
    if (content.substr(pos, 2) == "\r\n") {
      pos += 2;
    } else {
      FUZZ_CHECK(content[pos] == '\n');
      FUZZ_CHECK(line.empty() || line.back() != '\r');  // a CR before LF never stays
      pos += 1;
    }
  }
  FUZZ_CHECK(pos == content.size());
  FUZZ_CHECK(lines.empty() == content.empty());
  // Written back as a list file, the lines read back as themselves.
  FUZZ_CHECK(SplitListLines(FormatListFile(lines)) == lines);
}

}  // namespace
}  // namespace combicalc

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace combicalc;
  const uint8_t control = size > 0 ? data[0] : 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + (size > 0 ? 1 : 0), size > 0 ? size - 1 : 0);

  const std::vector<std::string> lines = SplitListLines(bytes);
  CheckSplit(bytes, lines);

  CCalcModel model;
  fuzz::CWindowlessServices services;
  const int currentChoice = control % 4;
  if (currentChoice < 3) model.currentList = static_cast<ListKind>(currentChoice);
  // Answers: Yes, No or Cancel from the pairs of bits of the control byte, repeated.
  for (int i = 0; i < 64; ++i) {
    const int bits = (control >> (2 + 2 * (i % 3))) & 3;
    services.answers.push_back(bits == 0 ? AskAnswer::No : bits == 1 ? AskAnswer::Yes : bits == 2 ? AskAnswer::Cancel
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
