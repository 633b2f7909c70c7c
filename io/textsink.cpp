#include "textsink.h"

#include <algorithm>
#include <cstdint>

namespace combicalc {
namespace {

// Room beyond a full piece, so that the record that fills it rarely needs the
// buffer to grow.
constexpr std::size_t kSlackBytes = std::size_t{64} << 10;
// The buffer's first size: a short text (a report of a few rows) never has
// the megabyte of a full piece allocated and released.
constexpr std::size_t kFirstBytes = std::size_t{16} << 10;

}  // namespace

CBufferedWriter::CBufferedWriter(ITextSink& sink, std::size_t pieceBytes)
    : m_sink(sink), m_pieceBytes(std::max<std::size_t>(pieceBytes, 1)) {
  const std::size_t capacity = std::min(Ceiling(), kFirstBytes);
  m_buffer = std::make_unique_for_overwrite<char[]>(capacity);
  m_end = m_buffer.get();
  m_limit = m_end + capacity;
}

std::size_t CBufferedWriter::Ceiling() const {
  return m_pieceBytes > SIZE_MAX - kSlackBytes ? SIZE_MAX : m_pieceBytes + kSlackBytes;
}

void CBufferedWriter::Flush() {
  if (Size() == 0) return;
  m_sink.Write(std::string_view(m_buffer.get(), Size()));
  m_end = m_buffer.get();
}

void CBufferedWriter::Grow(std::size_t bytes) {
  const std::size_t size = Size();
  // Doubling up to a full piece and its slack; past that only for a record
  // longer than the buffer.
  const std::size_t current = static_cast<std::size_t>(m_limit - m_buffer.get());
  const std::size_t doubled = current < Ceiling() ? std::min(2 * current, Ceiling()) : 2 * current;
  const std::size_t capacity = std::max(doubled, size + bytes);
  auto buffer = std::make_unique_for_overwrite<char[]>(capacity);
  if (size > 0) std::memcpy(buffer.get(), m_buffer.get(), size);
  m_buffer = std::move(buffer);
  m_end = m_buffer.get() + size;
  m_limit = m_buffer.get() + capacity;
}

void AppendHtmlEscaped(std::string& out, std::string_view text) {
  ForEachHtmlEscapedPiece(text, [&out](std::string_view piece) { out.append(piece); });
}

void AppendHtmlEscaped(CBufferedWriter& out, std::string_view text) {
  ForEachHtmlEscapedPiece(text, [&out](std::string_view piece) { out.Append(piece); });
}

std::string HtmlEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendHtmlEscaped(out, text);
  return out;
}

}  // namespace combicalc
