#pragma once
// The fuzz targets' dialog services: the tests' recording services (questions
// answered from a queue taken from the input; every message, question and
// focus move kept for the target's checks).

#include "tests/support/recordingservices.h"

namespace combicalc::fuzz {

using CWindowlessServices = test::CRecordingServices;

// One set of services for the whole process, emptied for each use: a new set
// per input costs more allocations than the work of a small input.
inline CWindowlessServices& FreshServices() {
  static CWindowlessServices services;
  services.answers.clear();
  services.readFieldsResult = true;
  services.messages.clear();
  services.questions.clear();
  services.focus.clear();
  return services;
}

}  // namespace combicalc::fuzz
