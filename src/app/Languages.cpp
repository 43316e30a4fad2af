/*
 * Turns a language choice into a language code and installs the Qt translators for it. A word from
 * the settings becomes a choice in ParseLanguageChoice, EffectiveLanguage resolves that against
 * the desktop's list, and the resulting code is what Install takes. The language in force is one
 * static string shared by all Translations objects, so destroying one sets it back to "de".
 */
#include "app/Languages.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

namespace zelbrin {

QString LanguageChoiceKey(LanguageChoice choice) {
  switch (choice) {
    case LanguageChoice::German:
      return QStringLiteral("de");
    case LanguageChoice::English:
      return QStringLiteral("en");
    case LanguageChoice::Desktop:
      break;
  }
  return QStringLiteral("desktop");
}

LanguageChoice ParseLanguageChoice(const QString& key, bool* ok) {
  const QString word = key.trimmed().toLower();
  if (ok != nullptr) *ok = true;
  if (word == QLatin1String("de")) return LanguageChoice::German;
  if (word == QLatin1String("en")) return LanguageChoice::English;
  if (word == QLatin1String("desktop")) return LanguageChoice::Desktop;
  if (ok != nullptr) *ok = false;
  return LanguageChoice::Desktop;
}

// With {"fr-FR", "de-AT", "en-US"} French is passed over and the result is "de"; an empty list
// gives "en".
QString DesktopLanguage(const QStringList& uiLanguages) {
  for (const QString& name : uiLanguages) {
    // "de", "de-AT", "de_CH.UTF-8"; QLocale reads every one of these forms.
    const QLocale::Language language = QLocale(name).language();
    if (language == QLocale::German) return QStringLiteral("de");
    if (language == QLocale::English) return QStringLiteral("en");
  }
  return QStringLiteral("en");
}

QString EffectiveLanguage(LanguageChoice choice, const QStringList& uiLanguages) {
  // A chosen language's word in the settings file is its language code.
  return choice == LanguageChoice::Desktop ? DesktopLanguage(uiLanguages) : LanguageChoiceKey(choice);
}

namespace {
// Translators are installed into the one application; so is the language they speak.
QString& Installed() {
  static QString language = QStringLiteral("de");
  return language;
}
}  // namespace

QString Translations::Current() {
  return Installed();
}

Translations::~Translations() {
  Remove();
}

void Translations::Remove() {
  // The application keeps only bare pointers, so both translators are taken out before they are
  // deleted.
  if (toolkit) QCoreApplication::removeTranslator(toolkit.get());
  if (program) QCoreApplication::removeTranslator(program.get());
  toolkit.reset();
  program.reset();
  Installed() = QStringLiteral("de");
}

bool Translations::Install(const QString& language) {
  Remove();
  auto qt = std::make_unique<QTranslator>();
  // When no toolkit translation loads, qt is dropped and the result does not depend on it.
  if (qt->load(QStringLiteral("qtbase_") + language, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(qt.get());
    toolkit = std::move(qt);
  }
  if (language == QLatin1String("de")) return true;
  auto own = std::make_unique<QTranslator>();
  if (!own->load(QStringLiteral(":/i18n/zelbrin_") + language)) return false;
  QCoreApplication::installTranslator(own.get());
  // Moving the unique_ptr leaves the translator at the address the application already holds.
  program = std::move(own);
  Installed() = language;
  return true;
}

}  // namespace zelbrin
