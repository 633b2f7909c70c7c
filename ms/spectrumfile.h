#pragma once
// Spectra of instrument files (mzML, mzXML): the centroids of the chosen MS1
// scans, as the spectrum module reads them. The module links the mzML library
// and is loaded only when such a file is read, so that the other commands of
// the program start without it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace combicalc {

// A retention-time window in minutes, both ends included.
struct CRtWindow {
  double from = 0;
  double to = 0;
  bool Holds(double minutes) const { return minutes >= from && minutes <= to; }
};

// Which MS1 scans are merged: the numbered ones, those within the window, or
// (neither given) all of them.
struct CScanSelection {
  std::vector<int64_t> scans;
  std::optional<CRtWindow> rt;
};

enum class SpectrumFormat { MzML, MzXML };

// One centroid of a scan.
struct CCentroid {
  double mz = 0;
  double intensity = 0;
};

enum class SpectrumFault {
  None,
  Unreadable,   // the library refused the file (damaged, cut short, not the format): message
  Profile,      // a chosen scan is a profile spectrum: scan
  BadCentroid,  // a chosen scan holds an m/z that is no finite number above zero, or an intensity no finite number:
                // scan
  NoScan,       // no MS1 scan is chosen (none in the file, none of the numbers, none in the window)
  NoModule      // the spectrum module cannot be loaded: message
};

// What reading a spectrum file gives: the centroids of the chosen MS1 scans
// one scan after another, or the fault.
struct CSpectrumRead {
  std::vector<CCentroid> centroids;
  size_t scans = 0;           // MS1 scans read
  bool hasIntensity = false;  // whether the scans carry intensities
  SpectrumFault fault = SpectrumFault::None;
  int64_t scan = 0;     // Profile, BadCentroid: the scan at fault
  std::string message;  // Unreadable, NoModule: the library's or the loader's words
};

// The file is either an open descriptor (a regular file, read where it stands)
// or bytes in memory (a pipe's, or a fuzzer's).
struct CSpectrumInput {
  SpectrumFormat format = SpectrumFormat::MzML;
  int fd = -1;  // >= 0: read from here; the caller keeps it and closes it
  std::string_view bytes;
};

// Reads the chosen MS1 scans through the spectrum module. A scan's number is
// the one its id names ("scan=17"), or its position from 1 where the id names
// none. A scan without a retention time lies in no window. A scan marked as
// a profile spectrum is refused; one marked as neither is taken as centroided.
CSpectrumRead ReadSpectrumFile(const CSpectrumInput& input, const CScanSelection& selection);

// Tells mzML and mzXML apart from other text by the first element of the
// document (after an XML declaration, comments and a byte-order mark).
std::optional<SpectrumFormat> SpectrumFormatOf(std::string_view head);

// The interface of the module, looked up by name after loading it.
inline constexpr int kSpectrumModuleVersion = 1;
using SpectrumModuleVersionFunction = int (*)();
using SpectrumModuleReadFunction = void (*)(const CSpectrumInput& input, const CScanSelection& selection,
                                            CSpectrumRead& read);
inline constexpr const char* kSpectrumModuleVersionSymbol = "combicalc_spectrum_module_version";
inline constexpr const char* kSpectrumModuleReadSymbol = "combicalc_spectrum_module_read";

}  // namespace combicalc
