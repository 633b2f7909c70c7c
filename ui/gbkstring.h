#pragma once
// The one place where the program's GBK texts meet Qt's Unicode strings.

#include <QString>
#include <string>
#include <string_view>

namespace combicalc {

// GBK bytes to a QString; a byte that does not start a valid character becomes U+FFFD.
QString GbkToQString(std::string_view gbk);

// A QString to GBK bytes. Characters that GBK cannot hold become "?".
std::string QStringToGbk(const QString& text);

// One of the program's own texts (UTF-8 in the source) as a QString.
inline QString UiText(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace combicalc
