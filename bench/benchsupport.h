#pragma once
// What the benchmark programs share: the clock, the process's memory figures,
// and loading the library that all of them measure.

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "io/file.h"
#include "io/gbk.h"
#include "model/calcmodel.h"
#include "model/headlessservices.h"
#include "model/listfile.h"
#include "model/texts.h"

namespace combicalc::bench {

using Clock = std::chrono::steady_clock;

inline double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A figure of /proc/self/status in MB: "VmRSS:" now, "VmHWM:" at the peak.
inline double StatusMegabytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t length = std::strlen(field);
  while (std::getline(status, line)) {
    if (line.compare(0, length, field) == 0) return std::stod(line.substr(length + 1)) / 1024.0;
  }
  return -1;
}

// Dialog services for a benchmark: a message goes to standard error; questions
// are answered as CHeadlessServices answers them.
class CStderrServices : public CHeadlessServices {
 public:
  void Message(std::string_view text, std::string_view, MessageIcon) override {
    std::fprintf(stderr, "%s\n", GbkToUtf8(text).c_str());
  }
};

// The start numbers of the measured library: 1, A1 and 1, all counted up.
inline constexpr const char* kBenchStarts[3] = {"1", "A1", "1"};

// Reads the three list files (template, block one, block two) into the model,
// without empty lines. Returns false after telling which file failed.
inline bool LoadLists(CCalcModel& model, char** paths) {
  for (ListKind kind : kAllKinds) {
    std::string bytes, reason;
    if (!ReadFileBytes(paths[Index(kind)], bytes, reason)) {
      std::fprintf(stderr, "%s: %s\n", paths[Index(kind)], reason.c_str());
      return false;
    }
    for (std::string& line : SplitListLines(bytes)) {
      if (!line.empty()) model.List(kind).Append(std::move(line));
    }
  }
  return true;
}

// The lists, numbered 1 / A1 / 1 counted up, symbols shown, order template +
// block one + block two: the library of the benchmark figures.
inline bool LoadBenchLibrary(CCalcModel& model, char** paths) {
  if (!LoadLists(model, paths)) return false;
  for (ListKind kind : kAllKinds) {
    model.List(kind).startNumber = kBenchStarts[Index(kind)];
    model.List(kind).direction = NumberingDirection::Increase;
  }
  model.combinationOrder = TextGbk(modeltext::kOrderTB1B2);
  model.symbolDisplay = SymbolDisplay::Symbol;
  return true;
}

}  // namespace combicalc::bench
