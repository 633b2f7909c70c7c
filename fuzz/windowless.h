#pragma once
// The fuzz targets' dialog services: the tests' recording services (questions
// answered from a queue taken from the input; every message, question and
// focus move kept for the target's checks).

#include "tests/support/recordingservices.h"

namespace combicalc::fuzz {

using CWindowlessServices = test::CRecordingServices;

// One set of services for the whole process, lent to one use at a time and
// emptied when the use begins and again when it ends: a new set per input
// costs more allocations than the work of a small input, and what an input
// wrote into the services is freed within that input. libFuzzer runs an input
// a second time, and scans the whole heap for leaks, whenever the input
// allocated more than it freed; messages freed only by the next input made
// that happen on every input that showed a message.
class CLentServices {
 public:
  CLentServices() { Empty(); }
  ~CLentServices() { Empty(); }
  CLentServices(const CLentServices&) = delete;
  CLentServices& operator=(const CLentServices&) = delete;

  CWindowlessServices& Get() { return Shared(); }

 private:
  static CWindowlessServices& Shared() {
    static CWindowlessServices services;
    return services;
  }
  static void Empty() {
    CWindowlessServices& services = Shared();
    services.answers.clear();
    services.readFieldsResult = true;
    services.messages.clear();
    services.questions.clear();
    services.focus.clear();
  }
};

}  // namespace combicalc::fuzz
