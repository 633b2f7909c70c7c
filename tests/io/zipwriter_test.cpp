#include "io/zipwriter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

namespace combicalc {
namespace {

namespace fs = std::filesystem;

struct Member {
  std::string name;
  std::vector<std::string> pieces;  // written one Write each
};

std::string Joined(const Member& member) {
  std::string all;
  for (const std::string& piece : member.pieces) all += piece;
  return all;
}

// The archive's bytes, or what came out before a failure.
std::string Archive(const std::vector<Member>& members, int level) {
  std::string bytes;
  CZipWriter zip(
      [&bytes](std::string_view piece) {
        bytes += piece;
        return true;
      },
      level);
  for (const Member& member : members) {
    EXPECT_TRUE(zip.BeginMember(member.name));
    for (const std::string& piece : member.pieces) EXPECT_TRUE(zip.Write(piece));
  }
  EXPECT_TRUE(zip.Finish());
  EXPECT_EQ(zip.Error(), 0);
  return bytes;
}

// What a command prints, and its exit status.
std::string Command(const std::string& command, int& status) {
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  if (pipe == nullptr) {
    status = -1;
    return out;
  }
  char buffer[65536];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  status = pclose(pipe);
  return out;
}

class ZipWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    path = (fs::temp_directory_path() / ("combicalc-zip-" + std::to_string(::getpid()) + ".zip")).string();
  }
  void TearDown() override { fs::remove(path); }
  void Save(const std::string& bytes) const { std::ofstream(path, std::ios::binary) << bytes; }
  std::string Unzip(const std::string& options, int& status) const {
    return Command("unzip " + options + " '" + path + "' 2>&1", status);
  }
  std::string path;
};

std::string Incompressible(size_t size) {
  std::mt19937 random(7);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// unzip finds every archive whole, with its members in order and their bytes
// as written, whatever the pieces they were written in.
TEST_F(ZipWriter, UnzipReadsBackEveryMember) {
  std::vector<std::string> manyPieces;
  for (size_t i = 0; i < 1000; ++i) manyPieces.push_back(std::string(i % 97, static_cast<char>('a' + i % 26)));
  const struct {
    const char* what;
    std::vector<Member> members;
  } kCases[] = {
      {"one empty member", {{"empty.txt", {}}}},
      {"one short text", {{"a.xml", {"<a>text</a>"}}}},
      {"folders in the names, several members",
       {{"[Content_Types].xml", {"<Types/>"}}, {"_rels/.rels", {"<R/>", ""}}, {"xl/worksheets/sheet1.xml", {"x"}}}},
      {"a thousand pieces", {{"pieces", manyPieces}}},
      // Larger than the output buffer even after deflating.
      {"3 MB that do not compress, then text", {{"random.bin", {Incompressible(3 << 20), "tail"}}, {"b", {"b"}}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Save(Archive(c.members, 1));
    int status = 0;
    const std::string test = Unzip("-t", status);
    EXPECT_EQ(status, 0) << test;
    EXPECT_NE(test.find("No errors detected"), std::string::npos) << test;
    std::string names;
    for (const Member& member : c.members) names += member.name + "\n";
    EXPECT_EQ(Unzip("-Z1", status), names);
    for (const Member& member : c.members) {
      // unzip takes [ and ] in a name as a pattern.
      std::string pattern;
      for (const char ch : member.name) pattern += ch == '[' || ch == ']' ? std::string("\\") + ch : std::string(1, ch);
      const std::string bytes = Command("unzip -p '" + path + "' '" + pattern + "'", status);
      EXPECT_EQ(status, 0);
      EXPECT_TRUE(bytes == Joined(member)) << member.name << ": " << bytes.size() << " bytes";
    }
  }
}

TEST_F(ZipWriter, AnArchiveWithoutMembersIsItsEndRecord) {
  const std::string bytes = Archive({}, 1);
  EXPECT_EQ(bytes, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
}

uint16_t Read16(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// The deflate level is what zlib uses and what the headers tell: unzip -v
// shows it (S super fast, F fast, N normal, X maximum), and the sizes are
// those of zlib at that level.
TEST_F(ZipWriter, StoresTheLevelItDeflatesAt) {
  std::string text;
  for (int i = 0; i < 20000; ++i)
    text += "<c r=\"A" + std::to_string(i) + "\"><v>" + std::to_string(i * 7919 % 1000) + "</v></c>";
  const struct {
    int level;
    uint16_t flags;  // data descriptor (8) and the level bits
    const char* shown;
  } kCases[] = {{1, 0x0E, "Defl:S"}, {2, 0x0C, "Defl:F"}, {6, 0x08, "Defl:N"}, {9, 0x0A, "Defl:X"}};
  std::vector<size_t> sizes;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.level);
    const std::string bytes = Archive({{"sheet.xml", {text}}}, c.level);
    EXPECT_EQ(Read16(bytes, 6), c.flags) << "the local header";
    const size_t central = bytes.find(std::string("PK\x01\x02", 4));
    ASSERT_NE(central, std::string::npos);
    EXPECT_EQ(Read16(bytes, central + 8), c.flags) << "the central directory";
    Save(bytes);
    int status = 0;
    EXPECT_NE(Unzip("-v", status).find(c.shown), std::string::npos);
    sizes.push_back(bytes.size());
  }
  EXPECT_GT(sizes[0], sizes[2]) << "level 1 deflates less than the default level";
}

// A refused write fails that call and every later one, and nothing more is
// given to the output; calls out of order are refused.
TEST(ZipWriterFaults, RefusedOutputAndCallsOutOfOrder) {
  for (int refuseAt = 1; refuseAt <= 4; ++refuseAt) {
    SCOPED_TRACE(refuseAt);
    int calls = 0;
    CZipWriter zip([&calls, refuseAt](std::string_view) { return ++calls < refuseAt; }, 1);
    // Local header, deflated bytes, descriptor, central directory: four calls.
    const bool ok = zip.BeginMember("a") && zip.Write("text") && zip.EndMember() && zip.Finish();
    EXPECT_FALSE(ok);
    EXPECT_EQ(zip.Error(), CZipWriter::kOutputRefused);
    EXPECT_EQ(calls, refuseAt);
    EXPECT_FALSE(zip.BeginMember("b"));
    EXPECT_EQ(calls, refuseAt);
  }
  const auto ignore = [](std::string_view) { return true; };
  {
    CZipWriter zip(ignore, 1);
    EXPECT_FALSE(zip.Write("before any member"));
    EXPECT_EQ(zip.Error(), EINVAL);
  }
  {
    CZipWriter zip(ignore, 1);
    EXPECT_FALSE(zip.EndMember());
    EXPECT_EQ(zip.Error(), EINVAL);
  }
  {
    CZipWriter zip(ignore, 1);
    EXPECT_TRUE(zip.Finish());
    EXPECT_FALSE(zip.BeginMember("after the end"));
    EXPECT_EQ(zip.Error(), EINVAL);
  }
}

}  // namespace
}  // namespace combicalc
