#pragma once
// What both dialogs share: their font, the program's icon, and the conversion
// of dialog units into pixels.

#include <QFont>
#include <QIcon>
#include <QRect>

namespace combicalc {

// The dialogs' font: 9 point "WenQuanYi Zen Hei", or another installed CJK
// font when that one is missing, so that Chinese never shows as empty boxes.
QFont DialogFont();

// The font of the report view: the monospaced cut of the dialogs' CJK font, so
// that Latin letters fill their half-width cells as the Chinese ones fill two.
QFont ReportFont();

// The program's icon, in the sizes that the resources hold.
QIcon ProgramIcon();

// Qt's own texts in Chinese (qtbase_zh_CN: the file dialogs' columns and
// buttons, the context menus of text fields), installed once into the running
// application. False when the translation file is not installed; Qt's texts
// then stay English.
bool InstallQtTranslations();

// The base units of a font by which dialog units become pixels, computed as
// the dialog manager of the program's first platform does: the average width
// of "A"-"Z" and "a"-"z" in whole pixels, and the font's height.
struct DialogBaseUnits {
  int avgCharWidth = 1;
  int charHeight = 1;

  static DialogBaseUnits Of(const QFont& font);
  // Horizontal dialog units (a quarter of the average width) and vertical ones
  // (an eighth of the height) in pixels, rounded to the nearest.
  int X(int units) const;
  int Y(int units) const;
  // A rectangle given in dialog units, each of its four numbers converted.
  QRect Rect(int x, int y, int width, int height) const;
};

}  // namespace combicalc
