// A settings file that cannot be written (a read-only file or program folder): the window says
// so once and keeps every change in the user's settings file from then on.
#include <QMessageBox>
#include <QPointer>

#include "app/IniFile.h"
#include "app/Main.h"

namespace zelbrin {

void TMainForm::WatchSettingsFile() {
  SetSettingsFallbackNotice([window = QPointer<TMainForm>(this)](const SettingsFallback& fallback) {
    if (!window) return;
    window->settingsPath = fallback.now;
    // Not modal: an evening goes on, and the box stays until it is read.
    auto* box = new QMessageBox(QMessageBox::Warning, window->windowTitle(),
                                tr("Die Einstellungsdatei %1 kann nicht geschrieben werden: %2\n\n"
                                   "Änderungen werden ab jetzt in %3 gespeichert.")
                                    .arg(fallback.file, fallback.reason, fallback.now),
                                QMessageBox::Ok, window);
    box->setObjectName(QStringLiteral("SettingsFallbackBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
  });
}

}  // namespace zelbrin
