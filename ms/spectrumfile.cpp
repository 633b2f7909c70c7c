/*
 * Tells mzML from mzXML by the first element of the text, and hands the reading of spectra to a
 * module loaded at run time. ReadSpectrumFile takes the reader function from a static that the
 * first call fills. A failed load is kept as well, so later calls return the same error without
 * another attempt.
 */
#include "spectrumfile.h"

#include "io/module.h"

namespace combicalc {
namespace {

struct CModule {
  SpectrumModuleReadFunction read = nullptr;
  std::string error;
};

// Loaded at the first spectrum file and kept for the life of the process.
const CModule& Module() {
  static const CModule module = [] {
    CModule m;
    const CModuleLocation where{COMBICALC_BUILD_TREE, COMBICALC_SPECTRUM_MODULE_BUILT,
                                COMBICALC_SPECTRUM_MODULE_INSTALLED};
    void* handle =
        OpenModule(ModulePath(where), kSpectrumModuleVersionSymbol, kSpectrumModuleVersion, "module", m.error);
    // read stays null both when the module does not open and when it lacks the symbol, and
    // ReadSpectrumFile tests just that.
    if (handle) m.read = reinterpret_cast<SpectrumModuleReadFunction>(ModuleSymbol(handle, kSpectrumModuleReadSymbol));
    if (handle && !m.read) m.error = "the module has no reader";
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
      // A comment must be told apart before the general "<!" case, which would end at the first
      // ">" inside the comment.
      close = "-->";
    } else if (head.starts_with("<!")) {
      close = ">";
    } else {
      break;
    }
    const size_t end = head.find(close);
    // A head cut off inside a declaration or comment gives no format, so it must reach as far as
    // the first element.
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
