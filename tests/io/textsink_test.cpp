#include "io/textsink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace combicalc {
namespace {

// Keeps every piece apart.
struct PieceSink : ITextSink {
  void Write(std::string_view bytes) override { pieces.emplace_back(bytes); }
  std::vector<std::string> pieces;
};

TEST(BufferedWriter, PiecesEndAtRecordsAndHoldEverything) {
  struct Case {
    const char* name;
    std::size_t pieceBytes;
    std::vector<std::string> records;
    std::vector<std::string> pieces;  // what reaches the sink, Flush included
  };
  const std::string big(200000, 'x');  // longer than the buffer: it grows
  // Full pieces of the default size from a buffer that starts small: a piece
  // is handed on by the record that takes it to a megabyte, not before.
  const std::string line(1000, 'r');
  const std::vector<std::string> lines(2500, line);
  std::string megabyte;
  for (int i = 0; i < 1049; ++i) megabyte += line;
  const std::string rest(402 * line.size(), 'r');
  const Case cases[] = {
      {"nothing", 8, {}, {}},
      {"below a piece: only Flush hands it on", 8, {"ab\r\n", "cd\r\n"}, {"ab\r\ncd\r\n"}},
      {"a piece as soon as a record fills it", 8, {"abcd", "efgh", "ij"}, {"abcdefgh", "ij"}},
      {"a record never cut", 4, {"abcdefghij", "k"}, {"abcdefghij", "k"}},
      {"a record larger than the buffer", 8, {"ab", big, "cd"}, {"ab" + big, "cd"}},
      {"empty records add nothing", 8, {"", "", "abc"}, {"abc"}},
      {"megabyte pieces", CBufferedWriter::kPieceBytes, lines, {megabyte, megabyte, rest}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PieceSink sink;
    CBufferedWriter writer(sink, c.pieceBytes);
    for (const std::string& record : c.records) {
      writer.Append(record);
      writer.EndRecord();
    }
    writer.Flush();
    writer.Flush();  // a second Flush hands on no empty piece
    EXPECT_EQ(sink.pieces, c.pieces);
    EXPECT_EQ(writer.Size(), 0U);
  }
}

TEST(BufferedWriter, AppendsOfEveryKind) {
  CStringSink sink;
  CBufferedWriter writer(sink, 4);
  writer.Append('<');
  writer.AppendRightAligned("ab", 5);
  writer.AppendRightAligned("abcde", 5);
  writer.AppendRightAligned("abcdefg", 5);  // longer: whole, no blank
  writer.AppendRepeated('-', 3);
  writer.AppendRepeated('-', 0);
  char* room = writer.Reserve(100000);
  room[0] = '1';
  room[1] = '2';
  writer.Commit(room + 2);
  writer.Append(std::string_view());
  EXPECT_EQ(writer.Size(), 23U);
  EXPECT_TRUE(sink.Text().empty()) << "nothing before a record ends";
  writer.EndRecord();
  EXPECT_EQ(sink.Text(), "<   ababcdeabcdefg---12");
  writer.Append("dropped");
  EXPECT_EQ(writer.Size(), 7U);
}

TEST(HtmlEscaper, EscapesTheThreeMarkupBytesOnly) {
  struct Case {
    std::string text;
    std::string html;
  };
  const Case cases[] = {
      {"", ""},
      {"C6H12O6", "C6H12O6"},
      {"a&b", "a&amp;b"},
      {"<>", "&lt;&gt;"},
      {"&&x>", "&amp;&amp;x&gt;"},
      {"P>1", "P&gt;1"},
      {"\"'", "\"'"},  // quotes stay: the text is never inside an attribute
      // GBK: trail bytes from 0x40 up, never one of the three.
      {"\xD6\x40<\xB1\x7E", "\xD6\x40&lt;\xB1\x7E"},
      {"\xE7\x94\xB2>", "\xE7\x94\xB2&gt;"},  // UTF-8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(HtmlEscaped(c.text), c.html);
    std::string appended = "x";
    AppendHtmlEscaped(appended, c.text);
    EXPECT_EQ(appended, "x" + c.html);
    CStringSink sink;
    CBufferedWriter writer(sink);
    AppendHtmlEscaped(writer, c.text);
    writer.Flush();
    EXPECT_EQ(sink.Text(), c.html);
  }
}

}  // namespace
}  // namespace combicalc
