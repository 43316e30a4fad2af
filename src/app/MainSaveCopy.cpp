// The main window's "Speichern unter" and "Speichern mit Änderungen": the loaded song as a MIDI
// file of the user's choosing, as it is or as it plays now.
#include <QFileDialog>
#include <QFileInfo>

#include "app/Main.h"
#include "app/SongCopy.h"
#include "song/Messages.h"
#include "song/PlaybackState.h"

namespace zelbrin {

void TMainForm::SaveCopyClick(bool withChanges) {
  const TSMF* song = CurrentSong.load(std::memory_order_acquire);
  if (song == nullptr || song->FileName.empty() || song->NumTracks == 0) {
    StatusPanels[3]->setText(QStringLiteral("Kein Lied geladen."));
    return;
  }
  const QFileInfo file(QString::fromStdString(song->FileName));
  const QString suggested = file.dir().filePath(
      file.completeBaseName() + (withChanges ? QStringLiteral("-geändert.") : QStringLiteral("-Kopie.")) +
      file.suffix());
  const QString path = QFileDialog::getSaveFileName(
      this, withChanges ? QStringLiteral("Speichern mit Änderungen") : QStringLiteral("Speichern unter"),
      suggested, QStringLiteral("MIDI-Datei (*.mid *.MID *.kar *.KAR)"));
  if (path.isEmpty()) return;
  const std::string error = SaveSongCopy(*song, QFile::encodeName(path).toStdString(), withChanges);
  if (!error.empty()) {
    ShowMessage("Die Datei wurde nicht gespeichert:\r\n" + error);
    return;
  }
  StatusPanels[3]->setText(QStringLiteral("Gespeichert: %1").arg(QFileInfo(path).fileName()));
}

}  // namespace zelbrin
