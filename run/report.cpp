#include "report.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#include "io/gbk.h"
#include "model/calcmodel.h"
#include "texts.h"

namespace combicalc {
namespace {

// Right-aligns text in a field of width bytes; a longer text is written whole.
void AppendPadded(std::string& out, std::string_view text, size_t width) {
  if (text.size() < width) out.append(width - text.size(), ' ');
  out.append(text);
}

void AppendText(std::string& out, std::string_view text) { out.append(text); }
void AppendText(CBufferedWriter& out, std::string_view text) { out.Append(text); }

// Wraps the digits after each letter, and after the "]" of an isotope label
// ([13C]6), in <sub> tags; the text around the tags is written as escaped HTML
// when escape is set.
template <class Out>
void AppendSubscriptTags(Out& out, std::string_view s, bool escape) {
  auto copy = [&out, escape](std::string_view piece) {
    if (escape) {
      AppendHtmlEscaped(out, piece);
    } else {
      AppendText(out, piece);
    }
  };
  size_t copied = 0;
  GbkWalker walker;
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    const bool letter = !walker.Next(c) && (IsAsciiLetter(c) || c == ']');
    if (!letter || i + 1 >= s.size() || !IsAsciiDigit(static_cast<unsigned char>(s[i + 1]))) continue;
    size_t j = i + 1;
    while (j < s.size() && IsAsciiDigit(static_cast<unsigned char>(s[j]))) ++j;
    copy(s.substr(copied, i + 1 - copied));
    AppendText(out, "<sub>");
    AppendText(out, s.substr(i + 1, j - i - 1));
    AppendText(out, "</sub>");
    copied = j;
    i = j - 1;
    walker = GbkWalker();  // a digit ends any double-byte character
  }
  copy(s.substr(copied));
}

// The fixed pieces of the layout, in GBK.
struct Layout {
  explicit Layout(const CCombinationResult& result) {
    using namespace runtext;
    const bool mass = result.Quantity() != ResultQuantity::Weight;
    const bool numbered = result.Numbered();
    const std::string quantity = TextGbk(mass ? kMassHeading : kWeightHeading);
    std::string topRule, underRule;
    for (int i = 0; i < kRuleLength; ++i) {
      topRule += TextGbk(kTopRuleCharacter);
      underRule += TextGbk(kUnderRuleCharacter);
    }
    const std::string header = numbered ? TextGbk(kRowHeading) + std::string(5, ' ') + TextGbk(kNumbersHeading) +
                                              std::string(21, ' ') + TextGbk(kExpressionHeading) +
                                              std::string(24, ' ') + quantity
                                        : TextGbk(kRowHeading) + std::string(30, ' ') + TextGbk(kExpressionHeading) +
                                              std::string(18, ' ') + quantity;
    plainStart = topRule + "\r\n" + header + "\r\n" + underRule + "\r\n";
    plainEnd = topRule + "\r\n";

    const std::string table(kHtmlTable);
    if (numbered) {
      htmlStart = table + TextGbk(kHtmlHeadNumbered) + quantity + std::string(kHtmlHeadNumberedEnd);
    } else {
      htmlStart = table + TextGbk(mass ? kHtmlHeadMass : kHtmlHeadWeight) + quantity + std::string(kHtmlHeadEnd);
    }
    htmlEnd = kHtmlTableEnd;

    arrow = TextGbk(kArrow);
    marker = TextGbk(kNotWeighedMarker);
  }

  std::string plainStart, plainEnd, htmlStart, htmlEnd, arrow, marker;
};

// Appends to a buffer reserved large enough beforehand.
char* Put(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

char* PutPadded(char* out, std::string_view text, size_t width) {
  if (text.size() < width) {
    std::memset(out, ' ', width - text.size());
    out += width - text.size();
  }
  return Put(out, text);
}

size_t PaddedSize(std::string_view text, size_t width) { return std::max(text.size(), width); }

// The report's rows. The last part is the inner loop of the enumeration: what
// comes from the other parts is laid out once for every run of rows that
// share them, and each entry's HTML text once for the whole report, so that a
// row costs the copying of its pieces and the texts of its product.
class CReportWriter {
 public:
  // Without `frame`, only the rows are written: no rules and heads before
  // them, no rule after them.
  CReportWriter(const CCombinationResult& result, IReportSink* plain, IReportSink* html, bool frame = true,
                size_t pieceBytes = CBufferedWriter::kPieceBytes)
      : m_layout(result),
        m_frame(frame),
        m_parts(result.Parts()),
        m_numbered(result.Numbered()),
        m_decimals(result.DecimalPlaces()),
        m_escape(NeedsEscaping(result)),
        m_valueWidth(m_parts == 3 ? 20 : 22),
        m_numberSeparator(m_parts == 3 ? "+" : " + ") {
    if (plain) m_plain.emplace(*plain, pieceBytes);
    if (html) {
      m_html.emplace(*html, pieceBytes);
      // Every entry's text as the HTML shows it, and its number escaped.
      const bool symbols = result.Display() == SymbolDisplay::Symbol;
      for (int p = 0; p < m_parts; ++p) {
        for (const CPreparedEntry& e : result.Prepared(result.PartKinds()[static_cast<size_t>(p)])) {
          std::string text;
          AppendSubscriptTags(text, symbols ? e.symbolForm : e.formula, m_escape);
          m_htmlTexts[static_cast<size_t>(p)].push_back(std::move(text));
          m_htmlNumbers[static_cast<size_t>(p)].push_back(m_escape ? HtmlEscaped(e.number) : e.number);
        }
      }
    }
    if (m_frame) Start();
  }

  // The rules and heads before the rows, and the rule after them.
  void Start() {
    if (m_plain) m_plain->Append(m_layout.plainStart);
    if (m_html) m_html->Append(m_layout.htmlStart);
  }
  void End() {
    if (m_plain) m_plain->Append(m_layout.plainEnd);
    if (m_html) m_html->Append(m_layout.htmlEnd);
  }
  // Hands what is buffered to the sinks.
  void Flush() {
    if (m_plain) m_plain->Flush();
    if (m_html) m_html->Flush();
  }

  void Row(const CProductRow& row) {
    const size_t last = static_cast<size_t>(m_parts - 1);
    const bool sameHead =
        m_haveHead && std::equal(row.partIndices.begin(), row.partIndices.begin() + last, m_headIndices.begin());
    if (!sameHead) Head(row);

    char rowBuffer[16];
    const auto rowEnd = std::to_chars(rowBuffer, rowBuffer + sizeof rowBuffer, row.row).ptr;
    const std::string_view rowNumber(rowBuffer, static_cast<size_t>(rowEnd - rowBuffer));
    char valueBuffer[kReportValueMaxBytes];
    std::string_view value;
    if (row.weighed) {
      value = std::string_view(valueBuffer, FormatReportValue(valueBuffer, row.value, m_decimals));
    } else {
      value = m_layout.marker;
    }
    if (m_plain) PlainRow(row, rowNumber, value);
    if (m_html) HtmlRow(row, rowNumber, value);
  }

  void Finish() {
    if (m_frame) End();
    Flush();
  }

  const Layout& Frame() const { return m_layout; }

 private:
  // Whether any text of the rows can hold "&", "<" or ">": a product's texts are
  // made of its parts' symbols, so the parts' numbers and texts tell.
  static bool NeedsEscaping(const CCombinationResult& result) {
    for (ListKind kind : kAllKinds) {
      for (const CPreparedEntry& e : result.Prepared(kind)) {
        for (const std::string* text : {&e.number, &e.formula, &e.symbolForm}) {
          if (text->find_first_of("&<>") != std::string::npos) return true;
        }
      }
    }
    return false;
  }

  // Lays out what the parts before the last give to a row, in both reports:
  //   numbers: head, the last part's number, middle (the arrow and the
  //            product number but its last part), the last part's number;
  //   texts:   head, the last part's text, then the rest of the row.
  void Head(const CProductRow& row) {
    const size_t last = static_cast<size_t>(m_parts - 1);
    std::copy(row.partIndices.begin(), row.partIndices.begin() + last, m_headIndices.begin());
    m_haveHead = true;
    if (m_plain) {
      m_numberHead.clear();
      m_numberMiddle.clear();
      if (m_numbered) {
        NumberHead(row.partNumbers, row.partNumbers[0].size(), m_numberHead);
        NumberMiddle(row.partNumbers, m_numberMiddle);
      }
      m_textHead.clear();
      AppendPadded(m_textHead, row.partTexts[0], 13);
      m_textHead += " + ";
      if (m_parts == 3) {
        AppendPadded(m_textHead, row.partTexts[1], 10);
        m_textHead += " + ";
      }
    }
    if (m_html) {
      m_htmlHead.clear();
      m_htmlNumberMiddle.clear();
      if (m_numbered) {
        std::array<std::string_view, 3> numbers{};
        for (size_t p = 0; p < last; ++p) {
          numbers[p] = m_htmlNumbers[p][static_cast<size_t>(row.partIndices[p])];
        }
        m_htmlHead = "<td>";
        NumberHead(numbers, row.partNumbers[0].size(), m_htmlHead);
        NumberMiddle(numbers, m_htmlNumberMiddle);
      }
      m_htmlTextHead = "<td>";
      for (size_t p = 0; p < last; ++p) {
        m_htmlTextHead += m_htmlTexts[p][static_cast<size_t>(row.partIndices[p])];
        m_htmlTextHead += " + ";
      }
    }
  }

  // The numbers column up to the last part's number: "    1+A1+" (three
  // parts), "    1 + " (two). The first number is padded to 5 by the length
  // of its plain text (an escaped number is longer).
  void NumberHead(const std::array<std::string_view, 3>& numbers, size_t firstPlainSize, std::string& head) const {
    if (firstPlainSize < 5) head.append(5 - firstPlainSize, ' ');
    head += numbers[0];
    head += m_numberSeparator;
    if (m_parts == 3) {
      head += numbers[1];
      head += m_numberSeparator;
    }
  }

  // Between the last part's number and its repeat at the end of the product
  // number: "—>1A1" (three parts), " —> 1" (two).
  void NumberMiddle(const std::array<std::string_view, 3>& numbers, std::string& middle) const {
    if (m_parts == 3) {
      middle += m_layout.arrow;
      middle += numbers[0];
      middle += numbers[1];
    } else {
      middle += ' ';
      middle += m_layout.arrow;
      middle += ' ';
      middle += numbers[0];
    }
  }

  void PlainRow(const CProductRow& row, std::string_view rowNumber, std::string_view value) {
    const size_t last = static_cast<size_t>(m_parts - 1);
    const std::string_view lastNumber = m_numbered ? row.partNumbers[last] : std::string_view();
    const std::string_view lastText = row.partTexts[last];
    const size_t size = PaddedSize(rowNumber, 3) + m_numberHead.size() + m_numberMiddle.size() + 2 * lastNumber.size() +
                        m_textHead.size() + PaddedSize(lastText, 10) + m_layout.arrow.size() + 2 +
                        PaddedSize(row.productText, 15) + PaddedSize(value, m_valueWidth) + 2;
    char* out = m_plain->Reserve(size);
    out = PutPadded(out, rowNumber, 3);
    if (m_numbered) {
      out = Put(out, m_numberHead);
      out = Put(out, lastNumber);
      out = Put(out, m_numberMiddle);
      out = Put(out, lastNumber);
    }
    out = Put(out, m_textHead);
    out = PutPadded(out, lastText, 10);
    *out++ = ' ';
    out = Put(out, m_layout.arrow);
    *out++ = ' ';
    out = PutPadded(out, row.productText, 15);
    out = PutPadded(out, value, m_valueWidth);
    *out++ = '\r';
    *out++ = '\n';
    m_plain->Commit(out);
    m_plain->EndRecord();
  }

  void HtmlRow(const CProductRow& row, std::string_view rowNumber, std::string_view value) {
    CBufferedWriter& out = *m_html;
    const size_t last = static_cast<size_t>(m_parts - 1);
    const auto index = static_cast<size_t>(row.partIndices[last]);
    out.Append("<tr><td>");
    out.AppendRightAligned(rowNumber, 3);
    out.Append("</td>");
    if (m_numbered) {
      const std::string_view lastNumber = m_htmlNumbers[last][index];
      out.Append(m_htmlHead);
      out.Append(lastNumber);
      out.Append(m_htmlNumberMiddle);
      out.Append(lastNumber);
      out.Append("</td>");
    }
    out.Append(m_htmlTextHead);
    out.Append(m_htmlTexts[last][index]);
    out.Append(runtext::kHtmlArrow);
    if (row.productText.size() < 15) out.AppendRepeated(' ', 15 - row.productText.size());
    AppendSubscriptTags(out, row.productText, m_escape);
    out.Append("</td><td>");
    out.AppendRightAligned(value, m_valueWidth);
    out.Append("\r\n</td></tr>");
    out.EndRecord();
  }

  Layout m_layout;
  bool m_frame;
  int m_parts;
  bool m_numbered;
  int m_decimals;
  bool m_escape;
  size_t m_valueWidth;
  std::string_view m_numberSeparator;
  std::optional<CBufferedWriter> m_plain, m_html;
  // The entries' texts and numbers as the HTML shows them, by part.
  std::array<std::vector<std::string>, 3> m_htmlTexts, m_htmlNumbers;
  // The parts before the last of the rows being written, and their pieces.
  std::array<int32_t, 3> m_headIndices{};
  bool m_haveHead = false;
  std::string m_numberHead, m_numberMiddle, m_textHead;
  std::string m_htmlHead, m_htmlNumberMiddle, m_htmlTextHead;
};

}  // namespace

size_t FormatReportValue(char* out, double value, int decimals) {
  // A value a float holds (the program's own table weighs in single
  // precision) has at most 24 significant bits, and 10^decimals is 2^decimals
  // times at most 21 bits: their product is exact in a double, so the rounding
  // to the last decimal is read off the product. A value exactly halfway, a
  // negative value and a double of the other table go the general way, which
  // rounds as printf does.
  static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  if (decimals >= 0 && decimals <= 9 && value >= 0 && value < 1e9 && !std::signbit(value) &&
      static_cast<double>(static_cast<float>(value)) == value) {
    const double scaled = value * kPowers[decimals];
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    if (fraction != 0.5) {
      const uint64_t units = static_cast<uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
      char digits[24];
      const auto d = static_cast<size_t>(decimals);
      char* end = std::to_chars(digits, digits + sizeof digits, units).ptr;
      size_t count = static_cast<size_t>(end - digits);
      char* o = out;
      if (count <= d) {
        // 0.0012: zeros before the digits.
        *o++ = '0';
        *o++ = '.';
        std::memset(o, '0', d - count);
        o += d - count;
        std::memcpy(o, digits, count);
        return static_cast<size_t>(o + count - out);
      }
      std::memcpy(o, digits, count - d);
      o += count - d;
      if (d > 0) {
        *o++ = '.';
        std::memcpy(o, digits + count - d, d);
        o += d;
      }
      return static_cast<size_t>(o - out);
    }
  }
  const auto r = std::to_chars(out, out + kReportValueMaxBytes, value, std::chars_format::fixed, decimals);
  return static_cast<size_t>(r.ptr - out);
}

void AppendReportValue(std::string& out, double value, int decimals, size_t width) {
  char buffer[kReportValueMaxBytes];
  AppendPadded(out, std::string_view(buffer, FormatReportValue(buffer, value, decimals)), width);
}

namespace {

// Rows in a block: about a megabyte of the larger report.
constexpr int32_t kPlainBlockRows = 8192;
constexpr int32_t kHtmlBlockRows = 4096;

// The rows laid out by several threads, a block of rows at a time. Each
// thread's writer keeps its whole block and hands it to the sinks once the
// blocks before it are there, so that the sinks receive the report in order
// and from one thread at a time, and no text is copied on the way. The calling
// thread gives the progress notices as the blocks are written, and rethrows
// what a thread threw once all have stopped; but a thread short of memory
// while laying out its block leaves the rest to the calling thread alone,
// which needs only the memory a single writer needs.
//
// Writes `rows` rows from firstRow on (1 for the first), with the rules and
// heads before and after them when `frame` is set.
void WriteReportInBlocks(const CCombinationResult& result, IReportSink* plain, IReportSink* html,
                         IProgressNotices* progress, unsigned threads, int32_t blockRows, int32_t firstRow,
                         int32_t rows, bool frame) {
  const int32_t blocks = (rows - 1) / blockRows + 1;
  std::mutex mutex;
  std::condition_variable changed;
  int32_t turn = 0;  // the block that goes to the sinks next
  int32_t rowsWritten = 0;
  bool stop = false;
  std::exception_ptr failure;
  bool failedWriting = false;
  std::atomic<int32_t> nextBlock = 0;

  const auto work = [&] {
    bool writing = false;
    try {
      CReportWriter writer(result, plain, html, false, CBufferedWriter::kOnlyOnFlush);
      for (int32_t block; (block = nextBlock.fetch_add(1)) < blocks;) {
        const int32_t first = block * blockRows;
        const int32_t count = std::min(blockRows, rows - first);
        if (frame && block == 0) writer.Start();
        result.ForEachRow(firstRow + first, count, [&writer](const CProductRow& row) { writer.Row(row); });
        if (frame && block == blocks - 1) writer.End();
        {
          std::unique_lock lock(mutex);
          changed.wait(lock, [&] { return turn == block || stop; });
          if (stop) return;
        }
        writing = true;
        writer.Flush();
        writing = false;
        {
          const std::lock_guard lock(mutex);
          ++turn;
          rowsWritten += count;
        }
        changed.notify_all();
      }
    } catch (...) {
      {
        const std::lock_guard lock(mutex);
        if (!failure) {
          failure = std::current_exception();
          failedWriting = writing;
        }
        stop = true;
      }
      changed.notify_all();
    }
  };

  if (progress) progress->OnStart(rows);
  std::vector<std::thread> pool;
  const auto stopAndJoin = [&] {
    {
      const std::lock_guard lock(mutex);
      stop = stop || turn < blocks;
    }
    changed.notify_all();
    for (std::thread& t : pool) t.join();
  };
  try {
    // Short of memory for another thread's stack, the threads there are do
    // the work; without any, the calling thread does.
    for (unsigned t = 0; t < threads; ++t) {
      try {
        pool.emplace_back(work);
      } catch (const std::system_error&) {
        break;
      }
    }
    if (pool.empty()) work();
    int32_t told = 0;
    for (bool done = false; !done;) {
      int32_t written = 0;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return rowsWritten != told || turn == blocks || stop; });
        written = rowsWritten;
        done = turn == blocks || stop;
      }
      for (; told < written; ++told) {
        if (progress) progress->OnStep();
      }
    }
  } catch (...) {
    stopAndJoin();
    throw;
  }
  stopAndJoin();
  if (!failure) return;
  bool shortOfMemory = false;
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    shortOfMemory = true;
  } catch (...) {
  }
  // The blocks before `turn` are written whole, none after it.
  if (!shortOfMemory || failedWriting) std::rethrow_exception(failure);
  const int32_t first = turn * blockRows;
  CReportWriter writer(result, plain, html, false);
  if (frame && turn == 0) writer.Start();
  result.ForEachRow(firstRow + first, rows - first, [&writer, progress](const CProductRow& row) {
    writer.Row(row);
    if (progress) progress->OnStep();
  });
  if (frame) writer.End();
  writer.Flush();
}

unsigned ThreadsOf(const ReportWork& work) {
  return work.threads != 0 ? work.threads : std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

}  // namespace

void WriteReport(const CCombinationResult& result, IReportSink* plain, IReportSink* html, IProgressNotices* progress,
                 ReportWork work) {
  const unsigned threads = ThreadsOf(work);
  const int32_t blockRows = work.blockRows > 0 ? work.blockRows : html ? kHtmlBlockRows : kPlainBlockRows;
  if (threads > 1 && result.RowCount() > blockRows) {
    WriteReportInBlocks(result, plain, html, progress, threads, blockRows, 1, result.RowCount(), true);
    return;
  }
  CReportWriter writer(result, plain, html);
  result.ForEachRow([&writer](const CProductRow& row) { writer.Row(row); }, progress);
  writer.Finish();
}

void WriteReport(const CCombinationResult& result, IReportSink* plain, IReportSink* html, IProgressNotices* progress) {
  WriteReport(result, plain, html, progress, ReportWork{});
}

ReportTexts WriteReport(const CCombinationResult& result, IProgressNotices* progress, ReportWork work) {
  CStringReportSink plain, html;
  WriteReport(result, &plain, &html, progress, work);
  return {plain.Take(), html.Take()};
}

namespace {

// Finds the line starts in the pieces of a report.
class CLineStartSink : public IReportSink {
 public:
  explicit CLineStartSink(std::vector<size_t>& starts) : m_starts(starts) {}
  void Write(std::string_view bytes) override {
    for (size_t at = 0; at < bytes.size();) {
      if (m_lineStart) m_starts.push_back(m_size + at);
      const void* lf = std::memchr(bytes.data() + at, '\n', bytes.size() - at);
      m_lineStart = lf != nullptr;
      at = lf != nullptr ? static_cast<size_t>(static_cast<const char*>(lf) - bytes.data()) + 1 : bytes.size();
    }
    m_size += bytes.size();
  }
  size_t Size() const { return m_size; }

 private:
  std::vector<size_t>& m_starts;
  size_t m_size = 0;
  bool m_lineStart = true;
};

// The lines of a text that ends with a line end.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t lf = text.find('\n', at);
    const size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
    lines.push_back(text.substr(at, end - at));
    at = end;
  }
  return lines;
}

// Hands what it receives on as it is.
class CEachSink : public IReportSink {
 public:
  explicit CEachSink(const std::function<void(std::string_view)>& each) : m_each(each) {}
  void Write(std::string_view bytes) override { m_each(bytes); }

 private:
  const std::function<void(std::string_view)>& m_each;
};

// Appends what it receives to a string.
class CAppendingSink : public IReportSink {
 public:
  explicit CAppendingSink(std::string& out) : m_out(out) {}
  void Write(std::string_view bytes) override { m_out.append(bytes); }

 private:
  std::string& m_out;
};

}  // namespace

CReportLines::CReportLines(const CCombinationResult& result, IProgressNotices* progress) : m_result(result) {
  // The rows, the three lines before them and the rule after them.
  m_starts.reserve(static_cast<size_t>(result.RowCount()) + 4);
  CLineStartSink sink(m_starts);
  WriteReport(m_result, &sink, nullptr, progress);
  m_size = sink.Size();
}

void CReportLines::AppendLines(size_t first, size_t count, std::string& out) const {
  const size_t rows = static_cast<size_t>(m_result.RowCount());
  const size_t end = std::min(first + count, m_starts.size());
  if (first >= end) return;
  // A range holds few rows: small pieces.
  constexpr size_t kPieceBytes = size_t{64} << 10;
  CAppendingSink sink(out);
  CReportWriter writer(m_result, &sink, nullptr, false, kPieceBytes);
  const std::vector<std::string_view> head = Lines(writer.Frame().plainStart);
  for (size_t line = first; line < std::min(end, head.size()); ++line) out.append(head[line]);
  const size_t firstRow = std::max(first, head.size()) - head.size();
  const size_t lastRow = std::min(end - head.size(), rows);
  if (end > head.size() && firstRow < lastRow) {
    m_result.ForEachRow(static_cast<int32_t>(firstRow + 1), static_cast<int32_t>(lastRow - firstRow),
                        [&writer](const CProductRow& row) { writer.Row(row); });
  }
  writer.Finish();
  if (end == m_starts.size() && end > head.size() + rows) out.append(writer.Frame().plainEnd);
}

void CReportLines::ForEachLinePiece(size_t first, size_t count,
                                    const std::function<void(std::string_view)>& each) const {
  const size_t rows = static_cast<size_t>(m_result.RowCount());
  const size_t end = std::min(first + count, m_starts.size());
  // The rule and heads before the rows take three lines.
  constexpr size_t kHeadLines = 3;
  const size_t firstRow = std::max(first, kHeadLines) - kHeadLines;
  const size_t lastRow = end > kHeadLines ? std::min(end - kHeadLines, rows) : 0;
  const unsigned threads = ThreadsOf(ReportWork{});
  if (threads < 2 || firstRow >= lastRow || lastRow - firstRow <= static_cast<size_t>(kPlainBlockRows)) {
    IReportLines::ForEachLinePiece(first, count, each);
    return;
  }
  std::string frame;
  if (first < kHeadLines) {
    AppendLines(first, kHeadLines - first, frame);
    each(frame);
  }
  CEachSink sink(each);
  WriteReportInBlocks(m_result, &sink, nullptr, nullptr, threads, kPlainBlockRows, static_cast<int32_t>(firstRow + 1),
                      static_cast<int32_t>(lastRow - firstRow), false);
  if (end > kHeadLines + rows) {
    frame.clear();
    AppendLines(kHeadLines + rows, end - kHeadLines - rows, frame);
    each(frame);
  }
}

bool IsHtmlReportName(std::string_view path) { return FileNameEndsWith(path, "html") || FileNameEndsWith(path, "htm"); }

std::string AddSubscriptTags(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  AppendSubscriptTags(out, text, false);
  return out;
}

}  // namespace combicalc
