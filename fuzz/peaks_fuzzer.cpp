// The peak readers: a list, a table or MGF from arbitrary bytes (decoded as the
// list files are), with the options taken from the input, and the merging of
// the peaks read as if they were the centroids of scans. mzML and mzXML are
// left to the library that reads them: their bytes are not fed to it here.
//
// Input: byte 0 chooses the options (decimal comma, a retention-time window,
// a scan number, the merge tolerance in ppm or u), the rest is the file.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "io/textfile.h"
#include "ms/peaks.h"
#include "ms/texts.h"

namespace combicalc {
namespace {

bool SamePeaks(const std::vector<CPeak>& a, const std::vector<CPeak>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].mz != b[i].mz || a[i].hasIntensity != b[i].hasIntensity || a[i].line != b[i].line) return false;
    if (a[i].hasIntensity && !(a[i].intensity == b[i].intensity)) return false;
  }
  return true;
}

bool SameError(const CPeakError& a, const CPeakError& b) {
  return a.problem == b.problem && a.line == b.line && a.text == b.text && a.format == b.format &&
         a.fault.error == b.fault.error && a.fault.line == b.fault.line;
}

// The lines of a text as the readers count them: at most one per line end, and
// one after the last.
size_t LineBound(std::string_view text) {
  return 1 +
         static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }));
}

void CheckPeaks(const std::vector<CPeak>& peaks, size_t lines) {
  FUZZ_CHECK(!peaks.empty());
  for (const CPeak& peak : peaks) {
    FUZZ_CHECK(std::isfinite(peak.mz) && peak.mz > 0);
    FUZZ_CHECK(!peak.hasIntensity || std::isfinite(peak.intensity));
    FUZZ_CHECK(peak.line >= 1 && peak.line <= lines);
  }
}

// Merged peaks: in rising order of m/z, each a finite number above zero within
// the span of the centroids, no more peaks than centroids, the intensities
// summed; the order of the centroids changes nothing.
void CheckMerge(const std::vector<CPeak>& read, double tolerance, bool ppm) {
  std::vector<CCentroid> centroids;
  double low = read.front().mz, high = read.front().mz, total = 0, magnitude = 0;
  for (const CPeak& p : read) {
    centroids.push_back(CCentroid{p.mz, p.intensity});
    low = std::min(low, p.mz);
    high = std::max(high, p.mz);
    total += p.intensity;
    magnitude += std::fabs(p.intensity);
  }
  const std::vector<CPeak> merged = MergeCentroids(centroids, true, tolerance, ppm);
  FUZZ_CHECK(!merged.empty() && merged.size() <= centroids.size());
  double sum = 0;
  for (size_t i = 0; i < merged.size(); ++i) {
    // Within the span, but for the rounding of a mean.
    FUZZ_CHECK(std::isfinite(merged[i].mz) && merged[i].mz >= low && merged[i].mz <= high * (1 + 1e-15));
    FUZZ_CHECK(i == 0 || merged[i].mz > merged[i - 1].mz);
    FUZZ_CHECK(merged[i].line == 0 && merged[i].hasIntensity);
    sum += merged[i].intensity;
  }
  // Summed in another order: equal but for rounding.
  if (std::isfinite(magnitude)) {
    FUZZ_CHECK(std::fabs(sum - total) <= 4e-16 * static_cast<double>(centroids.size()) * magnitude);
  }
  std::reverse(centroids.begin(), centroids.end());
  const std::vector<CPeak> again = MergeCentroids(centroids, true, tolerance, ppm);
  FUZZ_CHECK(again.size() == merged.size());
  for (size_t i = 0; i < merged.size(); ++i) FUZZ_CHECK(again[i].mz == merged[i].mz);
}

}  // namespace
}  // namespace combicalc

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace combicalc;
  const uint8_t control = size > 0 ? data[0] : 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + (size > 0 ? 1 : 0), size > 0 ? size - 1 : 0);
  if (SpectrumFormatOf(bytes.substr(0, 4096))) return 0;

  CPeakOptions options;
  options.decimalComma = (control & 1) != 0;
  if (control & 2) options.rt = CRtWindow{static_cast<double>((control >> 4) & 3), static_cast<double>(control >> 4)};
  if ((control & 0x86) == 0x84) options.scans = {control >> 4};
  options.mergePpm = (control & 8) == 0;
  options.mergeTolerance = options.mergePpm ? 5 : 0.01 * (1 + (control >> 4));

  CPeakSource source;
  CPeakError error;
  source.scans = 7;
  const bool read = ReadPeakBytes(bytes, options, source, error);
  CPeakSource again;
  CPeakError againError;
  FUZZ_CHECK(ReadPeakBytes(bytes, options, again, againError) == read);
  if (!read) {
    FUZZ_CHECK(SameError(error, againError));
    FUZZ_CHECK(source.scans == 7 && source.peaks.empty());
    FUZZ_CHECK(error.problem != PeakProblem::None);
    FUZZ_CHECK(error.text.size() <= 4 * 40 + 3);
    if (error.problem == PeakProblem::CannotRead) {
      FUZZ_CHECK(error.line == 0 && error.fault.line >= 1 && error.fault.line <= LineBound(bytes));
    } else {
      std::string text(bytes);
      CFileFault fault;
      FUZZ_CHECK(DecodeTextToGbk(text, fault));
      FUZZ_CHECK(error.line <= LineBound(text));
    }
    FUZZ_CHECK(!mstext::PeakErrorText("f", error).empty());
    return 0;
  }
  FUZZ_CHECK(source.format == again.format && source.text == again.text && SamePeaks(source.peaks, again.peaks));
  FUZZ_CHECK(source.format == PeakFormat::List || source.format == PeakFormat::Table ||
             source.format == PeakFormat::Mgf);
  CheckPeaks(source.peaks, LineBound(source.text));
  // The text alone reads the same.
  std::vector<CPeak> fromText;
  FUZZ_CHECK(ReadPeakText(source.text, fromText, error, options));
  FUZZ_CHECK(SamePeaks(fromText, source.peaks));
  CheckMerge(source.peaks, options.mergeTolerance, options.mergePpm);
  return 0;
}
