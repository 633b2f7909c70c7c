/*
 * Turns a list of test scans into a ProteoWizard MSData document in memory and writes it to disk
 * as mzML or mzXML. Each scan becomes one spectrum, in the order given. An exception from building
 * or writing comes back as false with its text in error, which is left untouched on success.
 */
#include "spectrumwriter.h"

#include <boost/make_shared.hpp>
#include <exception>

#include <pwiz/data/msdata/MSDataFile.hpp>

namespace combicalc::test {

bool WriteTestSpectrumFile(const std::string& path, const std::vector<CTestScan>& scans, TestSpectrumFormat format,
                           std::string& error) {
  namespace msdata = pwiz::msdata;
  try {
    msdata::MSData data;
    data.id = "combicalc-test";
    data.run.id = "run";
    // Ids of the form "scan=N", so that the mzXML writer numbers the scans by them.
    auto source = boost::make_shared<msdata::SourceFile>("raw", "raw", "file:///");
    source->set(pwiz::cv::MS_scan_number_only_nativeID_format);
    data.fileDescription.sourceFilePtrs.push_back(source);
    auto list = boost::make_shared<msdata::SpectrumListSimple>();
    for (const CTestScan& scan : scans) {
      auto spectrum = boost::make_shared<msdata::Spectrum>();
      // The size before the push_back below, so the indexes run from 0 without gaps.
      spectrum->index = list->spectra.size();
      // A scan numbered 7 without an id becomes "scan=7"; an id that is given is used as it stands
      // and the number is ignored.
      spectrum->id = scan.id.empty() ? "scan=" + std::to_string(scan.number) : scan.id;
      spectrum->set(pwiz::cv::MS_ms_level, scan.msLevel);
      spectrum->set(scan.msLevel == 1 ? pwiz::cv::MS_MS1_spectrum : pwiz::cv::MS_MSn_spectrum);
      spectrum->set(scan.profile ? pwiz::cv::MS_profile_spectrum : pwiz::cv::MS_centroid_spectrum);
      spectrum->scanList.scans.emplace_back();
      // A negative time leaves the start time out of the file, while 0 is written as a real time.
      if (scan.rtMinutes >= 0) {
        spectrum->scanList.scans.back().set(pwiz::cv::MS_scan_start_time, scan.rtMinutes, pwiz::cv::UO_minute);
      }
      // Without intensities the spectrum gets an m/z array alone, so its default length is set by
      // hand.
      if (scan.intensity.empty()) {
        auto mz = boost::make_shared<msdata::BinaryDataArray>();
        mz->set(pwiz::cv::MS_m_z_array, "", pwiz::cv::MS_m_z);
        mz->data.assign(scan.mz.begin(), scan.mz.end());
        spectrum->binaryDataArrayPtrs.push_back(mz);
        spectrum->defaultArrayLength = scan.mz.size();
      } else {
        spectrum->setMZIntensityArrays(scan.mz, scan.intensity, pwiz::cv::MS_number_of_detector_counts);
      }
      list->spectra.push_back(spectrum);
    }
    data.run.spectrumListPtr = list;
    msdata::MSDataFile::WriteConfig config(format == TestSpectrumFormat::MzML ? msdata::MSDataFile::Format_mzML
                                                                              : msdata::MSDataFile::Format_mzXML);
    config.binaryDataEncoderConfig.compression = msdata::BinaryDataEncoder::Compression_Zlib;
    // Values are stored as 64-bit floats, and zlib is lossless, so compression does not alter
    // them.
    config.binaryDataEncoderConfig.precision = msdata::BinaryDataEncoder::Precision_64;
    msdata::MSDataFile::write(data, path, config);
    return true;
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

}  // namespace combicalc::test
