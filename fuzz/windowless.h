#pragma once
// The fuzz targets' dialog services: the tests' recording services (questions
// answered from a queue taken from the input; every message, question and
// focus move kept for the target's checks).

#include "tests/support/recordingservices.h"

namespace combicalc::fuzz {

using CWindowlessServices = test::CRecordingServices;

}  // namespace combicalc::fuzz
