// The main window's language menu: German, English, or whatever the desktop speaks.
#include <QActionGroup>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>

#include "app/Languages.h"
#include "app/Main.h"
#include "app/Settings.h"

namespace zelbrin {

void TMainForm::BuildLanguageMenu(QMenu* parent) {
  QMenu* menu = parent->addMenu(tr("Sprache"));
  auto* group = new QActionGroup(menu);
  group->setExclusive(true);
  const LanguageChoice chosen = LoadLanguageChoice(settingsPath);
  // The languages are named in their own words, so that a user lost in the other one finds theirs.
  const std::pair<LanguageChoice, QString> entries[] = {
      {LanguageChoice::Desktop, tr("Wie der Desktop")},
      {LanguageChoice::German, QStringLiteral("Deutsch")},
      {LanguageChoice::English, QStringLiteral("English")},
  };
  for (const auto& [choice, text] : entries) {
    QAction* action = menu->addAction(text);
    action->setCheckable(true);
    action->setChecked(choice == chosen);
    group->addAction(action);
    connect(action, &QAction::triggered, this, [this, choice] {
      SaveLanguageChoice(settingsPath, choice);
      // Every window builds its texts once; a new language needs a new start. The box does not
      // wait with a loop of its own, in which a hand-over could arrive.
      if (EffectiveLanguage(choice, QLocale::system().uiLanguages()) == Translations::Current()) return;
      auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Zelbrin"),
                                  tr("Die neue Sprache gilt ab dem nächsten Start von Zelbrin."),
                                  QMessageBox::Ok, this);
      box->setAttribute(Qt::WA_DeleteOnClose);
      box->show();
    });
  }
}

}  // namespace zelbrin
