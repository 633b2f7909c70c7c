#pragma once
// Spectrum files for the tests and benchmarks, written by ProteoWizard's own
// mzML and mzXML writer (the library the spectrum module reads with).

#include <cstdint>
#include <string>
#include <vector>

namespace combicalc::test {

struct CTestScan {
  int64_t number = 1;  // the scan's id is "scan=number"
  int msLevel = 1;
  double rtMinutes = -1;  // below zero: no scan start time
  bool profile = false;   // marked as a profile spectrum, otherwise as centroided
  std::vector<double> mz;
  std::vector<double> intensity;  // empty: no intensity array
  std::string id = {};            // empty: "scan=number"
};

enum class TestSpectrumFormat { MzML, MzXML };

// Writes the scans to path (zlib-compressed 64-bit arrays); false with the
// writer's message in error when it fails.
bool WriteTestSpectrumFile(const std::string& path, const std::vector<CTestScan>& scans, TestSpectrumFormat format,
                           std::string& error);

}  // namespace combicalc::test
