#include "gbkstring.h"

#include "chem/gbk.h"

namespace combicalc {

QString GbkToQString(std::string_view gbk) {
  const std::string utf8 = GbkToUtf8(gbk);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string QStringToGbk(const QString& text) {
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
