#include "gbkstring.h"

#include <algorithm>

#include "io/gbk.h"

namespace combicalc {

// ASCII reads the same in GBK, UTF-8 and Latin-1. Most texts of the dialog are
// ASCII (formulas, numbers, counts), and every command copies all its fields
// both ways several times; a converter opened for each copy made an import of
// 10,000 lines spend most of its time opening and closing converters.
QString GbkToQString(std::string_view gbk) {
  if (std::all_of(gbk.begin(), gbk.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return QString::fromLatin1(gbk.data(), static_cast<qsizetype>(gbk.size()));
  }
  const std::string utf8 = GbkToUtf8(gbk);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string QStringToGbk(const QString& text) {
  if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; })) {
    const QByteArray ascii = text.toLatin1();
    return std::string(ascii.constData(), static_cast<size_t>(ascii.size()));
  }
  const QByteArray utf8 = text.toUtf8();
  if (auto gbk = Utf8ToGbk(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())))) return *gbk;
  // Convert character by character so that only the unrepresentable ones are lost.
  std::string out;
  for (qsizetype i = 0; i < text.size();) {
    const qsizetype len = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const QByteArray one = text.mid(i, len).toUtf8();
    if (auto gbk = Utf8ToGbk(std::string_view(one.constData(), static_cast<size_t>(one.size())))) {
      out += *gbk;
    } else {
      out += '?';
    }
    i += len;
  }
  return out;
}

}  // namespace combicalc
