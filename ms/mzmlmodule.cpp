// The spectrum module: mzML and mzXML read by ProteoWizard's library
// (pwizlite), built as a module of its own that the program loads only when
// it reads such a file.

#include <unistd.h>
#include <ext/stdio_filebuf.h>

#include <algorithm>
#include <boost/make_shared.hpp>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <istream>
#include <optional>
#include <sstream>

#include <pwiz/data/msdata/MSData.hpp>
#include <pwiz/data/msdata/Serializer_mzML.hpp>
#include <pwiz/data/msdata/Serializer_mzXML.hpp>

#include "spectrumfile.h"

namespace combicalc {
namespace {

namespace msdata = pwiz::msdata;

// An input stream over a descriptor of its own: the library keeps the stream
// and reads each spectrum from it when asked, so it must own what it reads.
class CDescriptorStream : public std::istream {
 public:
  explicit CDescriptorStream(int fd) : std::istream(nullptr), m_buffer(fd, std::ios::in, 1 << 16) { rdbuf(&m_buffer); }

 private:
  __gnu_cxx::stdio_filebuf<char> m_buffer;  // closes the descriptor
};

boost::shared_ptr<std::istream> OpenStream(const CSpectrumInput& input) {
  if (input.fd >= 0) {
    const int own = ::dup(input.fd);
    if (own < 0) return nullptr;
    ::lseek(own, 0, SEEK_SET);
    return boost::make_shared<CDescriptorStream>(own);
  }
  return boost::make_shared<std::istringstream>(std::string(input.bytes));
}

// The number of a scan: the one its id names ("scan=17", alone or among other
// "name=value" pairs), or its position from 1.
int64_t ScanNumber(const msdata::Spectrum& spectrum, size_t index) {
  const std::string& id = spectrum.id;
  for (size_t at = id.find("scan="); at != std::string::npos; at = id.find("scan=", at + 1)) {
    if (at > 0 && id[at - 1] != ' ') continue;
    const char* start = id.c_str() + at + 5;
    char* end = nullptr;
    const long long n = std::strtoll(start, &end, 10);
    if (end != start && (*end == '\0' || *end == ' ') && n >= 0) return n;
  }
  return static_cast<int64_t>(index) + 1;
}

int MsLevel(const msdata::Spectrum& spectrum) {
  const pwiz::data::CVParam level = spectrum.cvParam(pwiz::cv::MS_ms_level);
  if (!level.empty()) return level.valueAs<int>();
  return spectrum.hasCVParam(pwiz::cv::MS_MS1_spectrum) ? 1 : 0;
}

// The scan start time in minutes; nullopt when the scan has none.
std::optional<double> RetentionMinutes(const msdata::Spectrum& spectrum) {
  if (spectrum.scanList.scans.empty()) return std::nullopt;
  const pwiz::data::CVParam start = spectrum.scanList.scans.front().cvParam(pwiz::cv::MS_scan_start_time);
  if (start.empty()) return std::nullopt;
  return start.timeInSeconds() / 60;
}

bool Chosen(const CScanSelection& selection, int64_t number, std::optional<double> minutes) {
  if (!selection.scans.empty()) {
    return std::find(selection.scans.begin(), selection.scans.end(), number) != selection.scans.end();
  }
  if (selection.rt) return minutes && selection.rt->Holds(*minutes);
  return true;
}

// The library's message without the function it names ("[SAXParser::parse()] ").
std::string Message(const std::exception& e) {
  std::string text = e.what();
  if (text.starts_with('[')) {
    const size_t close = text.find("] ");
    if (close != std::string::npos) text.erase(0, close + 2);
  }
  while (!text.empty() && (text.back() == '.' || text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

void Read(const CSpectrumInput& input, const CScanSelection& selection, CSpectrumRead& read) {
  const boost::shared_ptr<std::istream> stream = OpenStream(input);
  if (!stream) {
    read.fault = SpectrumFault::Unreadable;
    read.message = std::strerror(errno);
    return;
  }
  msdata::MSData data;
  if (input.format == SpectrumFormat::MzML) {
    msdata::Serializer_mzML().read(stream, data);
  } else {
    msdata::Serializer_mzXML().read(stream, data);
    // mzXML numbers its scans; the ids ("scan=N") are made from those numbers
    // only when the data say that this is their form, as reading by name does.
    auto numbered = boost::make_shared<msdata::SourceFile>("mzXML", "mzXML", "file:///");
    numbered->set(pwiz::cv::MS_scan_number_only_nativeID_format);
    data.fileDescription.sourceFilePtrs.push_back(numbered);
    data.run.defaultSourceFilePtr = numbered;
  }
  const msdata::SpectrumListPtr list = data.run.spectrumListPtr;
  const size_t count = list ? list->size() : 0;
  // Every scan is read whole at once; a choice reads the scan's metadata
  // first, and the arrays only of the scans chosen.
  const bool everyScan = selection.scans.empty() && !selection.rt;
  for (size_t i = 0; i < count; ++i) {
    const msdata::SpectrumPtr head =
        everyScan ? list->spectrum(i, true) : list->spectrum(i, msdata::DetailLevel_FastMetadata);
    if (MsLevel(*head) != 1) continue;
    const int64_t number = ScanNumber(*head, i);
    if (!Chosen(selection, number, RetentionMinutes(*head))) continue;
    if (head->hasCVParam(pwiz::cv::MS_profile_spectrum)) {
      read.fault = SpectrumFault::Profile;
      read.scan = number;
      return;
    }
    const msdata::SpectrumPtr spectrum = everyScan ? head : list->spectrum(i, true);
    const msdata::BinaryDataArrayPtr mz = spectrum->getMZArray();
    const msdata::BinaryDataArrayPtr intensity = spectrum->getIntensityArray();
    ++read.scans;
    if (!mz) continue;
    const bool withIntensity = intensity && intensity->data.size() == mz->data.size();
    read.hasIntensity = read.hasIntensity || withIntensity;
    const size_t n = mz->data.size();
    const size_t at = read.centroids.size();
    read.centroids.resize(at + n);
    CCentroid* out = read.centroids.data() + at;
    bool sound = true;
    for (size_t k = 0; k < n; ++k) {
      const double x = mz->data[k];
      const double y = withIntensity ? intensity->data[k] : 0.0;
      sound = sound && std::isfinite(x) && x > 0 && std::isfinite(y);
      out[k] = CCentroid{x, y};
    }
    if (!sound) {
      read.fault = SpectrumFault::BadCentroid;
      read.scan = number;
      return;
    }
  }
  if (read.scans == 0) read.fault = SpectrumFault::NoScan;
}

}  // namespace
}  // namespace combicalc

extern "C" __attribute__((visibility("default"))) int combicalc_spectrum_module_version() {
  return combicalc::kSpectrumModuleVersion;
}

// The library's exceptions become the fault; running out of memory goes on to
// the caller, which reports it as it does everywhere.
extern "C" __attribute__((visibility("default"))) void combicalc_spectrum_module_read(
    const combicalc::CSpectrumInput& input, const combicalc::CScanSelection& selection,
    combicalc::CSpectrumRead& read) {
  read = combicalc::CSpectrumRead();
  try {
    combicalc::Read(input, selection, read);
  } catch (const std::bad_alloc&) {
    read = combicalc::CSpectrumRead();
    throw;
  } catch (const std::exception& e) {
    read = combicalc::CSpectrumRead();
    read.fault = combicalc::SpectrumFault::Unreadable;
    read.message = combicalc::Message(e);
  }
}
