/*
 * Supplies fonts, icon, Qt translation and pixel geometry to the dialogs. Layout starts with
 * DialogBaseUnits::Of, which measures a font once; X, Y and Rect then scale dialog units by those
 * two numbers, so the units must come from the font the controls use.
 */
#include "dialogunits.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QImageReader>
#include <QLibraryInfo>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTranslator>

// The resources are linked from a static library; nothing would pull them in
// without this reference.
static void InitCombicalcResources() { Q_INIT_RESOURCE(combicalc); }

namespace combicalc {
namespace {

// What the dialog manager's MulDiv does: a * b / c rounded half away from zero.
int MulDiv(int a, int b, int c) {
  const long long product = static_cast<long long>(a) * b;
  // Integer division truncates toward zero, so half the divisor is added with the product's sign:
  // 6 * 7 / 4 gives 44 / 4 = 11, and -6 gives -11.
  return static_cast<int>((product >= 0 ? product + c / 2 : product - c / 2) / c);
}

}  // namespace

QFont DialogFont() {
  QFont font(QStringList{QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Noto Sans CJK SC"),
                         QStringLiteral("Source Han Sans SC"), QStringLiteral("SimSun"),
                         QStringLiteral("Droid Sans Fallback")},
             9);
  return font;
}

QFont ReportFont() {
  QFont font(QStringList{QStringLiteral("WenQuanYi Zen Hei Mono"), QStringLiteral("Noto Sans Mono CJK SC"),
                         QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("monospace")},
             9);
  font.setStyleHint(QFont::Monospace);
  return font;
}

QIcon ProgramIcon() {
  // Must run before the ":/" paths below are looked up.
  InitCombicalcResources();
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    icon.addFile(QStringLiteral(":/icons/combicalc-%1.png").arg(size), QSize(size, size));
  }
  // SVG support is an optional Qt image plugin.
  if (QImageReader::supportedImageFormats().contains("svg")) icon.addFile(QStringLiteral(":/combicalc.svg"));
  return icon;
}

bool InstallQtTranslations() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return false;
  // The interface is Chinese whatever the user's locale, so Qt's texts are too.
  static QTranslator* installed = nullptr;
  if (installed != nullptr && installed->parent() == app) return true;
  auto* translator = new QTranslator(app);
  if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    // The static pointer stays unset, so a later call tries again.
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  installed = translator;
  return true;
}

DialogBaseUnits DialogBaseUnits::Of(const QFont& font) {
  const QFontMetrics metrics(font);
  const int alphabet =
      metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  DialogBaseUnits units;
  // 52 letters divided by 26 give twice the average width; adding 1 before halving rounds it: 390
  // pixels give 15, then 8.
  units.avgCharWidth = (alphabet / 26 + 1) / 2;
  units.charHeight = metrics.height();
  return units;
}

int DialogBaseUnits::X(int units) const { return MulDiv(units, avgCharWidth, 4); }
int DialogBaseUnits::Y(int units) const { return MulDiv(units, charHeight, 8); }
// Position and size round separately, so a right edge can differ from X(x + width): at average
// width 7, X(2) + X(2) is 8 but X(4) is 7.
QRect DialogBaseUnits::Rect(int x, int y, int width, int height) const { return {X(x), Y(y), X(width), Y(height)}; }

}  // namespace combicalc
