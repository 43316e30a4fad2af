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
    StatusPanels[3]->setText(tr("Kein Lied geladen."));
    return;
  }
  const QFileInfo file(QString::fromStdString(song->FileName));
  const QString suggested = file.dir().filePath(
      file.completeBaseName() + (withChanges ? tr("-geändert.") : tr("-Kopie.")) + file.suffix());
  const QString path =
      QFileDialog::getSaveFileName(this, withChanges ? tr("Speichern mit Änderungen") : tr("Speichern unter"),
                                   suggested, tr("MIDI-Datei (*.mid *.MID *.kar *.KAR)"));
  if (path.isEmpty()) return;
  const std::string error = SaveSongCopy(*song, QFile::encodeName(path).toStdString(), withChanges);
  if (!error.empty()) {
    ShowMessage(tr("Die Datei wurde nicht gespeichert:").toStdString() + "\r\n" + error);
    return;
  }
  StatusPanels[3]->setText(tr("Gespeichert: %1").arg(QFileInfo(path).fileName()));
}

}  // namespace zelbrin
