#include "gbk.h"

#include <iconv.h>
#include <cerrno>

namespace combicalc {
namespace {

// A conversion descriptor, opened once per thread and direction: opening one
// loads the character tables, which costs far more than converting a message
// or an entry.
class Iconv {
 public:
  Iconv(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
  ~Iconv() {
    if (ok()) iconv_close(m_cd);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

  // Converts as much as it can; returns the number of input bytes consumed.
  // Each call starts from the initial state, whatever the last one left.
  size_t Convert(std::string_view in, std::string& out) {
    iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    char buffer[4096];
    while (inLeft > 0) {
      char* outPtr = buffer;
      size_t outLeft = sizeof buffer;
      const size_t rc = iconv(m_cd, &inPtr, &inLeft, &outPtr, &outLeft);
      out.append(buffer, sizeof buffer - outLeft);
      if (rc == static_cast<size_t>(-1) && errno != E2BIG) break;
    }
    return in.size() - inLeft;
  }

 private:
  iconv_t m_cd;
};

Iconv& ToGbk() {
  thread_local Iconv cd("GBK", "UTF-8");
  return cd;
}

Iconv& FromGbk() {
  thread_local Iconv cd("UTF-8", "GBK");
  return cd;
}

}  // namespace

bool ReplaceBulletsUtf8(std::string& utf8) {
  constexpr std::string_view kBullet = "\xE2\x80\xA2";
  constexpr std::string_view kMiddleDot = "\xC2\xB7";
  size_t at = utf8.find(kBullet);
  if (at == std::string::npos) return false;
  for (; at != std::string::npos; at = utf8.find(kBullet, at + kMiddleDot.size())) {
    utf8.replace(at, kBullet.size(), kMiddleDot);
  }
  return true;
}

std::optional<std::string> Utf8ToGbk(std::string_view utf8) {
  Iconv& cd = ToGbk();
  if (!cd.ok()) return std::nullopt;
  std::string bestFit;
  if (utf8.find("\xE2\x80\xA2") != std::string_view::npos) {
    bestFit.assign(utf8);
    ReplaceBulletsUtf8(bestFit);
    utf8 = bestFit;
  }
  std::string out;
  out.reserve(utf8.size());
  if (cd.Convert(utf8, out) != utf8.size()) return std::nullopt;
  return out;
}

std::string GbkToUtf8(std::string_view gbk) {
  Iconv& cd = FromGbk();
  std::string out;
  out.reserve(gbk.size() + gbk.size() / 2);
  while (!gbk.empty()) {
    if (!cd.ok()) {
      out.append("\xEF\xBF\xBD");
      gbk.remove_prefix(1);
      continue;
    }
    const size_t used = cd.Convert(gbk, out);
    gbk.remove_prefix(used);
    if (!gbk.empty()) {
      // An invalid or truncated sequence: replace one byte and go on.
      out.append("\xEF\xBF\xBD");
      gbk.remove_prefix(1);
    }
  }
  return out;
}

}  // namespace combicalc

namespace combicalc {

std::string TextGbk(std::string_view utf8) {
  auto gbk = Utf8ToGbk(utf8);
  return gbk ? std::move(*gbk) : std::string(utf8);
}

}  // namespace combicalc

namespace combicalc {

std::string QuotableGbk(std::string_view gbk) {
  std::string out(gbk);
  GbkWalker walker;
  bool pendingLead = false;
  for (const char c : gbk) {
    const auto b = static_cast<unsigned char>(c);
    pendingLead = !walker.Next(b) && IsGbkLeadByte(b);
  }
  if (pendingLead) out.back() = '?';
  return out;
}

}  // namespace combicalc
