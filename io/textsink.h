#pragma once
// Text written in pieces: where the pieces go (a sink), the one buffered writer
// that gathers many small appends into large pieces, and the one HTML escaper.

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "io/file.h"

namespace combicalc {

// Receives a text in pieces, in order.
class ITextSink {
 public:
  virtual ~ITextSink() = default;
  virtual void Write(std::string_view bytes) = 0;
};

// Keeps what it receives in a string.
class CStringSink : public ITextSink {
 public:
  void Write(std::string_view bytes) override { m_text.append(bytes); }
  const std::string& Text() const { return m_text; }
  std::string Take() { return std::move(m_text); }

 private:
  std::string m_text;
};

// Writes what it receives through a safe file writer; after the first failed
// write the rest is dropped, and the writer keeps the reason.
class CFileSink : public ITextSink {
 public:
  explicit CFileSink(CSafeFileWriter& writer) : m_writer(writer) {}
  void Write(std::string_view bytes) override {
    if (m_ok) m_ok = m_writer.Write(bytes);
  }
  bool Ok() const { return m_ok; }

 private:
  CSafeFileWriter& m_writer;
  bool m_ok = true;
};

// Gathers appended text in one buffer and hands it to a sink in pieces of
// about pieceBytes, each ending where a record ends (EndRecord), so that no
// piece cuts a line or a character in two. A record longer than the buffer
// makes the buffer grow; so does a text that outgrows the buffer's small
// first size, on its way to a full piece. What is appended after the last
// EndRecord reaches the sink only with Flush; the destructor drops it (a writer left by an
// exception leaves its sink as it was after the last piece). With
// kOnlyOnFlush as the piece size, text reaches the sink only with Flush.
class CBufferedWriter {
 public:
  static constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
  static constexpr std::size_t kOnlyOnFlush = static_cast<std::size_t>(-1);

  explicit CBufferedWriter(ITextSink& sink, std::size_t pieceBytes = kPieceBytes);
  CBufferedWriter(const CBufferedWriter&) = delete;
  CBufferedWriter& operator=(const CBufferedWriter&) = delete;

  void Append(std::string_view bytes) {
    if (bytes.size() > Free()) Grow(bytes.size());
    // An empty view may have no data at all, which memcpy must not be given.
    if (!bytes.empty()) std::memcpy(m_end, bytes.data(), bytes.size());
    m_end += bytes.size();
  }
  void Append(char c) {
    if (Free() == 0) Grow(1);
    *m_end++ = c;
  }
  void AppendRepeated(char c, std::size_t count) {
    if (count > Free()) Grow(count);
    std::memset(m_end, c, count);
    m_end += count;
  }
  // text right-aligned in width columns, blanks before it; a longer text whole.
  void AppendRightAligned(std::string_view text, std::size_t width) {
    if (text.size() < width) AppendRepeated(' ', width - text.size());
    Append(text);
  }

  // Room for at least `bytes` more bytes: write them from the pointer returned,
  // then Commit the end of what was written (at most that pointer + bytes).
  char* Reserve(std::size_t bytes) {
    if (bytes > Free()) Grow(bytes);
    return m_end;
  }
  void Commit(char* end) { m_end = end; }

  // Ends a record; a full piece goes to the sink.
  void EndRecord() {
    if (Size() >= m_pieceBytes) Flush();
  }
  // Hands everything appended so far to the sink (nothing when it is empty).
  void Flush();

  // Bytes appended and not yet handed to the sink.
  std::size_t Size() const { return static_cast<std::size_t>(m_end - m_buffer.get()); }

 private:
  std::size_t Free() const { return static_cast<std::size_t>(m_limit - m_end); }
  // The size a buffer grows to for a full piece and the record that ends it.
  std::size_t Ceiling() const;
  // Makes room for `bytes` more bytes, keeping what is buffered.
  void Grow(std::size_t bytes);

  ITextSink& m_sink;
  std::size_t m_pieceBytes;
  std::unique_ptr<char[]> m_buffer;
  char* m_end = nullptr;
  char* m_limit = nullptr;
};

// Calls append with the pieces of text as HTML: runs of bytes as they are, and
// "&amp;", "&lt;" and "&gt;" for "&", "<" and ">". Works on GBK and UTF-8
// alike: neither has those bytes inside a multi-byte character (a GBK trail
// byte is at least 0x40).
// (Not named emit: Qt defines that word away in the files of the desktop layer.)
template <class Append>
void ForEachHtmlEscapedPiece(std::string_view text, Append&& append) {
  std::size_t copied = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::string_view entity;
    switch (text[i]) {
      case '&':
        entity = "&amp;";
        break;
      case '<':
        entity = "&lt;";
        break;
      case '>':
        entity = "&gt;";
        break;
      default:
        continue;
    }
    if (i > copied) append(text.substr(copied, i - copied));
    append(entity);
    copied = i + 1;
  }
  if (copied < text.size()) append(text.substr(copied));
}

// Appends text as HTML (see ForEachHtmlEscapedPiece).
void AppendHtmlEscaped(std::string& out, std::string_view text);
void AppendHtmlEscaped(CBufferedWriter& out, std::string_view text);
// The text as HTML.
std::string HtmlEscaped(std::string_view text);

}  // namespace combicalc
