// StepCode on any code of up to 7 bytes, in both directions, for each list:
// the result is a code (letters and digits, a minus sign only before the
// closing run of digits) or the step fails with CodeError and leaves the code
// as it was; a step up and a step down undo each other.
//
// Input: the code itself (bytes past the seventh are ignored).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "check.h"
#include "io/gbk.h"
#include "model/calcmodel.h"
#include "model/texts.h"
#include "windowless.h"

namespace combicalc {
namespace {

bool IsLetterOrDigit(char c) {
  const auto u = static_cast<unsigned char>(c);
  return IsAsciiLetter(u) || IsAsciiDigit(u);
}

bool IsCode(std::string_view code) {
  const size_t minus = code.find('-');
  if (minus == std::string_view::npos) {
    for (char c : code) {
      if (!IsLetterOrDigit(c)) return false;
    }
    return true;
  }
  const std::string_view head = code.substr(0, minus);
  const std::string_view number = code.substr(minus + 1);
  if (number.empty() || !IsCode(head)) return false;
  for (char c : number) {
    if (!IsAsciiDigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// The code with the leading zeros of a closing run of two or more digits taken
// off (one digit stays): the form a step gives back.
std::string WithoutLeadingZeros(std::string_view code) {
  size_t run = code.size();
  while (run > 0 && IsAsciiDigit(static_cast<unsigned char>(code[run - 1]))) --run;
  if (code.size() - run < 2) return std::string(code);
  size_t first = run;
  while (first + 1 < code.size() && code[first] == '0') ++first;
  return std::string(code.substr(0, run)) + std::string(code.substr(first));
}

// One step as the run takes it; nothing when it failed. Checks what a step
// promises either way.
std::optional<std::string> Step(std::string_view code, int direction, ListKind kind) {
  std::string stepped(code);
  std::string status(kStatusNoError);
  fuzz::CLentServices lent;
  fuzz::CWindowlessServices& services = lent.Get();
  StepCode(stepped, direction, kind, status, services);
  if (status == kStatusCodeError) {
    FUZZ_CHECK(stepped == code);
    FUZZ_CHECK(services.messages.size() == 1 && services.messages[0].icon == MessageIcon::Error);
    static const std::string kMessages[3] = {TextGbk(modeltext::kCodeErrorTemplate),
                                             TextGbk(modeltext::kCodeErrorBlock1),
                                             TextGbk(modeltext::kCodeErrorBlock2)};
    FUZZ_CHECK(services.messages[0].text == kMessages[Index(kind)]);
    FUZZ_CHECK(!services.focus.empty() && services.focus.back() == StartField(kind));
    return std::nullopt;
  }
  FUZZ_CHECK(status == kStatusNoError);
  FUZZ_CHECK(services.messages.empty() && services.focus.empty());
  FUZZ_CHECK(IsCode(stepped));
  FUZZ_CHECK(stepped.empty() == code.empty());
  FUZZ_CHECK(stepped.size() <= code.size() + 1);
  return stepped;
}

}  // namespace
}  // namespace combicalc

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace combicalc;
  const std::string code(reinterpret_cast<const char*>(data), size < 7 ? size : 7);
  for (ListKind kind : kAllKinds) {
    for (const int direction : {+1, -1}) {
      const std::optional<std::string> there = Step(code, direction, kind);
      if (!there) continue;
      // A negative count cannot be stepped: the minus sign is not a code character.
      const std::optional<std::string> back = Step(*there, -direction, kind);
      if (there->find('-') != std::string::npos) FUZZ_CHECK(!back);
      if (back) FUZZ_CHECK(*back == WithoutLeadingZeros(code));
    }
  }
  return 0;
}
