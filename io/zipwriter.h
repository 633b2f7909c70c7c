#pragma once
// A ZIP archive written front to back, for the XLSX tables: each member is
// deflated by zlib as its bytes come and followed by a data descriptor (its
// CRC and sizes), and the central directory ends the archive. Nothing is
// written twice and nothing is sought back, so the archive goes straight into
// any byte stream (the safe writer's temporary file, a pipe) without a copy or
// a temporary file of its own.
//
// Members and archive stay below 4 GiB (no ZIP64 records); a larger one is
// refused with EFBIG.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct z_stream_s;

namespace combicalc {

class CZipWriter {
 public:
  // Receives the archive's bytes in order; returns false when it cannot take
  // them (its owner knows why), which fails the call that wrote them.
  using Output = std::function<bool(std::string_view bytes)>;

  // level: zlib's deflate level, 1 (fastest) to 9, for every member.
  CZipWriter(Output output, int level);
  ~CZipWriter();
  CZipWriter(const CZipWriter&) = delete;
  CZipWriter& operator=(const CZipWriter&) = delete;

  // Starts a member named name (ASCII, '/' between folders); ends the one
  // before if it is still open.
  [[nodiscard]] bool BeginMember(std::string_view name);
  // Deflates bytes into the open member.
  [[nodiscard]] bool Write(std::string_view bytes);
  // Ends the open member: the rest of its deflated bytes and its descriptor.
  [[nodiscard]] bool EndMember();
  // Ends the archive with the central directory. The writer takes nothing more.
  [[nodiscard]] bool Finish();

  // Why a call failed: 0 while none did, kOutputRefused when Output returned
  // false, EFBIG for a member or archive of 4 GiB or more, ENOMEM when zlib
  // found no memory, EINVAL for a call out of order.
  int Error() const { return m_error; }
  static constexpr int kOutputRefused = -1;

 private:
  struct Member {
    std::string name;
    uint32_t crc = 0;
    uint64_t compressed = 0;
    uint64_t size = 0;
    uint64_t offset = 0;  // of its local header
  };

  bool Fail(int error);
  bool Emit(std::string_view bytes);
  bool Deflate(int flush);
  uint16_t Flags() const;

  Output m_output;
  int m_level;
  std::unique_ptr<z_stream_s> m_zip;  // null when zlib could not start
  bool m_open = false;                // a member is being written
  bool m_finished = false;
  int m_error = 0;
  uint64_t m_offset = 0;  // bytes emitted so far
  uint16_t m_time = 0;    // MS-DOS time and date of every member
  uint16_t m_date = 0;
  std::vector<Member> m_members;
  std::vector<unsigned char> m_out;
};

}  // namespace combicalc
