// The main window's controls for the singer: the guide melody's mute and the song's key beside
// the transpose control.
#include <QCoreApplication>

#include "app/Main.h"
#include "song/KeySignatures.h"
#include "song/PlaybackState.h"
#include "song/ReadWriteSMF.h"

namespace zelbrin {

namespace {

std::string TranslatedKeyName(const KeySignature& key) {
  return QCoreApplication::translate("KeyName", GermanKeyName(key).c_str()).toStdString();
}

}  // namespace

void TMainForm::MelodyClick(bool muted) {
  if (!transport->SetMelodyMuted(muted)) ShowSingerControls();
}

void TMainForm::TracksChanged() {
  // A mute from the melody button, the lyrics screen or a track's own button: all show it.
  TrackView->ShowMuteFlags();
  ShowSingerControls();
  RememberSongChoices();
}

void TMainForm::ShowSingerControls() {
  const TSMF* song = CurrentSong.load(std::memory_order_acquire);
  const int melody = transport->MelodyTrack();
  MenuMelody->setEnabled(melody > 0);
  MenuMelody->setChecked(transport->MelodyMuted());
  MenuMelody->setToolTip(melody > 0 ? tr("Stummt die Melodiestimme (Spur %1); Taste M").arg(melody)
                                    : tr("In diesem Lied wurde keine Melodiestimme gefunden."));
  QString key;
  // The first key signature is the song's key; a song without one shows none, not C major.
  if (song != nullptr && !song->KeySignatures.empty())
    key = QString::fromStdString(KeyChangeText(
        song->KeySignatures.front(), song->Transpose.load(std::memory_order_relaxed), TranslatedKeyName));
  LabelKey->setText(key);
  LabelKey->setToolTip(key.isEmpty() ? QString() : tr("Tonart des Lieds, nach dem Transponieren"));
  LabelKey->setVisible(!key.isEmpty());
  LayoutTransportPanel();
}

}  // namespace zelbrin
