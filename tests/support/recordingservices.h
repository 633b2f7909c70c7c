#pragma once
// Dialog services without a window that keep what a command told the user:
// every message, question and focus move, for a test or a fuzz target to
// check. Questions are answered from a queue. Header-only and free of Qt and
// of test frameworks, so that the fuzz targets use it as the tests do.

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "model/headlessservices.h"

namespace combicalc::test {

class CRecordingServices : public CHeadlessServices {
 public:
  struct Shown {
    std::string text;
    std::string caption;
    MessageIcon icon;
  };
  struct Question {
    std::string text;
    AskButtons buttons;
    AskAnswer answer;
  };

  // Answers given in order; No once they run out. Cancel to a yes/no question
  // is taken as No, as the box has no Cancel.
  std::deque<AskAnswer> answers;
  // False: the fields cannot be read (a start number that is too long).
  bool readFieldsResult = true;

  std::vector<Shown> messages;
  std::vector<Question> questions;
  std::vector<ControlId> focus;

  bool ReadFields() override { return readFieldsResult; }
  void Message(std::string_view text, std::string_view caption, MessageIcon icon) override {
    messages.push_back({std::string(text), std::string(caption), icon});
  }
  AskAnswer Ask(std::string_view text, AskButtons buttons) override {
    AskAnswer answer = AskAnswer::No;
    if (!answers.empty()) {
      answer = answers.front();
      answers.pop_front();
    }
    if (answer == AskAnswer::Cancel && buttons == AskButtons::YesNo) answer = AskAnswer::No;
    questions.push_back({std::string(text), buttons, answer});
    return answer;
  }
  void FocusField(ControlId field) override { focus.push_back(field); }
};

}  // namespace combicalc::test
