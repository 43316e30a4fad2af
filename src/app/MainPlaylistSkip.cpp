// Skipping through the playlist from outside the window (media keys, desktop controls): it runs
// on the auto-play path, so a skip obeys the same rules as the end of a song.
#include "app/Main.h"

namespace zelbrin {

PlaylistSequence::Repeat TMainForm::PlaylistRepeat() const {
  // The loop button repeats the list as it always did; the window's choice adds one song alone.
  if (AutoPlayOptions.repeat == PlaylistSequence::Repeat::Off && LoopMode)
    return PlaylistSequence::Repeat::All;
  return AutoPlayOptions.repeat;
}

bool TMainForm::CanPlaylistNext() const {
  return AutoPlay.CanNext(Playlist.Size(), PlaylistRepeat());
}

bool TMainForm::CanPlaylistPrevious() const {
  return AutoPlay.CanPrevious(Playlist.Size(), PlaylistRepeat());
}

void TMainForm::PlaylistNext() {
  if (!CanPlaylistNext()) return;
  if (!AutoPlay) {
    BtnAutoPlayListClick();  // as the list button: starts with the first entry
    return;
  }
  AutoPlayNext(PlaylistSequence::Cause::Skip);
}

void TMainForm::PlaylistPrevious() {
  if (!CanPlaylistPrevious()) return;
  AutoPlay.StepBack(Playlist.Size());
  AutoPlayNext(PlaylistSequence::Cause::Skip);
}

}  // namespace zelbrin
