#include "tablewriter.h"

#include <cerrno>

#include "io/delimited.h"
#include "xlsxtable.h"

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

// Writes the delimited table through writer; returns 0, ECANCELED after a
// stop, or kOutputRefused when the writer failed (it holds the fault).
int WriteDelimited(const CCombinationResult& result, TableFormat format, CSafeFileWriter& writer,
                   const CTableWriteOptions& options) {
  // The CSV is for spreadsheet programs: a BOM so that they read UTF-8, and
  // numbers as texts that stay texts. The TSV is for scripts: texts as they are.
  const CDelimitedFormat delimited{format == TableFormat::Tsv ? '\t' : ',', format == TableFormat::Csv};
  std::string out;
  if (format == TableFormat::Csv) out += "\xEF\xBB\xBF";
  CDelimitedWriter table(delimited, out);
  for (const std::string& head : TableHeader(result)) table.Field(head);
  table.EndRow();
  CTableRowCells cells(result);
  bool ok = true;
  bool stopped = false;
  result.ForEachRow(
      [&](const CProductRow& row) {
        if (!ok || stopped || (stopped = options.stop.stop_requested())) return;
        cells.ForEach(row, [&table](CTableRowCells::Kind kind, std::string_view text) {
          if (kind == CTableRowCells::Kind::Text) {
            table.TextField(text);
          } else {
            table.Field(text);
          }
        });
        table.EndRow();
        if (out.size() >= kFlushBytes) {
          ok = writer.Write(out);
          out.clear();
        }
      },
      options.progress);
  if (stopped) return ECANCELED;
  return ok && writer.Write(out) ? 0 : CZipWriter::kOutputRefused;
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

char* FormatFullValue(char* out, double value) {
  constexpr size_t kRoom = 64;
  const auto single = static_cast<float>(value);
  if (static_cast<double>(single) == value) return std::to_chars(out, out + kRoom, single).ptr;
  return std::to_chars(out, out + kRoom, value).ptr;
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
  // The workbook goes straight into the safe writer: no temporary file of
  // its own, and every write is checked.
  const int error = format == TableFormat::Xlsx
                        ? WriteXlsxTable(
                              result, [&writer](std::string_view bytes) { return writer.Write(bytes); }, options)
                        : WriteDelimited(result, format, writer, options);
  if (error == 0 && writer.Commit()) return true;
  // The writer removes its temporary file as it goes, whoever failed.
  if (error == 0 || error == CZipWriter::kOutputRefused) {
    fault = writer.Fault();
  } else {
    fault.error = error;
  }
  return false;
}

}  // namespace combicalc
