#pragma once
// Dialog services without a window for the fuzz targets: questions are answered
// from a queue taken from the input, and every message, question and focus move
// is kept so that the target can check them.

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "model/headlessservices.h"

namespace combicalc::fuzz {

class CWindowlessServices : public CHeadlessServices {
 public:
  struct Shown {
    std::string text;
    MessageIcon icon;
  };
  struct Question {
    std::string text;
    AskAnswer answer;
  };

  // Answers given in order; No once they run out.
  std::deque<AskAnswer> answers;
  // False: the fields cannot be read (a start number that is too long).
  bool readFieldsResult = true;

  std::vector<Shown> messages;
  std::vector<Question> questions;
  std::vector<ControlId> focus;
  bool ReadFields() override { return readFieldsResult; }
  void Message(std::string_view text, std::string_view, MessageIcon icon) override {
    messages.push_back({std::string(text), icon});
  }
  AskAnswer Ask(std::string_view text, AskButtons buttons) override {
    AskAnswer answer = AskAnswer::No;
    if (!answers.empty()) {
      answer = answers.front();
      answers.pop_front();
    }
    if (answer == AskAnswer::Cancel && buttons == AskButtons::YesNo) answer = AskAnswer::No;
    questions.push_back({std::string(text), answer});
    return answer;
  }
  void FocusField(ControlId field) override { focus.push_back(field); }
};

}  // namespace combicalc::fuzz
