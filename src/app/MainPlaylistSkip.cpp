// Skipping through the playlist from outside the window (media keys, desktop controls): it runs
// on the auto-play path, so a skip obeys the same rules as the end of a song.
#include "app/Main.h"

namespace zelbrin {

// PlaylistIndex names the entry that auto-play loads next; the one playing is the entry before.

bool TMainForm::CanPlaylistNext() const {
  if (Playlist.empty()) return false;
  return !AutoPlay || PlaylistIndex < static_cast<int32_t>(Playlist.size()) || LoopMode;
}

bool TMainForm::CanPlaylistPrevious() const {
  return AutoPlay && !Playlist.empty() && (PlaylistIndex >= 2 || LoopMode);
}

void TMainForm::PlaylistNext() {
  if (!CanPlaylistNext()) return;
  if (!AutoPlay) {
    BtnAutoPlayListClick();  // as the list button: starts with the first entry
    return;
  }
  AutoPlayNext();
}

void TMainForm::PlaylistPrevious() {
  if (!CanPlaylistPrevious()) return;
  PlaylistIndex -= 2;
  if (PlaylistIndex < 0) PlaylistIndex += static_cast<int32_t>(Playlist.size());
  AutoPlayNext();
}

}  // namespace zelbrin
