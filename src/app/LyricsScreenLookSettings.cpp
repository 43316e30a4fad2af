#include "app/LyricsScreenLookSettings.h"

#include <QFile>

#include "app/IniFile.h"

namespace zelbrin {

namespace {

const QString kSection = QStringLiteral("LyricsScreen");

struct ColourKey {
  const char* key;
  QColor LyricsScreenLook::*colour;
};
constexpr ColourKey kColours[] = {{"Background", &LyricsScreenLook::background},
                                  {"Text", &LyricsScreenLook::text},
                                  {"Sung", &LyricsScreenLook::sung},
                                  {"Preview", &LyricsScreenLook::preview}};

}  // namespace

LyricsScreenLook LoadLyricsScreenLook(const QString& settingsPath) {
  LyricsScreenLook look;
  IniFile ini;
  if (!ini.Load(settingsPath)) return look;
  for (const ColourKey& c : kColours) {
    const QByteArray value = ini.Value(kSection, QString::fromLatin1(c.key)).value_or(QByteArray()).trimmed();
    // Only the form the dialog writes: QColor would also take names and other forms.
    const QColor colour = QColor::fromString(QLatin1StringView(value));
    if (value.size() == 7 && value.startsWith('#') && colour.isValid()) look.*c.colour = colour;
  }
  const QString family =
      QString::fromUtf8(ini.Value(kSection, QStringLiteral("Font")).value_or(QByteArray()));
  if (!family.trimmed().isEmpty()) look.fontFamily = family.trimmed();
  look.bold = ini.IntValue(kSection, QStringLiteral("Bold"), look.bold ? 1 : 0) != 0;
  // A file name is bytes, as the system gives it.
  look.picture = QFile::decodeName(ini.Value(kSection, QStringLiteral("Picture")).value_or(QByteArray()));
  return look;
}

bool SaveLyricsScreenLook(const QString& settingsPath, const LyricsScreenLook& look) {
  IniFile ini;
  if (!ini.Load(settingsPath)) return false;
  for (const ColourKey& c : kColours)
    ini.SetValue(kSection, QString::fromLatin1(c.key), (look.*c.colour).name(QColor::HexRgb).toLatin1());
  ini.SetValue(kSection, QStringLiteral("Font"), look.fontFamily.toUtf8());
  ini.SetValue(kSection, QStringLiteral("Bold"), look.bold ? "1" : "0");
  // A line break would end the entry early; such a name is not kept.
  const QByteArray picture = QFile::encodeName(look.picture);
  ini.SetValue(kSection, QStringLiteral("Picture"),
               picture.contains('\n') || picture.contains('\r') ? QByteArray() : picture);
  return ini.Save(settingsPath);
}

}  // namespace zelbrin
