/*
 * Streams a ZIP archive through one output callback while keeping in memory just a list of the
 * members written. Bytes passed to Write are counted, added to the member's CRC and run through
 * deflate into a fixed buffer, which Emit hands on while advancing the archive offset. The offset
 * noted when a member begins, and the CRC and sizes summed while it is written, are used again
 * when Finish builds the central directory. The order is BeginMember, Write as often as needed,
 * EndMember, then Finish; the first error sticks and makes later calls return false.
 */
#include "zipwriter.h"

#include <zlib.h>

#include <cerrno>
#include <ctime>
#include <limits>

namespace combicalc {
namespace {

// The records of the ZIP format (PKWARE's APPNOTE), little-endian.
constexpr uint32_t kLocalHeader = 0x04034b50;
constexpr uint32_t kDataDescriptor = 0x08074b50;
constexpr uint32_t kCentralHeader = 0x02014b50;
constexpr uint32_t kEndOfCentralDirectory = 0x06054b50;
constexpr uint16_t kVersion = 20;  // 2.0: deflate, data descriptors
constexpr uint16_t kDeflated = 8;
constexpr uint16_t kHasDataDescriptor = 1 << 3;
// Sizes and offsets are stored in 32 bits, and the value 0xFFFFFFFF itself is the ZIP64 marker, so
// the checks refuse it with >= instead of >.
constexpr uint64_t kLimit = std::numeric_limits<uint32_t>::max();

constexpr size_t kOutBytes = size_t{1} << 18;

void Put16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

// Low half first, low byte first within each half: 0x04034b50 comes out as 50 4B 03 04.
void Put32(std::string& out, uint32_t v) {
  Put16(out, static_cast<uint16_t>(v & 0xFFFF));
  Put16(out, static_cast<uint16_t>(v >> 16));
}

}  // namespace

CZipWriter::CZipWriter(Output output, int level) : m_output(std::move(output)), m_level(level) {
  // The stream passes to m_zip once zlib has accepted it, so the destructor ends an initialised
  // stream or none. After a failure m_zip stays null and BeginMember reports ENOMEM.
  auto zip = std::make_unique<z_stream>();
  // Raw deflate (negative window bits): the ZIP records carry the CRC and sizes.
  if (deflateInit2(zip.get(), level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK) m_zip = std::move(zip);
  m_out.resize(kOutBytes);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) != nullptr && local.tm_year >= 80) {
    // Hours from bit 11, minutes from bit 5, then seconds in steps of two: 13:45:30 gives 26624 +
    // 1440 + 15 = 28079. Years count from 1980, so an earlier clock cannot be expressed.
    m_time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    m_date = static_cast<uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  } else {
    m_date = (1 << 5) | 1;  // 1980-01-01, the earliest date the format holds
  }
}

CZipWriter::~CZipWriter() {
  if (m_zip) deflateEnd(m_zip.get());
}

// Keeps the first error, since later ones would hide the cause, and returns false so that callers
// can return its result directly.
bool CZipWriter::Fail(int error) {
  if (m_error == 0) m_error = error;
  return false;
}

// m_offset moves on after the output has accepted the bytes; the offsets in the central directory
// depend on every byte passing through here.
bool CZipWriter::Emit(std::string_view bytes) {
  if (!m_output(bytes)) return Fail(kOutputRefused);
  m_offset += bytes.size();
  return true;
}

// Used for both the local header and the central record, so the two agree. Level 1 gives 8 | 6 =
// 14, level 6 gives 8, level 9 gives 10.
uint16_t CZipWriter::Flags() const {
  // Bits 1 and 2 tell the deflate level the way unzip -v shows it.
  uint16_t flags = kHasDataDescriptor;
  if (m_level == 1) flags |= 6;
  if (m_level == 2) flags |= 4;
  if (m_level >= 8) flags |= 2;
  return flags;
}

bool CZipWriter::BeginMember(std::string_view name) {
  if (m_error != 0) return false;
  if (m_finished) return Fail(EINVAL);
  if (!m_zip) return Fail(ENOMEM);
  if (m_open && !EndMember()) return false;
  if (m_offset >= kLimit) return Fail(EFBIG);
  // Reuses the stream's memory and level for the new member, with no history from the previous
  // one.
  if (deflateReset(m_zip.get()) != Z_OK) return Fail(EINVAL);
  Member member;
  member.name = name;
  member.offset = m_offset;
  member.crc = static_cast<uint32_t>(crc32(0, nullptr, 0));
  // The CRC and sizes are not known yet: zeros here, the values in the data
  // descriptor after the deflated bytes.
  std::string header;
  Put32(header, kLocalHeader);
  Put16(header, kVersion);
  Put16(header, Flags());
  Put16(header, kDeflated);
  Put16(header, m_time);
  Put16(header, m_date);
  Put32(header, 0);
  Put32(header, 0);
  Put32(header, 0);
  Put16(header, static_cast<uint16_t>(name.size()));
  Put16(header, 0);
  header += name;
  m_members.push_back(std::move(member));
  m_open = true;
  return Emit(header);
}

// Runs deflate until the pending input is consumed or, with Z_FINISH, until the stream has ended.
// The caller sets next_in and avail_in first.
bool CZipWriter::Deflate(int flush) {
  z_stream& z = *m_zip;
  Member& member = m_members.back();
  for (;;) {
    z.next_out = m_out.data();
    z.avail_out = static_cast<uInt>(m_out.size());
    const int result = deflate(&z, flush);
    if (result == Z_STREAM_ERROR) return Fail(EINVAL);
    const size_t produced = m_out.size() - z.avail_out;
    member.compressed += produced;
    if (produced > 0 && !Emit(std::string_view(reinterpret_cast<const char*>(m_out.data()), produced))) return false;
    // Without Z_FINISH, room left in the buffer shows that zlib has nothing more to give; a full
    // buffer may hide more output, so the loop goes round again. Z_BUF_ERROR on such an extra
    // round just means there was nothing left.
    if (flush == Z_FINISH ? result == Z_STREAM_END : z.avail_out != 0) return true;
  }
}

bool CZipWriter::Write(std::string_view bytes) {
  if (m_error != 0) return false;
  if (!m_open) return Fail(EINVAL);
  Member& member = m_members.back();
  member.size += bytes.size();
  // Checked before any of these bytes are deflated, so the 32-bit size field cannot overflow.
  if (member.size >= kLimit) return Fail(EFBIG);
  // zlib counts in uInt: a very large piece goes in parts.
  constexpr size_t kPiece = size_t{1} << 30;
  for (size_t at = 0; at < bytes.size(); at += kPiece) {
    const std::string_view piece = bytes.substr(at, kPiece);
    const auto* data = reinterpret_cast<const Bytef*>(piece.data());
    // The CRC covers the bytes before compression, as the ZIP format asks.
    member.crc = static_cast<uint32_t>(crc32_z(member.crc, data, piece.size()));
    m_zip->next_in = const_cast<Bytef*>(data);  // zlib's interface is not const
    m_zip->avail_in = static_cast<uInt>(piece.size());
    if (!Deflate(Z_NO_FLUSH)) return false;
  }
  return true;
}

bool CZipWriter::EndMember() {
  if (m_error != 0) return false;
  if (!m_open) return Fail(EINVAL);
  m_zip->next_in = nullptr;
  m_zip->avail_in = 0;
  if (!Deflate(Z_FINISH)) return false;
  m_open = false;
  const Member& member = m_members.back();
  // Needs its own check: data that does not compress comes out slightly larger than it went in.
  if (member.compressed >= kLimit) return Fail(EFBIG);
  std::string descriptor;
  Put32(descriptor, kDataDescriptor);
  Put32(descriptor, member.crc);
  Put32(descriptor, static_cast<uint32_t>(member.compressed));
  Put32(descriptor, static_cast<uint32_t>(member.size));
  return Emit(descriptor);
}

bool CZipWriter::Finish() {
  if (m_error != 0) return false;
  if (m_finished) return Fail(EINVAL);
  if (m_open && !EndMember()) return false;
  // The directory begins where the last descriptor ended; the end record points back to this
  // offset.
  const uint64_t start = m_offset;
  std::string directory;
  for (const Member& member : m_members) {
    Put32(directory, kCentralHeader);
    Put16(directory, kVersion);  // made by: MS-DOS attributes, version 2.0
    Put16(directory, kVersion);
    Put16(directory, Flags());
    Put16(directory, kDeflated);
    Put16(directory, m_time);
    Put16(directory, m_date);
    Put32(directory, member.crc);
    Put32(directory, static_cast<uint32_t>(member.compressed));
    Put32(directory, static_cast<uint32_t>(member.size));
    Put16(directory, static_cast<uint16_t>(member.name.size()));
    Put16(directory, 0);  // extra field
    Put16(directory, 0);  // comment
    Put16(directory, 0);  // disk
    Put16(directory, 0);  // internal attributes
    Put32(directory, 0);  // external attributes
    Put32(directory, static_cast<uint32_t>(member.offset));
    directory += member.name;
  }
  // Taken before the end record is appended to the same string, because that record states the
  // size of the central records alone.
  const size_t size = directory.size();
  if (start + size >= kLimit || m_members.size() > 0xFFFF) return Fail(EFBIG);
  Put32(directory, kEndOfCentralDirectory);
  Put16(directory, 0);
  Put16(directory, 0);
  // The member count appears twice, for this disk and for the whole archive; both fields have 16
  // bits, hence the 0xFFFF check above.
  Put16(directory, static_cast<uint16_t>(m_members.size()));
  Put16(directory, static_cast<uint16_t>(m_members.size()));
  Put32(directory, static_cast<uint32_t>(size));
  Put32(directory, static_cast<uint32_t>(start));
  Put16(directory, 0);
  m_finished = true;
  return Emit(directory);
}

}  // namespace combicalc
