// The main window's audio export: the song stops, the dialog renders it, the song is at its
// start again afterwards.
#include "app/AudioExportDialog.h"
#include "app/Main.h"
#include "song/PlaybackState.h"

namespace zelbrin {

void TMainForm::ExportAudioClick() {
  TSMF* song = CurrentSong.load(std::memory_order_acquire);
  if (song == nullptr || song->FileName.empty() || song->NumTracks == 0) {
    StatusPanels[3]->setText(tr("Kein Lied geladen."));
    return;
  }
  // The render walks the song's own cursors; the engine must have let go of them.
  StopPlayback();
  TAudioExportDialog dialog(*song, this);
  dialog.exec();
  StopPlayback();
}

}  // namespace zelbrin
