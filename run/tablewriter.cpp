#include "tablewriter.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <locale.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "io/file.h"
#include "io/gbk.h"
#include "texts.h"

// The spreadsheet library zips its parts through minizip at zlib's default
// level, and offers no choice. For the sheet of a large library (half a
// gigabyte of XML for a million rows) that deflating takes most of the time;
// the fastest level takes a third of it for a file about a quarter larger.
// This definition comes before minizip's in the symbol lookup, so the
// library's calls pass here and go on at the fastest level. Built against a
// library that carries its own minizip, it is never called and nothing changes.
extern "C" int zipOpenNewFileInZip4_64(void* file, const char* filename, const void* zipfi, const void* extrafieldLocal,
                                       unsigned sizeExtrafieldLocal, const void* extrafieldGlobal,
                                       unsigned sizeExtrafieldGlobal, const char* comment, int method, int level,
                                       int raw, int windowBits, int memLevel, int strategy, const char* password,
                                       unsigned long crcForCrypting, unsigned long versionMadeBy,
                                       unsigned long flagBase, int zip64) {
  using Open = int (*)(void*, const char*, const void*, const void*, unsigned, const void*, unsigned, const char*, int,
                       int, int, int, int, int, const char*, unsigned long, unsigned long, unsigned long, int);
  static const auto next = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "zipOpenNewFileInZip4_64"));
  constexpr int kZipInternalError = -104;
  constexpr int kDeflated = 8;
  constexpr int kBestSpeed = 1;
  if (next == nullptr) return kZipInternalError;
  return next(file, filename, zipfi, extrafieldLocal, sizeExtrafieldLocal, extrafieldGlobal, sizeExtrafieldGlobal,
              comment, method, method == kDeflated ? kBestSpeed : level, raw, windowBits, memLevel, strategy, password,
              crcForCrypting, versionMadeBy, flagBase, zip64);
}

namespace combicalc {
namespace {

constexpr size_t kFlushBytes = size_t{1} << 20;

std::string_view KindName(ListKind kind) {
  switch (kind) {
    case ListKind::Template:
      return runtext::kTableTemplate;
    case ListKind::Block1:
      return runtext::kTableBlock1;
    case ListKind::Block2:
      return runtext::kTableBlock2;
  }
  return {};
}

// Hands the cells of one product, in order and in UTF-8, to a visitor with
// their kind; the value cells are empty when the product cannot be weighed.
// A text of ASCII alone, nearly every one, is passed as it is, not copied.
class CRowCells {
 public:
  enum class Kind { Row, Text, Full, Rounded, Remark };

  explicit CRowCells(const CCombinationResult& result)
      : m_numbered(result.Numbered()), m_decimals(result.DecimalPlaces()) {}

  template <class Visit>
  void ForEach(const CProductRow& row, Visit&& visit) {
    const auto r = std::to_chars(m_row, m_row + sizeof m_row, row.row);
    visit(Kind::Row, std::string_view(m_row, static_cast<size_t>(r.ptr - m_row)));
    if (m_numbered) {
      Text(visit, row.productNumber);
      for (int p = 0; p < row.parts; ++p) Text(visit, row.partNumbers[static_cast<size_t>(p)]);
    }
    for (int p = 0; p < row.parts; ++p) Text(visit, row.partTexts[static_cast<size_t>(p)]);
    Text(visit, row.productFormula);
    if (!row.weighed) {
      visit(Kind::Full, std::string_view());
      visit(Kind::Rounded, std::string_view());
      visit(Kind::Remark, kNotWeighedMarker);
      return;
    }
    const auto full = std::to_chars(m_full, m_full + sizeof m_full, row.value);
    visit(Kind::Full, std::string_view(m_full, static_cast<size_t>(full.ptr - m_full)));
    const auto rounded =
        std::to_chars(m_rounded, m_rounded + sizeof m_rounded, row.value, std::chars_format::fixed, m_decimals);
    visit(Kind::Rounded, std::string_view(m_rounded, static_cast<size_t>(rounded.ptr - m_rounded)));
    visit(Kind::Remark, std::string_view());
  }

 private:
  template <class Visit>
  void Text(Visit& visit, std::string_view gbk) {
    for (const char c : gbk) {
      if (static_cast<unsigned char>(c) >= 0x80) {
        m_utf8 = GbkToUtf8(gbk);
        visit(Kind::Text, std::string_view(m_utf8));
        return;
      }
    }
    visit(Kind::Text, gbk);
  }

  bool m_numbered;
  int m_decimals;
  std::string m_utf8;
  char m_row[16];
  char m_full[64];
  char m_rounded[400];
};

void AppendLine(std::string& out, const std::vector<std::string>& fields, char separator) {
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += separator;
    AppendDelimitedField(out, fields[i], separator);
  }
  out += "\r\n";
}

// Writes the delimited table to sink; false when a stop cut it short.
bool WriteDelimitedRows(const CCombinationResult& result, TableFormat format, IReportSink& sink,
                        const CTableWriteOptions& options) {
  const char separator = format == TableFormat::Tsv ? '\t' : ',';
  std::string out;
  if (format == TableFormat::Csv) out += "\xEF\xBB\xBF";
  AppendLine(out, TableHeader(result), separator);
  CRowCells cells(result);
  bool stopped = false;
  result.ForEachRow(
      [&](const CProductRow& row) {
        if (stopped || (stopped = options.stop.stop_requested())) return;
        bool first = true;
        cells.ForEach(row, [&](CRowCells::Kind, std::string_view text) {
          if (!first) out += separator;
          first = false;
          AppendDelimitedField(out, text, separator);
        });
        out += "\r\n";
        if (out.size() >= kFlushBytes) {
          sink.Write(out);
          out.clear();
        }
      },
      options.progress);
  if (stopped) return false;
  sink.Write(out);
  return true;
}

// The C library formats the XLSX numbers with printf, whose decimal point is
// the locale's (a comma in many, once a desktop program has set the locale).
// This keeps the classic '.' for the calling thread while it lives.
class CClassicNumbers {
 public:
  CClassicNumbers() : m_locale(newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr))) {
    if (m_locale != static_cast<locale_t>(nullptr)) m_previous = uselocale(m_locale);
  }
  ~CClassicNumbers() {
    if (m_locale == static_cast<locale_t>(nullptr)) return;
    uselocale(m_previous);
    freelocale(m_locale);
  }
  CClassicNumbers(const CClassicNumbers&) = delete;
  CClassicNumbers& operator=(const CClassicNumbers&) = delete;

 private:
  locale_t m_locale;
  locale_t m_previous = static_cast<locale_t>(nullptr);
};

// A file in the temporary folder, removed when this goes.
class CTemporaryFile {
 public:
  CTemporaryFile() {
    const char* dir = std::getenv("TMPDIR");
    m_path = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/combicalc-table-XXXXXX";
    const int fd = ::mkstemp(m_path.data());
    if (fd < 0) {
      m_error = errno;
      m_path.clear();
      return;
    }
    ::close(fd);
  }
  ~CTemporaryFile() {
    if (!m_path.empty()) ::unlink(m_path.c_str());
  }
  CTemporaryFile(const CTemporaryFile&) = delete;
  CTemporaryFile& operator=(const CTemporaryFile&) = delete;

  const std::string& Path() const { return m_path; }
  int Error() const { return m_error; }

 private:
  std::string m_path;
  int m_error = 0;
};

// Writes the XLSX workbook to path (a plain file the library may create).
bool WriteXlsx(const CCombinationResult& result, const std::string& path, CFileFault& fault,
               const CTableWriteOptions& options) {
  const CClassicNumbers classic;
  lxw_workbook_options workbookOptions{};
  workbookOptions.constant_memory = LXW_TRUE;
  lxw_workbook* workbook = workbook_new_opt(path.c_str(), &workbookOptions);
  if (workbook == nullptr) {
    fault.error = errno != 0 ? errno : EIO;
    return false;
  }
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, std::string(runtext::kTableSheet).c_str());
  lxw_format* bold = workbook_add_format(workbook);
  format_set_bold(bold);
  lxw_format* rounded = workbook_add_format(workbook);
  const int decimals = result.DecimalPlaces();
  const std::string roundedFormat = decimals > 0 ? "0." + std::string(static_cast<size_t>(decimals), '0') : "0";
  format_set_num_format(rounded, roundedFormat.c_str());

  const std::vector<std::string> header = TableHeader(result);
  lxw_error error = LXW_NO_ERROR;
  for (size_t c = 0; c < header.size() && error == LXW_NO_ERROR; ++c) {
    error = worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), header[c].c_str(), bold);
  }
  worksheet_freeze_panes(sheet, 1, 0);
  // Wide enough for the header's Chinese and the usual formulas; the remark column last.
  for (size_t c = 0; c < header.size() && error == LXW_NO_ERROR; ++c) {
    const double width = c == 0 ? 8 : c + 1 == header.size() ? 10 : c + 3 >= header.size() ? 22 : 14;
    error = worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), width, nullptr);
  }

  CRowCells cells(result);
  std::string cell;
  bool stopped = false;
  result.ForEachRow(
      [&](const CProductRow& row) {
        if (error != LXW_NO_ERROR || stopped) return;
        if (options.stop.stop_requested()) {
          stopped = true;
          return;
        }
        const auto r = static_cast<lxw_row_t>(row.row);
        lxw_col_t col = 0;
        cells.ForEach(row, [&](CRowCells::Kind kind, std::string_view text) {
          const lxw_col_t c = col++;
          if (error != LXW_NO_ERROR || text.empty()) return;
          switch (kind) {
            case CRowCells::Kind::Row:
              error = worksheet_write_number(sheet, r, c, row.row, nullptr);
              break;
            case CRowCells::Kind::Full:
              error = worksheet_write_number(sheet, r, c, row.value, nullptr);
              break;
            case CRowCells::Kind::Rounded: {
              double value = row.value;
              std::from_chars(text.data(), text.data() + text.size(), value);
              error = worksheet_write_number(sheet, r, c, value, rounded);
              break;
            }
            case CRowCells::Kind::Text:
            case CRowCells::Kind::Remark:
              cell.assign(text);
              error = worksheet_write_string(sheet, r, c, cell.c_str(), nullptr);
              break;
          }
        });
      },
      options.progress);
  const lxw_error closed = workbook_close(workbook);
  if (stopped) {
    fault.error = ECANCELED;
    return false;
  }
  if (error == LXW_NO_ERROR) error = closed;
  if (error != LXW_NO_ERROR) {
    fault.error = error == LXW_ERROR_MEMORY_MALLOC_FAILED ? ENOMEM : EIO;
    return false;
  }
  return true;
}

// Copies the file at from into the safe writer.
bool CopyInto(const std::string& from, CSafeFileWriter& writer, CFileFault& fault) {
  const int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    fault.error = errno;
    return false;
  }
  std::vector<char> buffer(kFlushBytes);
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      fault.error = errno;
      ok = false;
      break;
    }
    if (n == 0) break;
    if (!writer.Write(std::string_view(buffer.data(), static_cast<size_t>(n)))) {
      fault = writer.Fault();
      ok = false;
      break;
    }
  }
  ::close(fd);
  return ok;
}

}  // namespace

std::optional<TableFormat> TableFormatOfName(std::string_view path) {
  if (FileNameEndsWith(path, ".csv")) return TableFormat::Csv;
  if (FileNameEndsWith(path, ".tsv")) return TableFormat::Tsv;
  if (FileNameEndsWith(path, ".xlsx")) return TableFormat::Xlsx;
  return std::nullopt;
}

std::vector<std::string> TableHeader(const CCombinationResult& result) {
  std::vector<std::string> header;
  header.emplace_back(runtext::kTableRow);
  const int parts = result.Parts();
  if (result.Numbered()) {
    header.emplace_back(runtext::kTableProductNumber);
    for (int p = 0; p < parts; ++p) {
      header.push_back(std::string(KindName(result.PartKinds()[static_cast<size_t>(p)])) +
                       std::string(runtext::kTableNumberOf));
    }
  }
  for (int p = 0; p < parts; ++p) header.emplace_back(KindName(result.PartKinds()[static_cast<size_t>(p)]));
  header.emplace_back(runtext::kTableProductFormula);
  const std::string quantity(result.Quantity() == ResultQuantity::Weight ? runtext::kTableWeight : runtext::kTableMass);
  header.push_back(quantity);
  std::string rounded(runtext::kTableRounded);
  rounded.replace(rounded.find("%d"), 2, std::to_string(result.DecimalPlaces()));
  header.push_back(quantity + rounded);
  header.emplace_back(runtext::kTableRemark);
  return header;
}

void WriteDelimitedTable(const CCombinationResult& result, TableFormat format, IReportSink& sink,
                         IProgressNotices* progress) {
  CTableWriteOptions options;
  options.progress = progress;
  (void)WriteDelimitedRows(result, format, sink, options);
}

bool WriteTableFile(const CCombinationResult& result, TableFormat format, const std::string& path, CFileFault& fault,
                    const CTableWriteOptions& options) {
  fault = CFileFault();
  CSafeFileWriter writer;
  // Refuse an unwritable target before the work, not after it.
  if (!writer.Open(path, options.wait)) {
    fault = writer.Fault();
    return false;
  }
  if (format != TableFormat::Xlsx) {
    CFileReportSink sink(writer);
    if (!WriteDelimitedRows(result, format, sink, options)) {
      fault.error = ECANCELED;
      return false;
    }
    if (!sink.Ok() || !writer.Commit()) {
      fault = writer.Fault();
      return false;
    }
    return true;
  }
  const CTemporaryFile temporary;
  if (temporary.Path().empty()) {
    fault.error = temporary.Error();
    return false;
  }
  if (!WriteXlsx(result, temporary.Path(), fault, options)) return false;
  if (!CopyInto(temporary.Path(), writer, fault)) return false;
  if (!writer.Commit()) {
    fault = writer.Fault();
    return false;
  }
  return true;
}

void AppendDelimitedField(std::string& out, std::string_view field, char separator) {
  // One pass over the few bytes of a cell: quicker than a search per character.
  bool quote = false;
  for (const char c : field) quote = quote || c == separator || c == '"' || c == '\r' || c == '\n';
  if (!quote) {
    out += field;
    return;
  }
  out += '"';
  for (const char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace combicalc
