#pragma once
// Which language the window speaks, and the translators that make it speak it. The program's
// own texts are written in German, so German needs only the toolkit's translation.
#include <QString>
#include <QStringList>
#include <QTranslator>
#include <memory>

namespace zelbrin {

enum class LanguageChoice { Desktop, German, English };

/// The settings file's word for choice: "desktop", "de" or "en".
QString LanguageChoiceKey(LanguageChoice choice);
/// The choice that key names; Desktop, with ok set to false, for any other word.
LanguageChoice ParseLanguageChoice(const QString& key, bool* ok = nullptr);

/// "de" or "en" for a desktop whose preferred languages are uiLanguages (QLocale's list, best
/// first): the first of them that is German or English; English when none is, because a user
/// who reads neither is likelier to read English.
QString DesktopLanguage(const QStringList& uiLanguages);
/// The language that choice stands for on that desktop: "de" or "en".
QString EffectiveLanguage(LanguageChoice choice, const QStringList& uiLanguages);

/// The translators of one language, installed into the application while this object lives.
class Translations {
 public:
  Translations() = default;
  Translations(const Translations&) = delete;
  Translations& operator=(const Translations&) = delete;
  ~Translations();

  /// Installs the toolkit's translation (from Qt's translations folder, when the system has it)
  /// and, for English, the program's own; removes whatever was installed before. False when
  /// the program's own translation is missing (the window then stays German).
  bool Install(const QString& language);
  /// The language the windows speak now: the one last installed, "de" when none is.
  static QString Current();
  /// True when the toolkit's translation for the language was found and installed.
  bool HasToolkitTranslation() const { return toolkit != nullptr; }

 private:
  void Remove();
  std::unique_ptr<QTranslator> toolkit;
  std::unique_ptr<QTranslator> program;
};

}  // namespace zelbrin
