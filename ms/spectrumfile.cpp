#include "spectrumfile.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

namespace combicalc {
namespace {

// Where the module is: in the build tree for a program that runs from there
// (the tests, the benchmarks), otherwise where it is installed beside the
// program. A program outside the build tree never loads a module from it.
std::string ModulePath() {
  char self[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self);
  if (n <= 0) return COMBICALC_SPECTRUM_MODULE_INSTALLED;
  const std::string_view program(self, static_cast<size_t>(n));
  const std::string_view buildTree = COMBICALC_BUILD_TREE "/";
  if (program.starts_with(buildTree)) return COMBICALC_SPECTRUM_MODULE_BUILT;
  const std::string_view folder = program.substr(0, program.rfind('/') + 1);
  return std::string(folder) + COMBICALC_SPECTRUM_MODULE_INSTALLED;
}

struct CModule {
  SpectrumModuleReadFunction read = nullptr;
  std::string error;
};

// Loaded at the first spectrum file and kept for the life of the process.
const CModule& Module() {
  static const CModule module = [] {
    CModule m;
    const std::string path = ModulePath();
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = ::dlerror();
      m.error = why ? why : path;
      return m;
    }
    auto version = reinterpret_cast<SpectrumModuleVersionFunction>(::dlsym(handle, kSpectrumModuleVersionSymbol));
    auto read = reinterpret_cast<SpectrumModuleReadFunction>(::dlsym(handle, kSpectrumModuleReadSymbol));
    if (!version || !read || version() != kSpectrumModuleVersion) {
      m.error = path + ": not the module of this program's version";
      return m;
    }
    m.read = read;
    return m;
  }();
  return module;
}

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Whether text starts with the element name, whole ("<mzML" but not "<mzMLx").
bool StartsWithElement(std::string_view text, std::string_view name) {
  if (!text.starts_with(name)) return false;
  if (text.size() == name.size()) return true;
  const char next = text[name.size()];
  return IsXmlSpace(next) || next == '>' || next == '/';
}

}  // namespace

std::optional<SpectrumFormat> SpectrumFormatOf(std::string_view head) {
  if (head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
  for (;;) {
    while (!head.empty() && IsXmlSpace(head.front())) head.remove_prefix(1);
    std::string_view close;
    if (head.starts_with("<?")) {
      close = "?>";
    } else if (head.starts_with("<!--")) {
      close = "-->";
    } else if (head.starts_with("<!")) {
      close = ">";
    } else {
      break;
    }
    const size_t end = head.find(close);
    if (end == std::string_view::npos) return std::nullopt;
    head.remove_prefix(end + close.size());
  }
  if (StartsWithElement(head, "<mzML") || StartsWithElement(head, "<indexedmzML")) return SpectrumFormat::MzML;
  if (StartsWithElement(head, "<mzXML")) return SpectrumFormat::MzXML;
  return std::nullopt;
}

CSpectrumRead ReadSpectrumFile(const CSpectrumInput& input, const CScanSelection& selection) {
  CSpectrumRead read;
  const CModule& module = Module();
  if (!module.read) {
    read.fault = SpectrumFault::NoModule;
    read.message = module.error;
    return read;
  }
  module.read(input, selection, read);
  return read;
}

}  // namespace combicalc
